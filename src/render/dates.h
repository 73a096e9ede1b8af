// Calendar dates as day numbers (1 January 1904 is day 1, every fourth year
// a leap year, 0 for a date that is not valid), the parsing of -from/-to
// texts and the printing of transaction dates.
#ifndef QMX_RENDER_DATES_H_
#define QMX_RENDER_DATES_H_

#include <cstdint>
#include <string>

uint32_t dayNumber(int8_t month, int8_t day, int32_t year);

// A 10-byte MM/DD/YYYY (or DD/MM/YYYY) text with any separators; 0 when the
// text is rejected.
uint32_t parseDateText(std::string text, bool monthFirst);

std::string formatDate(int8_t month, int8_t day, int32_t year, bool monthFirst,
                       const std::string& dateSeparator, bool twoDigitYear);

// A 10-byte YYYY-MM-DD text, any character between the numbers, read like
// the other notations; 0 when the text is rejected.
uint32_t parseIsoDateText(std::string text);

// A number as "%02d" prints it: 0 to 99 with two digits, any other as it is.
std::string twoDigits(int value);
void appendTwoDigits(std::string& out, int value);

// YYYY-MM-DD: the year with at least four digits, month and day with two,
// the numbers printed as stored.
std::string formatIsoDate(int8_t month, int8_t day, int32_t year);

// The same two notations appended to `out`, for a caller that keeps one
// string from row to row.
void appendDate(std::string& out, int8_t month, int8_t day, int32_t year, bool monthFirst,
                const std::string& dateSeparator, bool twoDigitYear);
void appendIsoDate(std::string& out, int8_t month, int8_t day, int32_t year);

#endif  // QMX_RENDER_DATES_H_
