#include "pdb/byte_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// How much of a file is held at a time: a few hundred records.
constexpr size_t kWindowSize = 64 * 1024;

}  // namespace

ByteSource::ByteSource(const std::vector<uint8_t>& image)
    : size_(image.size()), image_(image.data()) {}

bool ByteSource::open(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path name = fs::u8path(path);
  // Only a regular file is opened: a pipe would make the run wait for a
  // writer, and a device such as /dev/zero has no end.
  std::error_code error;
  if (!fs::is_regular_file(name, error))
    return false;
  file_.open(name, std::ios::binary);
  if (!file_)
    return false;
  file_.seekg(0, std::ios::end);
  const std::streamoff end = file_.tellg();
  file_.seekg(0, std::ios::beg);
  if (end < 0 || !file_)
    return false;
  size_ = static_cast<uint64_t>(end);
  return true;
}

const uint8_t* ByteSource::fetch(uint64_t offset, size_t count) {
  if (offset > size_ || count > size_ - offset)
    return nullptr;
  handedOut_ += count;
  if (image_ != nullptr)
    return image_ + offset;
  const bool inWindow = offset >= windowStart_ && offset + count <= windowStart_ + window_.size();
  if (!inWindow && !load(offset, count))
    return nullptr;
  return window_.data() + (offset - windowStart_);
}

const uint8_t* ByteSource::fetchSome(uint64_t offset, uint64_t end, size_t* available) {
  end = std::min(end, size_);
  if (offset >= end)
    return nullptr;
  uint64_t count = end - offset;
  const uint8_t* bytes = nullptr;
  if (image_ != nullptr) {
    bytes = image_ + offset;
  } else {
    const bool inWindow = offset >= windowStart_ && offset < windowStart_ + window_.size();
    if (!inWindow && !load(offset, 1))
      return nullptr;
    count = std::min<uint64_t>(count, windowStart_ + window_.size() - offset);
    bytes = window_.data() + (offset - windowStart_);
  }
  *available = static_cast<size_t>(std::min<uint64_t>(count, SIZE_MAX));
  handedOut_ += *available;
  return bytes;
}

bool ByteSource::load(uint64_t offset, size_t count) {
  // Reads usually move forward, so the window starts at the read. A read
  // before the window (records listed from the back of the file) gets a
  // window that ends with it, so that the next such read finds it too.
  uint64_t start = offset;
  const uint64_t end = offset + count;
  if (!window_.empty() && offset < windowStart_ && count < kWindowSize)
    start = end > kWindowSize ? end - kWindowSize : 0;
  const uint64_t wanted = std::max<uint64_t>(end - start, kWindowSize);
  const size_t length = static_cast<size_t>(std::min<uint64_t>(wanted, size_ - start));
  window_.resize(length);
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(start), std::ios::beg);
  file_.read(reinterpret_cast<char*>(window_.data()), static_cast<std::streamsize>(length));
  if (static_cast<size_t>(file_.gcount()) != length) {
    // The file shrank or could not be read: its bytes count as missing.
    window_.clear();
    windowStart_ = 0;
    return false;
  }
  windowStart_ = start;
  return true;
}

void ByteReader::seek(uint64_t offset) {
  if (failed)
    return;
  if (offset > limit) {
    failed = true;
    return;
  }
  position = offset;
}

bool ByteReader::readBytes(uint8_t* out, size_t count) {
  const bool fits = !failed && position <= limit && count <= limit - position;
  const uint8_t* bytes = fits ? source->fetch(position, count) : nullptr;
  if (bytes == nullptr) {
    failed = true;
    return false;
  }
  std::copy_n(bytes, count, out);
  position += count;
  return true;
}

bool ByteReader::skip(size_t count) {
  if (failed || position > limit || count > limit - position) {
    failed = true;
    return false;
  }
  position += count;
  return true;
}

namespace {

// Reads N bytes and stores them converted; *out stays unchanged on failure.
template <size_t N, typename Value, typename Convert>
bool readConverted(ByteReader& in, Value* out, Convert convert) {
  std::array<uint8_t, N> raw{};
  if (!in.readArray(&raw))
    return false;
  *out = static_cast<Value>(convert(raw));
  return true;
}

uint8_t firstByte(const std::array<uint8_t, 1>& bytes) {
  return bytes[0];
}

double binary64(const std::array<uint8_t, 8>& bytes) {
  return doubleFromBits(swap64(bytes));
}

}  // namespace

bool ByteReader::readU8(uint8_t* out) {
  return readConverted<1>(*this, out, firstByte);
}
bool ByteReader::readU16(uint16_t* out) {
  return readConverted<2>(*this, out, swap16);
}
bool ByteReader::readU32(uint32_t* out) {
  return readConverted<4>(*this, out, swap32);
}
bool ByteReader::readF64(double* out) {
  return readConverted<8>(*this, out, binary64);
}
bool ByteReader::readI8(int8_t* out) {
  return readConverted<1>(*this, out, firstByte);
}
bool ByteReader::readI16(int16_t* out) {
  return readConverted<2>(*this, out, swap16);
}

bool ByteReader::readText(char* field, size_t width) {
  if (failed) {
    std::fill_n(field, width, '\0');
    return false;
  }
  // The text runs up to its NUL; a text without one before the limit is cut
  // off. Surplus characters are consumed but not stored: the last place stays
  // NUL.
  const size_t room = width == 0 ? 0 : width - 1;
  size_t stored = 0;
  for (;;) {
    size_t available = 0;
    const uint8_t* bytes = source->fetchSome(position, limit, &available);
    if (bytes == nullptr) {
      std::fill_n(field + stored, width - stored, '\0');
      position = limit;
      failed = true;
      return false;
    }
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(bytes, 0, available));
    const size_t length = nul == nullptr ? available : static_cast<size_t>(nul - bytes);
    const size_t taken = std::min(length, room - stored);
    std::memcpy(field + stored, bytes, taken);
    stored += taken;
    if (nul != nullptr) {
      // Only the places after the text are cleared; the text was copied.
      std::fill_n(field + stored, width - stored, '\0');
      position += length + 1;
      return true;
    }
    position += available;
  }
}
