#include "render/text_encoding.h"

#include <cstdint>

namespace {

// The code points of the bytes 0x80 to 0x9F, where Windows-1252 differs from
// Latin-1; 0xFFFD marks the five bytes it leaves undefined.
constexpr uint16_t kHighControlRange[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 0x98
};

// Appends a code point below U+10000 in UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

std::string windows1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte >= 0x80 && byte <= 0x9F) {
      appendUtf8(out, kHighControlRange[byte - 0x80]);
    } else {
      appendUtf8(out, byte);  // ASCII, and Latin-1 from 0xA0 on
    }
  }
  return out;
}

std::string outputText(const std::string& text, bool utf8Output) {
  return utf8Output ? windows1252ToUtf8(text) : text;
}
