// The two character sets of the outputs: Windows-1252, in which the handheld
// stores its texts (ASCII bytes stay as they are), and UTF-8 (-u). Converts
// the handheld's texts to UTF-8, and text typed as UTF-8 (switch values) to
// Windows-1252.
#ifndef QMX_RENDER_TEXT_ENCODING_H_
#define QMX_RENDER_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Every byte becomes its Windows-1252 character in UTF-8. The five bytes
// that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become
// U+FFFD, so the result is always valid UTF-8.
std::string windows1252ToUtf8(const std::string& text);

// The code point of the well-formed UTF-8 character at `at`, and its length
// in bytes; false for a malformed one (see utf8CharacterLength) or when `at`
// is at the end.
bool decodeUtf8(const std::string& text, size_t at, uint32_t& codePoint, size_t& length);

// Appends a code point (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint);

// The number of bytes of the UTF-8 character that `text` starts with: 1 to
// 4; 0 when the text is empty or does not start with a well-formed UTF-8
// character (a stray continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF, a cut sequence).
size_t utf8CharacterLength(const std::string& text);

// The UTF-8 text in Windows-1252. False, leaving `converted` unchanged, when
// the text is not UTF-8 or holds a character that Windows-1252 lacks.
bool utf8ToWindows1252(const std::string& text, std::string& converted);

// The text as an output gets it: converted with -u (utf8Output), else as it is.
std::string outputText(const std::string& text, bool utf8Output);

#endif  // QMX_RENDER_TEXT_ENCODING_H_
