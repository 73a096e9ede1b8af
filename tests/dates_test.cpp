/*
 * Pins down the day arithmetic of the date helpers. dayNumber counts days with 1 January 1904 as
 * day 1 and uses 0 for an invalid date, treating every fourth year as a leap year, centuries
 * included. parseDateText and parseIsoDateText accept exactly ten bytes and read each numeric
 * piece up to its first non-digit, whatever the separators are. They then rely on dayNumber, so 30
 * February rolls into March. formatDate and formatIsoDate print the fields as stored, and the last
 * test walks day numbers back to dates to check that the ISO text round-trips.
 */
#include "render/dates.h"

#include <gtest/gtest.h>

namespace {

struct DayCase {
  int month;
  int day;
  int32_t year;
  uint32_t expected;
};

TEST(DayNumberTest, CountsFromFirstJanuary1904) {
  // A day count adds 365 per whole year, one more per leap year from 1904 on, then the day of the
  // year. For 15 January 2003 that is 99 years, 25 of them leap, plus 15. For 31 December 32767 it
  // is 30863 years with 7716 leap, plus 334 days before December and 31.
  const DayCase cases[] = {
      {1, 1, 1904, 1},
      {1, 2, 1904, 2},
      {2, 29, 1904, 60},
      {3, 1, 1904, 61},
      {12, 31, 1904, 366},
      {1, 1, 1905, 367},
      {1, 1, 1908, 4 * 365 + 1 + 1},  // 1904 was the only leap year before
      {1, 1, 1909, 5 * 365 + 2 + 1},  // 1904 and 1908
      {1, 15, 2003, 365 * 99 + 25 + 15},
      {12, 31, 32767, 365u * 30863 + 7716 + 334 + 31},  // the largest stored year
  };
  for (const DayCase& c : cases) {
    EXPECT_EQ(dayNumber(c.month, c.day, c.year), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DayNumberTest, EveryFourthYearIsLeapCenturiesIncluded) {
  // 2000 has a 29 February, so 1 March is 60 days after 1 January. 2100 has one too, giving 2 days
  // from 28 February to 1 March, while 2001 gives 1.
  EXPECT_EQ(dayNumber(3, 1, 2000) - dayNumber(1, 1, 2000), 60u);
  EXPECT_EQ(dayNumber(3, 1, 2100) - dayNumber(2, 28, 2100), 2u);
  EXPECT_EQ(dayNumber(3, 1, 2001) - dayNumber(2, 28, 2001), 1u);
}

TEST(DayNumberTest, DaysOutsideTheMonthCountOn) {
  // A day past the month's length, or at zero and below, counts on from the month's start. So 30
  // February 2004 lands on 1 March, and day 0 of March 2003 is 28 February.
  EXPECT_EQ(dayNumber(2, 30, 2004), dayNumber(3, 1, 2004));
  EXPECT_EQ(dayNumber(3, 0, 2003), dayNumber(2, 28, 2003));
  EXPECT_EQ(dayNumber(3, -1, 2003), dayNumber(2, 27, 2003));
}

TEST(DayNumberTest, InvalidDatesGiveZero) {
  // Zero marks a month outside 1 to 12, any date before day 1, and a count too large for 32 bits.
  // A negative day in January 1904 must give 0, not wrap to a huge unsigned value.
  const DayCase cases[] = {
      {1, 1, 1903, 0},
      {12, 31, 1903, 0},
      {0, 1, 2003, 0},
      {13, 1, 2003, 0},
      {-1, 1, 2003, 0},
      {1, 0, 1904, 0},
      {1, 1, -2147483647 - 1, 0},
      // Before the first day of the calendar, not a wrapped-around huge number.
      {1, -5, 1904, 0},
      {1, -128, 1904, 0},
      // Beyond what 32 bits count.
      {12, 31, 2147483647, 0},
  };
  for (const DayCase& c : cases) {
    EXPECT_EQ(dayNumber(c.month, c.day, c.year), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

struct ParseCase {
  const char* text;
  bool monthFirst;
  uint32_t expected;
};

TEST(ParseDateTextTest, ReadsTenByteTexts) {
  const uint32_t jan15 = dayNumber(1, 15, 2003);
  // The bytes at positions 2 and 5 may be anything. monthFirst decides whether the first or second
  // piece is the month. "+003" reads as year 3, before 1904, so it gives 0.
  const ParseCase cases[] = {
      {"01/15/2003", true, jan15},
      {"15/01/2003", false, jan15},
      {"01-15-2003", true, jan15},
      {"01.15.2003", true, jan15},
      {"01x15y2003", true, jan15},
      {" 1/15/2003", true, jan15},  // a leading blank before a digit
      {"01/15/+003", true, 0},      // year 3
      {"02/30/2004", true, dayNumber(3, 1, 2004)},
      {"01/01/1904", true, 1},
      {"12/31/1903", true, 0},
      {"ab/cd/2003", true, 0},  // month 0
      {"13/01/2003", true, 0},
      {"01/13/2003", false, 0},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parseDateText(c.text, c.monthFirst), c.expected) << c.text;
  }
}

TEST(ParseDateTextTest, RejectsOtherLengths) {
  // Only ten-byte texts are read. One byte short, or one or more bytes long, all give 0.
  for (const char* text : {"", "1/15/2003", "01/15/2003 ", "01/15/20031", "2003-01-15T"}) {
    EXPECT_EQ(parseDateText(text, true), 0u) << '"' << text << '"';
  }
}

TEST(ParseDateTextTest, StopsAtTheFirstNonDigitOfAPiece) {
  // "1a" reads as 1, "5 " as 5 and "20x3" as 20 (before 1904).
  EXPECT_EQ(parseDateText("1a/5 /2003", true), dayNumber(1, 5, 2003));
  // "20x3" stops at the x and reads as year 20, before 1904, so the result is 0.
  EXPECT_EQ(parseDateText("01/15/20x3", true), 0u);
  EXPECT_EQ(parseDateText(std::string("01/15/2003", 10), true), dayNumber(1, 15, 2003));
  // The zero byte in a separator position still counts toward the ten bytes, so the text is judged
  // by its length, not cut at the zero.
  EXPECT_EQ(parseDateText(std::string("01/15\0"
                                      "2003",
                                      10),
                          true),
            dayNumber(1, 15, 2003));
}

struct FormatCase {
  int month;
  int day;
  int32_t year;
  bool monthFirst;
  const char* separator;
  bool twoDigitYear;
  const char* expected;
};

TEST(FormatDateTest, WritesTheChosenNotation) {
  // Month, day and year are printed without range checks. The separator string goes between the
  // pieces whatever its length, even empty. A full year gets no padding, so 123 stays "123".
  const FormatCase cases[] = {
      {1, 15, 2003, true, "/", false, "01/15/2003"},
      {1, 15, 2003, false, ".", true, "15.01.03"},
      {1, 15, 2003, true, "", false, "01152003"},
      {1, 15, 2003, true, "--", false, "01--15--2003"},
      {13, 0, 2003, true, "/", false, "13/00/2003"},  // printed as stored
      {-1, 5, 2003, false, "/", false, "05/-1/2003"},
      {12, 31, 123, true, "/", false, "12/31/123"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(formatDate(c.month, c.day, c.year, c.monthFirst, c.separator, c.twoDigitYear),
              c.expected);
  }
}

TEST(FormatDateTest, TwoDigitYearsOfAnyLength) {
  const struct {
    int32_t year;
    const char* lastDigits;
  } cases[] = {
      {2005, "05"}, {1999, "99"}, {2000, "00"}, {12345, "45"}, {5, "05"},
      {123, "23"},  {0, "00"},    {-7, "07"},   {-1999, "99"}, {-2147483647 - 1, "48"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDate(1, 2, c.year, true, "/", true), std::string("01/02/") + c.lastDigits)
        << c.year;
  }
}

TEST(IsoDateTest, ReadsYearMonthDayWithAnySeparators) {
  const uint32_t jan15 = dayNumber(1, 15, 2003);
  const struct {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"2003-01-15", jan15},
      {"2003/01/15", jan15},
      {"2003x01y15", jan15},
      {"2003-1 -15", jan15},  // a piece ends at its first non-digit
      {"2004-02-30", dayNumber(3, 1, 2004)},
      {"1904-01-01", 1},
      {"1903-12-31", 0},
      {"2003-13-01", 0},
      {"2003-00-10", 0},
      {"01/15/2003", 0},  // month first is not ISO: year 1, month 15
      {"2003-1-15", 0},   // nine bytes
      {"2003-01-15 ", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseIsoDateText(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(IsoDateTest, WritesYearMonthDay) {
  EXPECT_EQ(formatIsoDate(1, 15, 2003), "2003-01-15");
  EXPECT_EQ(formatIsoDate(12, 31, 2099), "2099-12-31");
  EXPECT_EQ(formatIsoDate(2, 29, 2000), "2000-02-29");
  EXPECT_EQ(formatIsoDate(13, 0, 32767), "32767-13-00");  // printed as stored
  // Every exported date reads back as the same day.
  for (const uint32_t day : {1u, 366u, 36525u, 72000u}) {
    int month = 1;
    int32_t year = 1904;
    // Steps the year while the next 1 January is still at or before the day, then steps the month
    // the same way. For day 366 this stops at 1904 and December, since 1 January 1905 is day 367.
    while (dayNumber(1, 1, year + 1) <= day)
      ++year;
    while (month < 12 && dayNumber(static_cast<int8_t>(month + 1), 1, year) <= day)
      ++month;
    // Offset into the month plus one. For day 366 and 1 December 1904 as day 336, this gives 366 -
    // 336 + 1 = 31.
    const int8_t dayOfMonth =
        static_cast<int8_t>(day - dayNumber(static_cast<int8_t>(month), 1, year) + 1);
    const std::string text = formatIsoDate(static_cast<int8_t>(month), dayOfMonth, year);
    EXPECT_EQ(parseIsoDateText(text), day) << text;
  }
}

}  // namespace
