// Money amounts rounded to their currency's decimals, exchange rates in %g
// notation and times of day, each with the decimal or time symbol chosen on
// the command line.
#ifndef QMX_RENDER_AMOUNTS_H_
#define QMX_RENDER_AMOUNTS_H_

#include <cstdint>
#include <string>

#include "pdb/list_database.h"

// An amount rounded to its currency's decimals: the number its text shows,
// as a count of the currency's smallest unit (cents, or whole units for a
// currency without decimals).
struct RoundedAmount {
  // False for NaN, the infinities and amounts whose count does not fit in
  // 64 bits; `minorUnits` is then 0.
  bool isNumber = false;
  uint8_t decimals = 0;  // 2 or 0
  int64_t minorUnits = 0;
};

// Halves round away from zero on the stored value. Every finite amount
// prints its true integer digits, also beyond 64 bits (a whole number there);
// NaN prints "nan", the infinities "inf" and "-inf", without decimals.
std::string formatAmount(double value, const CurrencyRecord& currency,
                         const std::string& decimalSymbol);
// %g with six significant digits in the classic notation, whatever the
// user's locale; exponents have at least two digits on every platform.
std::string formatRate(double rate, const std::string& decimalSymbol);
std::string formatTime(int8_t hour, int8_t minute, const std::string& timeSeparator);

// The same three texts appended to `out`, for a caller that keeps one
// string from row to row.
// appendAmount also gives the rounded amount its text shows, when `rounded`
// is not null.
void appendAmount(std::string& out, double value, const CurrencyRecord& currency,
                  const std::string& decimalSymbol, RoundedAmount* rounded = nullptr);
// The rate as its text shows it: the nearest double to its six significant
// digits (the rate itself when it is NaN or infinite).
double shownRate(double rate);
void appendRate(std::string& out, double rate, const std::string& decimalSymbol);
void appendTime(std::string& out, int8_t hour, int8_t minute, const std::string& timeSeparator);

#endif  // QMX_RENDER_AMOUNTS_H_
