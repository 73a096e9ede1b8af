#include "render/dates.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>

#include "render/short_text.h"

namespace {

// Days before each month in a common year; the leap day is added apart.
constexpr std::array<int32_t, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};

// A decimal number the way a -from/-to piece is read: leading white space,
// an optional sign, then digits up to the first non-digit; 0 without digits.
// Locale-free, and the piece is at most four bytes, so it cannot overflow.
int32_t parsePiece(const std::string& piece) {
  size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
    ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) {
    negative = piece[i] == '-';
    ++i;
  }
  int32_t value = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    value = value * 10 + (piece[i] - '0');
  }
  return negative ? -value : value;
}

// A number in decimal, appended.
void appendDecimal(std::string& out, int64_t value) {
  std::array<char, 24> digits{};
  const std::to_chars_result written =
      std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), written.ptr);
}

}  // namespace

std::string twoDigits(int value) {
  std::string text;
  appendTwoDigits(text, value);
  return text;
}

void appendTwoDigits(std::string& out, int value) {
  if (value < 0 || value > 99) {
    appendDecimal(out, value);
    return;
  }
  const char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  out.append(digits, 2);
}

uint32_t dayNumber(int8_t month, int8_t day, int32_t year) {
  if (month < 1 || month > 12)
    return 0;
  const int64_t years = static_cast<int64_t>(year) - 1904;
  if (years < 0)
    return 0;
  int64_t before = kDaysBeforeMonth[month - 1];
  if (year % 4 == 0 && month >= 3)
    ++before;
  const int64_t days = 365 * years + (years + 3) / 4 + before + day;
  // A day of 0 or below in January 1904 lies before the calendar's first
  // day, and a count beyond 32 bits names no representable day: neither is a
  // valid date.
  if (days < 1 || days > std::numeric_limits<uint32_t>::max())
    return 0;
  return static_cast<uint32_t>(days);
}

uint32_t parseDateText(std::string text, bool monthFirst) {
  if (text.size() != 10)
    return 0;
  const int8_t first = static_cast<int8_t>(parsePiece(text.substr(0, 2)));
  const int8_t second = static_cast<int8_t>(parsePiece(text.substr(3, 2)));
  const int32_t year = parsePiece(text.substr(6, 4));
  return monthFirst ? dayNumber(first, second, year) : dayNumber(second, first, year);
}

uint32_t parseIsoDateText(std::string text) {
  if (text.size() != 10)
    return 0;
  const int32_t year = parsePiece(text.substr(0, 4));
  const int8_t month = static_cast<int8_t>(parsePiece(text.substr(5, 2)));
  const int8_t day = static_cast<int8_t>(parsePiece(text.substr(8, 2)));
  return dayNumber(month, day, year);
}

std::string formatIsoDate(int8_t month, int8_t day, int32_t year) {
  std::string text;
  appendIsoDate(text, month, day, year);
  return text;
}

void appendIsoDate(std::string& out, int8_t month, int8_t day, int32_t year) {
  if (year >= 0 && year <= 9999 && isTwoDigits(month) && isTwoDigits(day)) {
    ShortText text;
    text.putTwoDigits(year / 100);
    text.putTwoDigits(year % 100);
    text.put('-');
    text.putTwoDigits(month);
    text.put('-');
    text.putTwoDigits(day);
    text.appendTo(out);
    return;
  }
  if (year >= 0 && year <= 9999) {
    appendTwoDigits(out, year / 100);
    appendTwoDigits(out, year % 100);
  } else {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", static_cast<int>(year));
    out += buffer;
  }
  out += '-';
  appendTwoDigits(out, month);
  out += '-';
  appendTwoDigits(out, day);
}

std::string formatDate(int8_t month, int8_t day, int32_t year, bool monthFirst,
                       const std::string& dateSeparator, bool twoDigitYear) {
  std::string text;
  appendDate(text, month, day, year, monthFirst, dateSeparator, twoDigitYear);
  return text;
}

void appendDate(std::string& out, int8_t month, int8_t day, int32_t year, bool monthFirst,
                const std::string& dateSeparator, bool twoDigitYear) {
  const int first = monthFirst ? month : day;
  const int second = monthFirst ? day : month;
  // The common date, put together in a buffer and appended at once.
  ShortText text;
  if (text.fits(2 * dateSeparator.size() + 4) && isTwoDigits(first) && isTwoDigits(second) &&
      year >= 0 && year <= 9999) {
    text.putTwoDigits(first);
    text.put(dateSeparator);
    text.putTwoDigits(second);
    text.put(dateSeparator);
    if (twoDigitYear) {
      text.putTwoDigits(year % 100);
    } else {
      text.putNumber(static_cast<uint32_t>(year));
    }
    text.appendTo(out);
    return;
  }
  appendTwoDigits(out, first);
  out += dateSeparator;
  appendTwoDigits(out, second);
  out += dateSeparator;
  if (twoDigitYear) {
    // The last two digits of the year's magnitude, for years of any length.
    const int64_t magnitude = year < 0 ? -static_cast<int64_t>(year) : year;
    appendTwoDigits(out, static_cast<int>(magnitude % 100));
  } else {
    appendDecimal(out, year);
  }
}
