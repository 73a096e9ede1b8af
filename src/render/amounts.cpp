#include "render/amounts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "render/dates.h"
#include "render/short_text.h"
#include "render/text_encoding.h"

namespace {

constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo52 = 4503599627370496.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

// x rounded to a whole number, halves away from zero. From 2^52 on every
// double is whole already, and adding 0.5 there could round up by one.
double roundHalfAway(double x) {
  if (std::fabs(x) >= kTwoTo52)
    return x;
  return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

// The exact decimal digits of a whole, non-negative double of any size:
// its 53-bit mantissa doubled once per binary exponent step, in base 10^9.
std::string wholeNumberDigits(double magnitude) {
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  std::vector<uint32_t> limbs = {static_cast<uint32_t>(mantissa % 1000000000u),
                                 static_cast<uint32_t>(mantissa / 1000000000u % 1000000000u),
                                 static_cast<uint32_t>(mantissa / 1000000000u / 1000000000u)};
  for (int step = 53; step < exponent; ++step) {
    uint32_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t doubled = static_cast<uint64_t>(limb) * 2 + carry;
      limb = static_cast<uint32_t>(doubled % 1000000000u);
      carry = static_cast<uint32_t>(doubled / 1000000000u);
    }
    if (carry != 0)
      limbs.push_back(carry);
  }
  while (limbs.size() > 1 && limbs.back() == 0)
    limbs.pop_back();
  std::string digits = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    char group[16];
    std::snprintf(group, sizeof group, "%09u", static_cast<unsigned>(limbs[i]));
    digits += group;
  }
  return digits;
}

// NaN and the infinities, which have no digits to round.
bool appendNonFinite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += value < 0.0 ? "-inf" : "inf";
  } else {
    return false;
  }
  return true;
}

// Powers of ten that doubles hold exactly, and those that start each
// decade from 10^-4 to 10^5 (near enough: the product below checks).
constexpr std::array<double, 10> kExactPowers = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::array<double, 10> kDecades = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5};

// The %g text of a rate that %g writes without an exponent (10^-4 up to
// 999999.5), when its six digits can be told from a double product: the
// rate scaled to six integer digits is off by less than 2^-33 from the true
// product, so when it lies clearly away from a half, its rounding is the
// exact one. False (nothing written) for every other rate, which then takes
// the exact conversion.
bool plainRateText(double rate, std::array<char, 64>& buffer, char** end) {
  const double magnitude = std::fabs(rate);
  if (!(magnitude >= kDecades.front() && magnitude < 1e6))
    return false;
  int exponent = 5;  // 10^exponent <= magnitude, near enough
  while (exponent > -4 && magnitude < kDecades[static_cast<size_t>(exponent + 4)])
    --exponent;
  const double scaled = magnitude * kExactPowers[static_cast<size_t>(5 - exponent)];
  if (!(scaled >= 100000.0 && scaled < 999999.5))
    return false;
  const double whole = std::floor(scaled);
  if (std::fabs(scaled - whole - 0.5) < 1e-6)
    return false;  // a half, or too near one to tell
  uint32_t digits = static_cast<uint32_t>(whole) + (scaled - whole > 0.5 ? 1 : 0);
  std::array<char, 6> sixDigits{};
  for (size_t i = sixDigits.size(); i-- > 0; digits /= 10)
    sixDigits[i] = static_cast<char>('0' + digits % 10);
  // No trailing zeros after the point, and no point without decimals.
  size_t kept = sixDigits.size();
  const size_t integerDigits = exponent >= 0 ? static_cast<size_t>(exponent) + 1 : 0;
  while (kept > integerDigits && sixDigits[kept - 1] == '0')
    --kept;
  char* at = buffer.data();
  if (rate < 0.0)
    *at++ = '-';
  if (exponent >= 0) {
    at = std::copy_n(sixDigits.data(), integerDigits, at);
    if (kept > integerDigits) {
      *at++ = '.';
      at = std::copy(sixDigits.data() + integerDigits, sixDigits.data() + kept, at);
    }
  } else {
    *at++ = '0';
    *at++ = '.';
    at = std::fill_n(at, -exponent - 1, '0');
    at = std::copy_n(sixDigits.data(), kept, at);
  }
  *end = at;
  return true;
}

// An amount of 2^31 or more (below 2^52) with two decimals. Scaling it by
// 100 and back, as smaller amounts are rounded, loses its cents from about
// 2^45 on (99999999999999.75 came out as .77). Here the stored value is
// split instead: its whole part, its fraction and the fraction in cents are
// all exact at this size, so the cents are those of the stored value,
// rounded half away from zero.
void appendLargeCents(std::string& out, double value, const std::string& decimalSymbol,
                      RoundedAmount* shown) {
  const double whole = std::trunc(value);
  double cents = roundHalfAway(std::fabs(value - whole) * 100.0);
  uint64_t magnitude = static_cast<uint64_t>(std::fabs(whole));
  if (cents >= 100.0) {
    cents -= 100.0;
    ++magnitude;
  }
  if (shown != nullptr) {
    // Below 2^52 whole units: the count of cents stays below 2^59.
    const int64_t units = static_cast<int64_t>(magnitude * 100 + static_cast<uint64_t>(cents));
    *shown = {true, 2, value < 0.0 ? -units : units};
  }
  if (value < 0.0)
    out += '-';
  std::array<char, 24> digits{};
  const std::to_chars_result written =
      std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
  out.append(digits.data(), written.ptr);
  out += decimalSymbol;
  appendTwoDigits(out, static_cast<int>(cents));
}

}  // namespace

