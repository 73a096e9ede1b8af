// Rounded amounts (RoundedAmount) added up and written with a decimal
// point, for writers that sum or sign amounts, and whether an importer can
// book one.
#ifndef QMX_RENDER_AMOUNT_UNITS_H_
#define QMX_RENDER_AMOUNT_UNITS_H_

#include <cstdint>
#include <string>

#include "render/amounts.h"

// The most whole digits of an amount that an importer can book: finance
// programs keep each amount as a 63-bit count of the currency's smallest
// unit, so with up to four decimals 14 digits always fit.
constexpr int kMaxBookableWholeDigits = 14;

// True when the amount is a number of at most kMaxBookableWholeDigits whole
// digits: the amounts the QIF and the journal carry.
bool isBookable(const RoundedAmount& amount);

// A sum of unit counts that cannot overflow for any realistic number of
// counts: kept as high * 10^18 + low, each count split into those parts.
struct UnitSum {
  int64_t high = 0;
  int64_t low = 0;
  void add(int64_t units);
};

// Units as an amount text with a decimal point: "-1234.50" with two
// decimals, "15000" with none.
void appendUnits(std::string& out, int64_t units, uint8_t decimals);
void appendUnitSum(std::string& out, const UnitSum& sum, uint8_t decimals);

#endif  // QMX_RENDER_AMOUNT_UNITS_H_
