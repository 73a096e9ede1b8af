/*
 * Reads an entry of a zip archive and the cells of its first sheet without a zip library or an XML
 * parser. zipEntry finds the end of central directory record, walks the central directory to the
 * entry with the wanted name, and goes through that entry's local header to reach its data, which
 * it copies or inflates with zlib. sheetCells calls it for xl/worksheets/sheet1.xml and scans the
 * text for "<c " tags, using small helpers for attributes, enclosed text and the five XML
 * entities.
 */
#include "workbook_reader.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

// Reads `size` bytes at `at` as a little-endian number: the bytes 0x34 0x12 with size 2 give 0x12,
// then 0x1234. The caller keeps at + size within `bytes`.
uint32_t little(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Zip entries hold raw deflate data with no zlib header, hence the negative window bits. The
// output buffer has the size the directory states, and the result counts only when the stream ends
// having filled exactly that many bytes.
bool inflateRaw(const std::string& compressed, size_t size, std::string* out) {
  out->assign(size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
  stream.avail_out = static_cast<uInt>(size);
  const int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  return result == Z_STREAM_END && stream.total_out == size;
}

// The text between `open` and `close` from `at` on, moving `at` past it.
bool between(const std::string& text, size_t& at, const std::string& open, const std::string& close,
             std::string* inside) {
  const size_t start = text.find(open, at);
  if (start == std::string::npos)
    return false;
  const size_t end = text.find(close, start + open.size());
  if (end == std::string::npos)
    return false;
  *inside = text.substr(start + open.size(), end - start - open.size());
  // Moving `at` past `close` lets repeated calls read successive pairs.
  at = end + close.size();
  return true;
}

std::string attribute(const std::string& tag, const std::string& name) {
  // The leading space keeps " t=" from matching inside another attribute such as " ht=". Only the
  // first match is read, and a missing attribute gives an empty string.
  const std::string key = " " + name + "=\"";
  const size_t start = tag.find(key);
  if (start == std::string::npos)
    return std::string();
  const size_t end = tag.find('"', start + key.size());
  if (end == std::string::npos)
    return std::string();
  return tag.substr(start + key.size(), end - start - key.size());
}

std::string unescaped(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  std::string out;
  // Each entity is consumed as it is replaced, so the text is read once: "&amp;lt;" gives "&lt;",
  // not "<".
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& entity : kEntities) {
      const size_t length = std::strlen(entity.first);
      if (text.compare(at, length, entity.first) == 0) {
        out += entity.second;
        at += length;
        replaced = true;
        break;
      }
    }
    if (!replaced)
      out += text[at++];
  }
  return out;
}

}  // namespace

bool zipEntry(const std::string& archive, const std::string& name, std::string* content) {
  // The end of central directory record: its signature, then the count of
  // entries at +10 and the directory's offset at +16.
  const size_t end = archive.rfind(std::string("PK\5\6", 4));
  // The record is at least 22 bytes long. rfind takes the last signature in the archive.
  if (end == std::string::npos || end + 22 > archive.size())
    return false;
  const uint32_t entries = little(archive, end + 10, 2);
  size_t at = little(archive, end + 16, 4);
  // Each central directory header has 46 fixed bytes, followed by its name, extra field and
  // comment. The walk stops after the stated count, or earlier when a header would run past the
  // archive.
  for (uint32_t i = 0; i < entries && at + 46 <= archive.size(); ++i) {
    const uint32_t method = little(archive, at + 10, 2);
    const uint32_t compressedSize = little(archive, at + 20, 4);
    const uint32_t size = little(archive, at + 24, 4);
    const uint32_t nameLength = little(archive, at + 28, 2);
    const uint32_t extraLength = little(archive, at + 30, 2);
    const uint32_t commentLength = little(archive, at + 32, 2);
    const uint32_t local = little(archive, at + 42, 4);
    // Comparing the length too keeps a longer name with the same start from matching.
    if (archive.compare(at + 46, nameLength, name) == 0 && nameLength == name.size()) {
      if (local + 30 > archive.size())
        return false;
      // The local header is 30 bytes followed by its own name and extra field, whose lengths at
      // +26 and +28 may differ from the central directory's.
      const size_t data =
          local + 30 + little(archive, local + 26, 2) + little(archive, local + 28, 2);
      if (data + compressedSize > archive.size())
        return false;
      const std::string stored = archive.substr(data, compressedSize);
      // Method 0 is stored and method 8 is deflate. Any other method makes the lookup fail.
      if (method == 0) {
        *content = stored;
        return true;
      }
      return method == 8 && inflateRaw(stored, size, content);
    }
    at += 46 + nameLength + extraLength + commentLength;
  }
  return false;
}

bool sheetCells(const std::string& workbookBytes, std::map<std::string, SheetCell>* cells) {
  std::string sheet;
  if (!zipEntry(workbookBytes, "xl/worksheets/sheet1.xml", &sheet))
    return false;
  cells->clear();
  size_t at = 0;
  for (;;) {
    const size_t start = sheet.find("<c ", at);
    if (start == std::string::npos)
      break;
    // A cell cut short is no cell: the sheet is not read.
    const size_t tagEnd = sheet.find('>', start);
    if (tagEnd == std::string::npos)
      return false;
    const std::string tag = sheet.substr(start, tagEnd - start);
    SheetCell cell;
    cell.type = attribute(tag, "t");
    cell.style = attribute(tag, "s");
    at = tagEnd + 1;
    // A tag ending in "/" is an empty cell, so its value stays "".
    if (tag.back() != '/') {
      const size_t close = sheet.find("</c>", at);
      if (close == std::string::npos)
        return false;
      const std::string inside = sheet.substr(at, close - at);
      size_t from = 0;
      std::string value;
      if (cell.type == "inlineStr") {
        std::string text;
        between(inside, from, "<t", "</t>", &text);
        // "<t" also captures the element's attributes. In <t xml:space="preserve">a b</t>, for
        // example, `text` is ` xml:space="preserve">a b`, and cutting after the first '>' leaves
        // "a b".
        value = text.substr(text.find('>') + 1);
      } else {
        between(inside, from, "<v>", "</v>", &value);
      }
      cell.value = unescaped(value);
      // 4 is the length of "</c>".
      at = close + 4;
    }
    (*cells)[attribute(tag, "r")] = cell;
  }
  return true;
}