std::string formatAmount(double value, const CurrencyRecord& currency,
                         const std::string& decimalSymbol) {
  std::string text;
  appendAmount(text, value, currency, decimalSymbol);
  return text;
}

void appendAmount(std::string& out, double value, const CurrencyRecord& currency,
                  const std::string& decimalSymbol, RoundedAmount* shown) {
  const bool twoDecimals = currency.hasDecimals != 0;
  if (shown != nullptr)
    *shown = {false, static_cast<uint8_t>(twoDecimals ? 2 : 0), 0};
  if (appendNonFinite(out, value))
    return;
  if (twoDecimals && std::fabs(value) >= kTwoTo31 && std::fabs(value) < kTwoTo52) {
    appendLargeCents(out, value, decimalSymbol, shown);
    return;
  }
  const int64_t scale = twoDecimals ? 100 : 1;
  // From 2^52 on a value is whole already; scaling it by 100 and back could
  // change its last digits, or overflow.
  double rounded = value;
  if (std::fabs(value) < kTwoTo52) {
    rounded = twoDecimals ? roundHalfAway(value * 100.0) * 0.01 : roundHalfAway(value);
  }
  // The sign, digits, decimal symbol and cents, put together and appended
  // at once (a sign and the at most 20 digits of a 64-bit number always fit).
  ShortText text;
  if (rounded < 0.0)
    text.put('-');
  int64_t fractionDigits = 0;
  if (std::fabs(rounded) < kTwoTo63) {
    int64_t integer = static_cast<int64_t>(rounded);
    fractionDigits =
        static_cast<int64_t>(std::fabs(rounded - static_cast<double>(integer)) * scale + 0.5);
    if (fractionDigits >= scale) {
      fractionDigits -= scale;
      integer += integer >= 0 ? 1 : -1;
    }
    const uint64_t magnitude =
        integer < 0 ? 0 - static_cast<uint64_t>(integer) : static_cast<uint64_t>(integer);
    text.putNumber(magnitude);
    const uint64_t fraction = static_cast<uint64_t>(fractionDigits);
    const uint64_t scaleUnits = static_cast<uint64_t>(scale);
    if (shown != nullptr && magnitude <= (uint64_t{INT64_MAX} - fraction) / scaleUnits) {
      const int64_t units = static_cast<int64_t>(magnitude * scaleUnits + fraction);
      shown->isNumber = true;
      shown->minorUnits = rounded < 0.0 ? -units : units;
    }
  } else {
    // Beyond 64 bits: the stored whole number, digit for digit.
    text.appendTo(out);
    text = ShortText();
    out += wholeNumberDigits(std::fabs(rounded));
  }
  if (twoDecimals && text.fits(decimalSymbol.size() + 2)) {
    text.put(decimalSymbol);
    text.putTwoDigits(static_cast<int>(fractionDigits));
    text.appendTo(out);
    return;
  }
  text.appendTo(out);
  if (twoDecimals) {
    out += decimalSymbol;
    appendTwoDigits(out, static_cast<int>(fractionDigits));
  }
}

std::string formatRate(double rate, const std::string& decimalSymbol) {
  std::string text;
  appendRate(text, rate, decimalSymbol);
  return text;
}

void appendRate(std::string& out, double rate, const std::string& decimalSymbol) {
  if (appendNonFinite(out, rate))
    return;
  // The classic %g notation, independent of any locale: six significant
  // digits, no trailing zeros, an exponent of at least two digits. Most
  // rates take the short way; the others the exact conversion.
  std::array<char, 64> buffer{};
  char* end = nullptr;
  if (!plainRateText(rate, buffer, &end)) {
    end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rate,
                        std::chars_format::general, 6)
              .ptr;
  }
  if (decimalSymbol.empty() || (decimalSymbol.size() == 1 && decimalSymbol[0] == '.')) {
    out.append(buffer.data(), end);
    return;
  }
  // The first character: a UTF-8 character whole (with -u), else one byte.
  const size_t length = utf8CharacterLength(decimalSymbol);
  const size_t symbolLength = length > 0 ? length : 1;
  for (const char* at = buffer.data(); at != end; ++at) {
    if (*at == '.') {
      out.append(decimalSymbol, 0, symbolLength);
    } else {
      out += *at;
    }
  }
}

double shownRate(double rate) {
  if (!std::isfinite(rate))
    return rate;
  // The six digits as %g chooses them, read back as the nearest double.
  std::array<char, 64> buffer{};
  const char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rate,
                                        std::chars_format::general, 6)
                              .ptr;
  double value = rate;
  std::from_chars(buffer.data(), end, value);
  return value;
}

std::string formatTime(int8_t hour, int8_t minute, const std::string& timeSeparator) {
  std::string text;
  appendTime(text, hour, minute, timeSeparator);
  return text;
}

void appendTime(std::string& out, int8_t hour, int8_t minute, const std::string& timeSeparator) {
  ShortText text;
  if (isTwoDigits(hour) && isTwoDigits(minute) && text.fits(timeSeparator.size() + 4)) {
    text.putTwoDigits(hour);
    text.put(timeSeparator);
    text.putTwoDigits(minute);
    text.appendTo(out);
    return;
  }
  appendTwoDigits(out, hour);
  out += timeSeparator;
  appendTwoDigits(out, minute);
}
