/*
 * Converts texts between the handheld's single-byte Windows-1252 and UTF-8, one character at a
 * time. decodeUtf8 checks and decodes one UTF-8 character, and utf8CharacterLength,
 * utf8ToWindows1252 and the UTF-16 conversions step through text with it. appendUtf8 encodes one
 * code point and is what windows1252ToUtf8 writes with. Both directions keep bytes below 0x80 and
 * from 0xA0 on as the equal code point, and both use the one 32-entry table for 0x80 to 0x9F: read
 * by index one way, scanned the other.
 */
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

}  // namespace

// Refuses overlong forms by comparing the result with `smallest`, the least code point that needs
// the chosen length: 0xE0 0x80 0x80 decodes to 0, which is below 0x800, so false. Leads 0xC0 and
// 0xC1 are refused at once, since every form they start is overlong. `codePoint` and `length` may
// already be written when false comes back. Example: 0xC2 0xA0 gives (0x02 << 6) | 0x20 = 0xA0.
bool decodeUtf8(const std::string& text, size_t at, uint32_t& codePoint, size_t& length) {
  if (at >= text.size())
    return false;
  const uint8_t lead = static_cast<uint8_t>(text[at]);
  uint32_t smallest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    length = 1;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    codePoint = lead & 0x1Fu;
    length = 2;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    codePoint = lead & 0x0Fu;
    length = 3;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    codePoint = lead & 0x07u;
    length = 4;
    smallest = 0x10000;
  } else {
    return false;  // a continuation byte, or a lead byte no character has
  }
  // Counts the bytes left without moving `at`, so a sequence cut off by the end of the text is
  // refused before any byte past it is read.
  if (text.size() - at < length)
    return false;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80)
      return false;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  return codePoint >= smallest && codePoint <= 0x10FFFF &&
         (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// For example 0x800 becomes 0xE0 0xA0 0x80.
void appendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::string windows1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    // A run of ASCII, the same bytes in both, at once.
    const char* run = at;
    while (run != end && static_cast<uint8_t>(*run) < 0x80)
      ++run;
    out.append(at, static_cast<size_t>(run - at));
    if (run == end)
      break;
    const uint8_t byte = static_cast<uint8_t>(*run);
    // Latin-1 from 0xA0 on.
    appendUtf8(out, byte <= 0x9F ? kHighControlRange[byte - 0x80] : byte);
    at = run + 1;
  }
  return out;
}

size_t utf8CharacterLength(const std::string& text) {
  uint32_t codePoint = 0;
  size_t length = 0;
  return !text.empty() && decodeUtf8(text, 0, codePoint, length) ? length : 0;
}

bool utf8ToWindows1252(const std::string& text, std::string& converted) {
  std::string bytes;
  bytes.reserve(text.size());
  uint32_t codePoint = 0;
  size_t length = 0;
  for (size_t at = 0; at < text.size(); at += length) {
    if (!decodeUtf8(text, at, codePoint, length))
      return false;
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
      bytes += static_cast<char>(codePoint);  // ASCII, and Latin-1 from 0xA0 on
      continue;
    }
    uint32_t byte = 0x80;
    // The test on 0xFFFD keeps U+FFFD from matching the entries of the undefined bytes.
    while (byte <= 0x9F && (kHighControlRange[byte - 0x80] != codePoint || codePoint == 0xFFFD)) {
      ++byte;
    }
    if (byte > 0x9F)
      return false;  // C1 controls, U+FFFD and everything beyond
    bytes += static_cast<char>(byte);
  }
  // Assigning only here, from the local `bytes`, is what leaves `converted` untouched on every
  // early false.
  converted = bytes;
  return true;
}

std::string outputText(const std::string& text, bool utf8Output) {
  return utf8Output ? windows1252ToUtf8(text) : text;
}
