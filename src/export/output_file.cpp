#include "export/output_file.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

std::string temporaryName() {
  static std::mt19937_64 random(
      (static_cast<uint64_t>(std::random_device{}()) << 32) ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char kDigits[] = "0123456789abcdef";
  uint64_t bits = random();
  std::string name = ".qmxexport-";
  for (int i = 0; i < 16; ++i, bits >>= 4)
    name += kDigits[bits & 0xF];
  return name + ".tmp";
}

NativeFileBuffer::NativeFileBuffer() : buffer_(kBufferSize) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool NativeFileBuffer::drain() {
  const size_t pending = static_cast<size_t>(pptr() - pbase());
  if (!failed && pending > 0 && !writeAll(file, pbase(), pending, text)) {
    failed = true;
    failure = lastFileError();
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed;
}

NativeFileBuffer::int_type NativeFileBuffer::overflow(int_type c) {
  if (!drain())
    return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize NativeFileBuffer::xsputn(const char* data, std::streamsize size) {
  const size_t count = static_cast<size_t>(size);
  if (count > static_cast<size_t>(epptr() - pptr())) {
    if (!drain())
      return 0;
    if (count >= buffer_.size()) {
      if (!writeAll(file, data, count, text)) {
        failed = true;
        failure = lastFileError();
        return 0;
      }
      return size;
    }
  }
  std::memcpy(pptr(), data, count);
  pbump(static_cast<int>(count));
  return size;
}

int NativeFileBuffer::sync() {
  return drain() ? 0 : -1;
}

bool resolveLinks(const std::string& name, std::string* destination) {
  std::string path = name;
  // As many links as the systems themselves follow before giving up.
  for (int hop = 0; hop < 40; ++hop) {
    std::string target;
    const LinkRead read = readLink(path, &target);
    if (read == LinkRead::kUnknown)
      return false;
    // A link to a device, pipe or terminal is reached through the link
    // itself: the links of /proc (/dev/stdout) hold texts such as
    // "pipe:[1234]" that name no file.
    if (read == LinkRead::kNotLink || pathKind(path) == PathKind::kOther) {
      *destination = path;
      return true;
    }
    const fs::path next = fs::u8path(target);
    path = (next.is_absolute() ? next : fs::u8path(path).parent_path() / next).u8string();
  }
  return false;
}

Destination destinationOf(const std::string& name) {
  std::string destination;
  if (!resolveLinks(name, &destination))
    return Destination::kExistingFile;
  switch (pathKind(destination)) {
    case PathKind::kMissing:
      return Destination::kNewFile;
    case PathKind::kOther:
      return Destination::kDevice;
    default:
      return Destination::kExistingFile;
  }
}

namespace {

const char kPermissionDenied[] = "Permission denied";

}  // namespace

std::string closedFolderOnTheWay(const std::string& name) {
  fs::path inside = fs::u8path(name);
  // Only a refusal to look counts: a loop of links is not a closed folder.
  if (pathKind(inside.u8string()) != PathKind::kUnknown || lastFileError() != kPermissionDenied)
    return std::string();
  // Up the folders, while what is inside each cannot be looked at; the first
  // folder that can itself be looked at is the one closed to looking in.
  for (;;) {
    fs::path folder = inside.parent_path();
    if (folder.empty())
      folder = ".";
    if (folder == inside)
      return std::string();
    const PathKind kind = pathKind(folder.u8string());
    if (kind == PathKind::kOther)
      return folder.u8string();
    if (kind != PathKind::kUnknown)
      return std::string();
    inside = folder;
  }
}

namespace {

// Where a name leads, for telling whether two names are one file.
struct Place {
  bool exists = false;
  FileIdentity file;    // when it exists
  bool device = false;  // a device that has no file identity (NUL, CON)
  bool folderKnown = false;
  FileIdentity folder;    // of a file that does not exist yet
  std::string finalName;  // of a file that does not exist yet
  std::string spelling;   // the full path as written, for a missing folder
};

// False when where the name leads cannot be told.
bool locate(const std::string& name, Place* place) {
  std::string destination;
  if (!resolveLinks(name, &destination))
    return false;
  if (fileIdentity(destination, &place->file)) {
    place->exists = true;
    return true;
  }
  const PathKind kind = pathKind(destination);
  if (kind == PathKind::kOther) {
    place->device = true;
    return true;
  }
  if (kind != PathKind::kMissing)
    return false;
  const fs::path path = fs::u8path(destination);
  place->finalName = path.filename().u8string();
  fs::path folder = path.parent_path();
  if (folder.empty())
    folder = ".";
  place->folderKnown = fileIdentity(folder.u8string(), &place->folder);
  if (!place->folderKnown && pathKind(folder.u8string()) != PathKind::kMissing)
    return false;
  std::error_code error;
  place->spelling = fs::absolute(path, error).lexically_normal().u8string();
  return true;
}

}  // namespace

Sameness compareFiles(const std::string& a, const std::string& b) {
  Place first;
  Place second;
  if (!locate(a, &first) || !locate(b, &second))
    return Sameness::kUnknown;
  bool same = false;
  if (first.device || second.device) {
    // Writing a device never touches a file of the user's.
    same = false;
  } else if (first.exists || second.exists) {
    same = first.exists && second.exists && first.file == second.file;
  } else if (first.folderKnown && second.folderKnown) {
    same = first.folder == second.folder && sameNameInFolder(first.finalName, second.finalName);
  } else {
    // A folder that does not exist: nothing can be written there, and only
    // the same spelling would be the same file.
    same = first.spelling == second.spelling;
  }
  return same ? Sameness::kSame : Sameness::kDifferent;
}

OutputFile::~OutputFile() {
  discard();
}

bool OutputFile::fail() {
  return fail(lastFileError());
}

bool OutputFile::fail(const std::string& reason) {
  if (failure_.empty())
    failure_ = reason;
  return false;
}

bool OutputFile::open(const std::string& name, bool text) {
  buffer_.text = text;
  if (!resolveLinks(name, &destination_))
    return fail("Too many levels of symbolic links");
  const PathKind kind = pathKind(destination_);
  if (kind == PathKind::kUnknown)
    return fail();
  if (kind == PathKind::kOther) {
    // A device, pipe or terminal has no content to keep: it is written as
    // it is, and never removed.
    direct_ = true;
    buffer_.file = openForWriting(destination_);
    return buffer_.file != kNoFile || fail();
  }
  // A read-only file is not replaced behind its owner's back.
  if (kind == PathKind::kRegularFile && !isWritable(destination_))
    return fail();
  const fs::path folder = fs::u8path(destination_).parent_path();
  const std::string replaced = kind == PathKind::kRegularFile ? destination_ : std::string();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string candidate = (folder / fs::u8path(temporaryName())).u8string();
    buffer_.file = createTemporaryFile(candidate, replaced);
    if (buffer_.file != kNoFile) {
      temporary_ = candidate;
      return true;
    }
    const std::string reason = lastFileError();
    // Another name only when this one was taken; any other failure stays.
    if (pathKind(candidate) == PathKind::kMissing)
      return fail(reason);
  }
  return fail("File exists");
}

bool OutputFile::finish() {
  if (buffer_.file == kNoFile)
    return false;
  stream_.flush();
  bool whole = !buffer_.failed && !stream_.bad();
  if (!whole)
    fail(buffer_.failure.empty() ? lastFileError() : buffer_.failure);
  // On the disk before it replaces anything: a crash after the move must
  // not leave an empty file where the old export was.
  if (!temporary_.empty() && !syncFile(buffer_.file))
    whole = fail();
  // Until now the file goes by itself if the program dies.
  if (whole && !temporary_.empty() && !keepFile(buffer_.file))
    whole = fail();
  if (!closeFile(buffer_.file))
    whole = fail();
  buffer_.file = kNoFile;
  finished_ = whole;
  if (!whole)
    discard();
  return whole;
}

bool OutputFile::commit() {
  if (!finished_)
    return false;
  if (temporary_.empty())
    return true;
  if (!moveOver(temporary_, destination_)) {
    fail();
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  if (buffer_.file != kNoFile) {
    closeFile(buffer_.file);
    buffer_.file = kNoFile;
  }
  if (!temporary_.empty()) {
    removeTemporaryFile(temporary_);
    temporary_.clear();
  }
  finished_ = false;
}
