/*
 * Converts between UTF-8 and UTF-16 with decodeUtf8 and appendUtf8, never refusing input:
 * malformed UTF-8 and unpaired surrogates become U+FFFD. The Windows wide-string functions wrap
 * the same two conversions.
 */
#include "render/utf16.h"

#include <cstdint>

#include "render/text_encoding.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool isHighSurrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string wide;
  wide.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    uint32_t codePoint = 0;
    size_t length = 0;
    if (!decodeUtf8(text, at, codePoint, length)) {
      // decodeUtf8 may have set `length` to a whole sequence before failing. Skipping one byte
      // lets the bytes after it be read again.
      codePoint = kReplacement;
      length = 1;
    }
    if (codePoint < 0x10000) {
      wide += static_cast<char16_t>(codePoint);
    } else {
      // Example: U+10000 becomes 0 after the subtraction, then the units 0xD800 and 0xDC00.
      codePoint -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (codePoint >> 10));
      wide += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    at += length;
  }
  return wide;
}

std::string utf16ToUtf8(const std::u16string& text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    uint32_t unit = text[at];
    if (isHighSurrogate(unit) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
      // Only a high surrogate followed by a low one combines: 0xD800 0xDC00 gives 0x10000.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00u);
      ++at;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      unit = kReplacement;
    }
    appendUtf8(narrow, unit);
  }
  return narrow;
}

#ifdef _WIN32
std::wstring utf8ToWide(const std::string& text) {
  const std::u16string wide = utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string wideToUtf8(const wchar_t* text) {
  std::u16string wide;
  for (; text != nullptr && *text != L'\0'; ++text)
    wide += static_cast<char16_t>(*text);
  return utf16ToUtf8(wide);
}
#endif
