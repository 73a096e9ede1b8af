#include "render/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Decodes one UTF-8 sequence at `pos` and advances it; -1 on a malformed one.
long decodeOne(const std::string& text, size_t& pos) {
  const uint8_t lead = static_cast<uint8_t>(text[pos]);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
  if (length == 0 || pos + length > text.size())
    return -1;
  long codePoint = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[pos + k]);
    if ((next >> 6) != 0x2)
      return -1;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const long smallest = length == 1 ? 0 : length == 2 ? 0x80 : 0x800;
  if (codePoint < smallest)
    return -1;  // an overlong form
  pos += length;
  return codePoint;
}

TEST(TextEncodingTest, KnownCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"Caf\xE9", "Caf\xC3\xA9"},                                // e acute
      {"M\xFCller & S\xF6hne", "M\xC3\xBCller & S\xC3\xB6hne"},  // u, o umlaut
      {"\x80 5", "\xE2\x82\xAC 5"},                              // euro sign
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},      // curly double quotes
      {"\x8A\x9A\x8E\x9E\x9F", "\xC5\xA0\xC5\xA1\xC5\xBD\xC5\xBE\xC5\xB8"},
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},  // ends of the Latin-1 range
      {"\x81\x8D\x8F\x90\x9D",           // the five undefined bytes
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a\r\n\t\"b,", "a\r\n\t\"b,"},  // ASCII untouched
      {std::string("x\0y", 3), std::string("x\0y", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows1252ToUtf8(c.in), c.out) << c.in;
  }
}

// Every byte gives exactly one well-formed character: itself below 0x80 and
// from 0xA0 on, a character outside the C1 controls from 0x80 to 0x9F.
TEST(TextEncodingTest, EveryByteIsOneWellFormedCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string out = windows1252ToUtf8(std::string(1, static_cast<char>(byte)));
    size_t pos = 0;
    const long codePoint = decodeOne(out, pos);
    ASSERT_NE(codePoint, -1) << "byte " << byte;
    EXPECT_EQ(pos, out.size()) << "byte " << byte;
    if (byte < 0x80 || byte >= 0xA0) {
      EXPECT_EQ(codePoint, byte);
    } else {
      EXPECT_GT(codePoint, 0x9F) << "byte " << byte;
    }
  }
}

// Typed text back to the handheld's character set: every byte that has a
// character comes back from its UTF-8 form; a character Windows-1252 lacks
// and text that is not UTF-8 are refused without touching the result.
TEST(TextEncodingTest, Utf8ToWindows1252) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string original(1, static_cast<char>(byte));
    const std::string utf8 = windows1252ToUtf8(original);
    std::string back = "unchanged";
    const bool undefined =
        byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
    EXPECT_EQ(utf8ToWindows1252(utf8, back), !undefined) << "byte " << byte;
    EXPECT_EQ(back, undefined ? "unchanged" : original) << "byte " << byte;
  }
  const char* const refused[] = {
      "\xE2\x98\x85",      // a star
      "\xD0\x94",          // Cyrillic
      "\xC2\x81",          // a C1 control
      "\xF0\x9F\x98\x80",  // beyond the basic plane
      "\xE9",              // Windows-1252 itself, not UTF-8
      "caf\xC3",           // a cut sequence
      "\xC0\xAF",          // an overlong slash
      "\xED\xA0\x80",      // a surrogate
  };
  for (const char* text : refused) {
    std::string converted = "unchanged";
    EXPECT_FALSE(utf8ToWindows1252(text, converted)) << text;
    EXPECT_EQ(converted, "unchanged");
  }
  std::string converted;
  ASSERT_TRUE(utf8ToWindows1252("Caf\xC3\xA9 \xE2\x82\xAC 5", converted));
  EXPECT_EQ(converted, "Caf\xE9 \x80 5");
}

// The first character of a switch value, whole: one to four bytes, none for
// text that does not start with a well-formed character.
TEST(TextEncodingTest, FirstCharacterLength) {
  const struct {
    std::string text;
    size_t length;
  } cases[] = {
      {"", 0},
      {",5", 1},
      {"\xC2\xB7x", 2},          // middle dot
      {"\xE2\x82\xAC", 3},       // euro sign
      {"\xF0\x9F\x98\x80!", 4},  // an emoji
      {"\xF4\x8F\xBF\xBF", 4},   // the last code point
      {"\xF4\x90\x80\x80", 0},   // beyond it
      {"\xE9t\xE9", 0},          // Windows-1252
      {"\x80", 0},               // a continuation byte
      {"\xE2\x82", 0},           // cut
      {"\xE0\x80\xAF", 0},       // overlong
      {"\xED\xB0\x80", 0},       // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8CharacterLength(c.text), c.length) << testing::PrintToString(c.text);
  }
}

}  // namespace
