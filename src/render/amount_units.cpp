#include "render/amount_units.h"

namespace {

constexpr int64_t kLowLimit = 1000000000000000000;  // 10^18

// Digits of a magnitude, with the decimal point before the last `decimals`
// of them; at least one digit before the point.
void appendMagnitude(std::string& out, const std::string& digits, uint8_t decimals) {
  if (decimals == 0) {
    out += digits;
    return;
  }
  std::string padded = digits;
  if (padded.size() <= decimals)
    padded.insert(0, decimals + 1 - padded.size(), '0');
  out.append(padded, 0, padded.size() - decimals);
  out += '.';
  out.append(padded, padded.size() - decimals, decimals);
}

}  // namespace

bool isBookable(const RoundedAmount& amount) {
  int64_t limit = 1;
  for (int digit = 0; digit < kMaxBookableWholeDigits + amount.decimals; ++digit)
    limit *= 10;
  return amount.isNumber && amount.minorUnits < limit && amount.minorUnits > -limit;
}

void UnitSum::add(int64_t units) {
  // Split first: an amount may hold several times 10^18 units, and adding it
  // to `low` whole could overflow.
  high += units / kLowLimit;
  low += units % kLowLimit;
  if (low >= kLowLimit) {
    low -= kLowLimit;
    ++high;
  } else if (low <= -kLowLimit) {
    low += kLowLimit;
    --high;
  }
}

void appendUnits(std::string& out, int64_t units, uint8_t decimals) {
  UnitSum sum;
  sum.add(units);
  appendUnitSum(out, sum, decimals);
}

void appendUnitSum(std::string& out, const UnitSum& sum, uint8_t decimals) {
  int64_t high = sum.high;
  int64_t low = sum.low;
  // One sign for both parts.
  if (high > 0 && low < 0) {
    --high;
    low += kLowLimit;
  } else if (high < 0 && low > 0) {
    ++high;
    low -= kLowLimit;
  }
  const bool negative = high < 0 || low < 0;
  std::string digits = std::to_string(low < 0 ? -low : low);
  if (high != 0) {
    digits.insert(0, 18 - digits.size(), '0');
    digits.insert(0, std::to_string(high < 0 ? -high : high));
  }
  if (negative)
    out += '-';
  appendMagnitude(out, digits, decimals);
}
