/*
 * Checks a zip-packed workbook by walking its own structure. workbookIsWhole finds the end record
 * in the file's last bytes and reads the central directory from it. For each entry it reads the
 * local header to find the data, and readEntry copies or inflates that data in 64 KiB chunks into
 * a PartText. PartText keeps only the first and last bytes of the text and a running count of
 * "</row>". The first fault found stops the walk and sets the message.
 */
#include "export/workbook_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kEndRecordSize = 22;       // the end of central directory record
// Fixed part only; the name, extra field and comment that follow vary in length.
constexpr size_t kDirectoryEntrySize = 46;  // a central directory entry, before its name
constexpr size_t kLocalHeaderSize = 30;
// The comment length is a 16-bit field, so the end record always starts within the last 22 + 65535
// bytes.
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr size_t kChunk = 64 * 1024;
const char kSheetName[] = "xl/worksheets/sheet1.xml";

// Reads `size` bytes as a little-endian number: the bytes 50 4B 05 06 give 0x06054b50.
uint32_t little(const char* bytes, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

// clear() comes first because a short read before it leaves fail bits set, and seekg would then do
// nothing. A read past the file's end returns false.
bool readAt(std::ifstream& file, uint64_t at, size_t size, std::vector<char>* bytes) {
  bytes->resize(size);
  file.clear();
  file.seekg(static_cast<std::streamoff>(at));
  file.read(bytes->data(), static_cast<std::streamsize>(size));
  return static_cast<size_t>(file.gcount()) == size;
}

// What an inflated XML part must show: its first element, its last bytes
// and, for the sheet, how many rows end in it.
struct PartText {
  std::string head;  // the first bytes, up to kHeadSize
  std::string tail;  // the last bytes, at most kTailSize
  uint64_t rowEnds = 0;
  static constexpr size_t kHeadSize = 512;
  static constexpr size_t kTailSize = 64;

  // Only the first kHeadSize bytes of the whole text are kept in head, and only the last kTailSize
  // in tail.
  void add(const char* data, size_t size) {
    if (head.size() < kHeadSize)
      head.append(data, std::min(size, kHeadSize - head.size()));
    // Row ends are counted across chunk boundaries with the previous tail.
    static const std::string kRowEnd = "</row>";
    // The seam joins at most 5 bytes from each side, and "</row>" has 6. A match in the seam
    // therefore always straddles the boundary and is never counted again by the loop over the
    // chunk. For example, a chunk ending "</ro" followed by one starting "w>" gives one match.
    std::string seam = tail.substr(tail.size() - std::min(tail.size(), kRowEnd.size() - 1));
    seam.append(data, std::min(size, kRowEnd.size() - 1));
    for (size_t at = seam.find(kRowEnd); at != std::string::npos; at = seam.find(kRowEnd, at + 1))
      ++rowEnds;
    const std::string_view chunk(data, size);
    for (size_t at = chunk.find(kRowEnd); at != std::string_view::npos;
         at = chunk.find(kRowEnd, at + 1)) {
      ++rowEnds;
    }
    tail.append(data, size);
    if (tail.size() > kTailSize)
      tail.erase(0, tail.size() - kTailSize);
  }

  // True when the text ends with the end of the element it begins with.
  bool complete() const {
    // Steps past leading "<?...?>" and "<!...>" markup to reach the root element. With "<?xml
    // ...?><worksheet xmlns=...>", the root is "worksheet".
    size_t at = 0;
    for (;;) {
      at = head.find('<', at);
      if (at == std::string::npos || at + 1 >= head.size())
        return false;
      const char next = head[at + 1];
      if (next != '?' && next != '!')
        break;
      ++at;
    }
    const size_t end = head.find_first_of(" />\r\n\t", at + 1);
    if (end == std::string::npos)
      return false;
    const std::string root = head.substr(at + 1, end - at - 1);
    // Trailing CR, LF and spaces are trimmed, so that "</worksheet>\n" still counts as an ending.
    std::string last = tail;
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r' || last.back() == ' '))
      last.pop_back();
    const std::string close = "</" + root + ">";
    return last.size() >= close.size() &&
           last.compare(last.size() - close.size(), close.size(), close) == 0;
  }
};

// Only parts named .xml or .rels are held to the root-element test.
bool isXmlPart(const std::string& name) {
  auto endsWith = [&](const char* suffix) {
    const std::string end(suffix);
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  return endsWith(".xml") || endsWith(".rels");
}

// Inflates (or copies, when stored) one entry's data, checking its size
// and checksum, and hands the text to `part`.
bool readEntry(std::ifstream& file, uint64_t data, uint32_t method, uint32_t compressedSize,
               uint32_t size, uint32_t checksum, PartText* part) {
  // Only stored (0) and deflated (8) entries can be read; any other method counts as damage.
  if (method != 0 && method != 8)
    return false;
  file.clear();
  file.seekg(static_cast<std::streamoff>(data));
  std::vector<char> in(kChunk);
  std::vector<char> out(kChunk);
  z_stream stream{};
  // A negative window size makes zlib read raw deflate data, with no zlib header, as zip entries
  // store it.
  if (method == 8 && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return false;
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t produced = 0;
  uint64_t left = compressedSize;
  // A stored entry has no stream end to reach, so it counts as ended from the start.
  bool ended = method == 0;
  bool good = true;
  while (good && left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
    file.read(in.data(), static_cast<std::streamsize>(want));
    if (static_cast<size_t>(file.gcount()) != want) {
      good = false;
      break;
    }
    left -= want;
    if (method == 0) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(want));
      produced += want;
      part->add(in.data(), want);
      continue;
    }
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(want);
    // Each inflate call fills at most one 64 KiB output buffer, so calls repeat until this input
    // chunk is used up.
    while (stream.avail_in > 0 && !ended) {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&stream, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) {
        good = false;
        break;
      }
      const size_t got = out.size() - stream.avail_out;
      crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(got));
      produced += got;
      part->add(out.data(), got);
      ended = result == Z_STREAM_END;
    }
    // Data after the end of the stream belongs to no entry.
    if (ended && (stream.avail_in > 0 || left > 0))
      good = false;
  }
  if (method == 8)
    inflateEnd(&stream);
  // The entry passes only when its stream ended and both the byte count and the CRC-32 match the
  // directory's values.
  return good && ended && produced == size && crc == checksum;
}

}  // namespace

