#include "render/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names in every script survive the trip to the Windows interfaces and back.
TEST(Utf16, NamesRoundTrip) {
  const std::string names[] = {
      "",
      "report.csv",
      "C:"
      "\\\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5\\\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82"
      ".csv",
      "\xE5\xB8\xB3\xE7\xB0\xBF.qif",
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA.csv",
      "\xF0\x9F\x92\xB0 money.qif",    // beyond the basic plane: a surrogate pair
      "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",  // the last code points of both planes
  };
  for (const std::string& name : names)
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(name)), name);
  EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x92\xB0"), std::u16string({0xD83D, 0xDCB0}));
  EXPECT_EQ(utf8ToUtf16("\xC5\x81"), std::u16string({0x0141}));
}

// What cannot be converted becomes U+FFFD, one for each bad unit; nothing is
// dropped or replaced by a look-alike.
TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(utf16ToUtf8(std::u16string({u'a', 0xD800, u'b'})), "a" + replacement + "b");
  EXPECT_EQ(utf16ToUtf8(std::u16string({0xDC00, 0xD800})), replacement + replacement);
  EXPECT_EQ(utf8ToUtf16("a\xE9"
                        "b"),
            std::u16string({u'a', 0xFFFD, u'b'}));
  EXPECT_EQ(utf8ToUtf16("\xE2\x82"), std::u16string({0xFFFD, 0xFFFD}));
}

}  // namespace