bool workbookIsWhole(const std::string& path, uint32_t rows, std::string* fault) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  std::error_code error;
  const uint64_t fileSize = std::filesystem::file_size(std::filesystem::u8path(path), error);
  if (!file || error) {
    *fault = "it could not be read back";
    return false;
  }
  // The end record, with the archive's comment after it.
  const uint64_t tailSize = std::min<uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize);
  std::vector<char> tail;
  if (tailSize < kEndRecordSize || !readAt(file, fileSize - tailSize, tailSize, &tail)) {
    *fault = "it has no zip directory";
    return false;
  }
  // The scan starts at the last place a 22-byte record fits and moves back. It stops at the first
  // signature found, the one nearest the file's end.
  size_t end = tail.size() - kEndRecordSize + 1;
  do {
    --end;
  } while (end > 0 &&
           !(tail[end] == 'P' && tail[end + 1] == 'K' && tail[end + 2] == 5 && tail[end + 3] == 6));
  // Checked again because the loop also stops at position 0 when no signature was found.
  if (!(tail[end] == 'P' && tail[end + 1] == 'K' && tail[end + 2] == 5 && tail[end + 3] == 6)) {
    *fault = "it has no zip directory";
    return false;
  }
  // Offsets 10, 12 and 16 of the end record hold the total entry count, the directory's size and
  // the directory's offset.
  const uint32_t entries = little(&tail[end + 10], 2);
  const uint32_t directorySize = little(&tail[end + 12], 4);
  const uint32_t directoryOffset = little(&tail[end + 16], 4);
  const uint64_t endRecord = fileSize - tailSize + end;
  std::vector<char> directory;
  // The directory has to lie wholly before the end record that points to it.
  if (static_cast<uint64_t>(directoryOffset) + directorySize > endRecord ||
      !readAt(file, directoryOffset, directorySize, &directory)) {
    *fault = "its zip directory is cut";
    return false;
  }
  bool sheetSeen = false;
  size_t at = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    if (at + kDirectoryEntrySize > directory.size() || little(&directory[at], 4) != 0x02014b50) {
      *fault = "its zip directory is cut";
      return false;
    }
    const char* entry = &directory[at];
    const uint32_t method = little(entry + 10, 2);
    const uint32_t checksum = little(entry + 16, 4);
    const uint32_t compressedSize = little(entry + 20, 4);
    const uint32_t size = little(entry + 24, 4);
    const uint32_t nameLength = little(entry + 28, 2);
    const uint32_t extraLength = little(entry + 30, 2);
    const uint32_t commentLength = little(entry + 32, 2);
    const uint32_t local = little(entry + 42, 4);
    if (at + kDirectoryEntrySize + nameLength > directory.size()) {
      *fault = "its zip directory is cut";
      return false;
    }
    const std::string name(entry + kDirectoryEntrySize, nameLength);
    // Moves to the next entry past this one's name, extra field and comment.
    at += kDirectoryEntrySize + nameLength + extraLength + commentLength;
    std::vector<char> header;
    // A local header, with its signature 0x04034b50, has to lie before the directory.
    if (static_cast<uint64_t>(local) + kLocalHeaderSize > directoryOffset ||
        !readAt(file, local, kLocalHeaderSize, &header) || little(header.data(), 4) != 0x04034b50) {
      *fault = "its part " + name + " is missing";
      return false;
    }
    // The local header's own name and extra lengths, at offsets 26 and 28, decide where the data
    // starts. They can differ from the directory's values.
    const uint64_t data = static_cast<uint64_t>(local) + kLocalHeaderSize + little(&header[26], 2) +
                          little(&header[28], 2);
    PartText part;
    // The entry's compressed bytes have to end before the directory begins.
    if (data + compressedSize > directoryOffset ||
        !readEntry(file, data, method, compressedSize, size, checksum, &part)) {
      *fault = "its part " + name + " is damaged";
      return false;
    }
    if (isXmlPart(name) && !part.complete()) {
      *fault = "its part " + name + " is cut";
      return false;
    }
    if (name == kSheetName) {
      sheetSeen = true;
      // rowEnds counts each "</row>" in the sheet, the header row's included.
      if (part.rowEnds != rows) {
        *fault = "its sheet holds " + std::to_string(part.rowEnds) + " of " + std::to_string(rows) +
                 " rows";
        return false;
      }
    }
  }
  // Sound entries alone are not enough: the workbook fails without sheet1.xml.
  if (!sheetSeen) {
    *fault = "it has no sheet";
    return false;
  }
  return true;
}
