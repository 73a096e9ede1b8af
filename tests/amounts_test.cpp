/*
 * Tests the amount, rate and time formatters against fixed cases and against the conversions of
 * the C and C++ libraries. formatAmount is checked for rounding halves away from zero on the
 * stored double, for every digit of very large values and for the decimal symbol. appendAmount is
 * checked for handing back a RoundedAmount that equals its text. formatRate is compared with
 * std::to_chars at six significant digits over hundreds of thousands of chosen and random rates,
 * and formatTime is checked with signed bytes. The random generators use fixed seeds, so every run
 * tests the same values.
 */
#include "render/amounts.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Starts from defaultCurrency and changes only hasDecimals, which the cases use to choose between
// two decimals and none.
CurrencyRecord currencyWithDecimals(bool hasDecimals) {
  CurrencyRecord currency = defaultCurrency();
  currency.hasDecimals = hasDecimals ? 1 : 0;
  return currency;
}

struct AmountCase {
  double value;
  bool hasDecimals;
  const char* expected;
};

// The cases expect no minus sign when the rounded amount is zero (-0.0 and -0.004 give 0.00). They
// expect halves rounded away from zero with or without decimals: 2.5 gives 3 and -12.5 gives -13.
TEST(FormatAmountTest, RoundsHalvesAwayFromZeroOnTheStoredValue) {
  const AmountCase cases[] = {
      {0.0, true, "0.00"},
      {-0.0, true, "0.00"},
      {1234.5, true, "1234.50"},
      {0.005, true, "0.01"},
      {19.999, true, "20.00"},
      {99.995, true, "100.00"},
      {1.005, true, "1.00"},  // stored just below 1.005
      {1000000000.0, true, "1000000000.00"},
      {-2.345, true, "-2.35"},
      {-0.25, true, "-0.25"},
      {-0.004, true, "0.00"},
      {-0.005, true, "-0.01"},
      {-99.995, true, "-100.00"},
      {0.07, true, "0.07"},
      {12.5, false, "13"},
      {2.5, false, "3"},
      {0.5, false, "1"},
      {1234.5, false, "1235"},
      {-12.5, false, "-13"},
      {-0.4, false, "0"},
      {0.0, false, "0"},
  };
  for (const AmountCase& c : cases) {
    EXPECT_EQ(formatAmount(c.value, currencyWithDecimals(c.hasDecimals), "."), c.expected)
        << c.value;
  }
}

// The expected texts are the exact decimal value of each double, past both the 32-bit and the
// 64-bit integer limits. For 2^100 that is all 31 digits.
TEST(FormatAmountTest, LargeAmountsKeepTheirDigits) {
  const AmountCase cases[] = {
      {2147483648.0, true, "2147483648.00"},
      {-2147483648.0, true, "-2147483648.00"},
      {4294967296.25, true, "4294967296.25"},
      {1e15, true, "1000000000000000.00"},
      {1e15, false, "1000000000000000"},
      {4503599627370497.0, false, "4503599627370497"},    // 2^52 + 1, odd
      {9007199254740993.0, true, "9007199254740992.00"},  // 2^53 + 1 is stored as 2^53
      {1e18, true, "1000000000000000000.00"},
      {-9223372036854775808.0, false, "-9223372036854775808"},
      {9223372036854775808.0, true, "9223372036854775808.00"},  // 2^63: beyond int64
      {1e19, false, "10000000000000000000"},
      {-1e20, true, "-100000000000000000000.00"},
      {std::ldexp(1.0, 100), false, "1267650600228229401496703205376"},
  };
  for (const AmountCase& c : cases) {
    EXPECT_EQ(formatAmount(c.value, currencyWithDecimals(c.hasDecimals), "."), c.expected)
        << c.value;
  }
}

// From 2^31 on the cents are those of the stored value, rounded half away
// from zero: scaling by 100 and back once turned .75 into .77 there. Every
// value that is no tie prints what the C library prints with two decimals.
TEST(FormatAmountTest, LargeAmountsKeepTheirCents) {
  const AmountCase cases[] = {
      {99999999999999.75, true, "99999999999999.75"},
      {-99999999999999.75, true, "-99999999999999.75"},
      {2147483648.125, true, "2147483648.13"},  // a tie: away from zero
      {-2147483648.125, true, "-2147483648.13"},
      {70368744177663.995, true, "70368744177663.99"},  // stored as ...663.9921875
      {4503599627370495.5, true, "4503599627370495.50"},
  };
  for (const AmountCase& c : cases) {
    EXPECT_EQ(formatAmount(c.value, currencyWithDecimals(c.hasDecimals), "."), c.expected)
        << std::setprecision(20) << c.value;
  }
  std::mt19937_64 random(20261213);
  // A number in [1, 2) scaled by 2^31 to 2^51 has a magnitude from 2^31 up to just below 2^52,
  // where doubles still carry fractions. Odd i makes the value negative.
  for (int i = 0; i < 200000; ++i) {
    const double value = std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random),
                                    std::uniform_int_distribution<int>(31, 51)(random)) *
                         (i % 2 == 0 ? 1.0 : -1.0);
    // The fraction in cents. A value exactly on a half cent is a tie, and it is skipped because
    // snprintf rounds it to even while formatAmount rounds it away from zero.
    const double cents = std::fabs(value - std::trunc(value)) * 100.0;
    if (cents - std::floor(cents) == 0.5)
      continue;  // a tie: the C library rounds it to even
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2f", value);
    // The hexfloat output shows the exact bits of a failing value.
    ASSERT_EQ(formatAmount(value, currencyWithDecimals(true), "."), expected)
        << std::hexfloat << value;
  }
}

// The largest double is about 1.8e308, an integer of 309 digits. The test checks the first 17
// digits and the last 12, from index 297.
TEST(FormatAmountTest, LargestDoubleHasAll309Digits) {
  const std::string text =
      formatAmount(std::numeric_limits<double>::max(), currencyWithDecimals(false), ".");
  EXPECT_EQ(text.size(), 309u);
  EXPECT_EQ(text.substr(0, 17), "17976931348623157");
  EXPECT_EQ(text.substr(297), "184124858368");
}

// Every exponent with the extreme and middle mantissas, both signs: each
// value yields a text, and whole values (from 2^52 on every double is whole)
// print exactly the digits that the C library prints for them.
TEST(FormatAmountTest, EveryExponentGivesItsTrueDigits) {
  // 0 and all ones are the smallest and largest mantissas, and 0x8000000000000 sets only the top
  // mantissa bit. Exponent 0x7FF, which holds infinity and NaN, is left out. Exponent 0 brings in
  // zero and the subnormals.
  const uint64_t mantissas[] = {0, 1, 0x8000000000000ull, 0xFFFFFFFFFFFFFull};
  for (uint64_t exponent = 0; exponent < 0x7FF; ++exponent) {
    for (uint64_t mantissa : mantissas) {
      for (uint64_t sign : {0ull, 1ull}) {
        const uint64_t bits = sign << 63 | exponent << 52 | mantissa;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        for (bool hasDecimals : {true, false}) {
          const std::string text = formatAmount(value, currencyWithDecimals(hasDecimals), ".");
          ASSERT_FALSE(text.empty());
          // 4503599627370496 is 2^52. Below it, values may carry fractions, and only a non-empty
          // text is required.
          if (std::fabs(value) < 4503599627370496.0)
            continue;
          // 400 bytes hold the 309 digits of the largest double together with its sign, point and
          // two decimals.
          char expected[400];
          std::snprintf(expected, sizeof expected, hasDecimals ? "%.2f" : "%.0f", value);
          ASSERT_EQ(text, expected) << std::hexfloat << value;
        }
      }
    }
  }
}

// The rounded amount that appendAmount hands over is the number its text
// shows, digit for digit, wherever the count of units fits in 64 bits.
TEST(FormatAmountTest, RoundedAmountIsTheNumberTheTextShows) {
  // The hand-picked values sit on half cents, near and past the int64 range of units, and at NaN
  // and the infinities.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.005,
                                -0.004,
                                1.005,
                                99.995,
                                -2.345,
                                12.5,
                                -12.5,
                                2147483647.995,
                                99999999999999.75,
                                4503599627370495.5,
                                92233720368547758.0,
                                9223372036854775807.0,
                                1e19,
                                -1e300,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(23);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    // Mostly amounts of everyday size, and every exponent now and then.
    if (i % 4 != 0)
      bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t{0x3F0 + bits % 0x50} << 52);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  for (const double value : values) {
    for (bool hasDecimals : {true, false}) {
      std::string text;
      RoundedAmount rounded;
      appendAmount(text, value, currencyWithDecimals(hasDecimals), ".", &rounded);
      ASSERT_EQ(rounded.decimals, hasDecimals ? 2 : 0);
      // Once the sign and the decimal point are removed, the digits should be the unit count
      // written out.
      const bool negative = text[0] == '-';
      std::string digits = text.substr(negative ? 1 : 0);
      if (hasDecimals && digits.find('.') != std::string::npos)
        digits.erase(digits.find('.'), 1);
      if (!rounded.isNumber) {
        // Not a number, or more units than 64 bits hold.
        ASSERT_EQ(rounded.minorUnits, 0);
        // A value refused as a number must be non-finite or print at least 19 digits, the length
        // of the largest int64.
        ASSERT_TRUE(!std::isfinite(value) || digits.size() >= 19) << text;
        continue;
      }
      // Negating as unsigned keeps the smallest int64 from overflowing.
      const uint64_t magnitude = rounded.minorUnits < 0
                                     ? 0 - static_cast<uint64_t>(rounded.minorUnits)
                                     : static_cast<uint64_t>(rounded.minorUnits);
      std::string expected = std::to_string(magnitude);
      // With decimals, the text always shows at least one unit digit and two cents. So 0.05 (5
      // units) has the digits 005, and the count 5 is padded to match.
      if (hasDecimals && expected.size() < 3)
        expected.insert(0, 3 - expected.size(), '0');
      ASSERT_EQ(digits, expected) << text;
      // -0.004 rounds to 0 units and prints without a minus, so the sign agrees with the count
      // there too.
      ASSERT_EQ(negative, rounded.minorUnits < 0) << text;
    }
  }
}

TEST(FormatAmountTest, NonFiniteValuesAreNamed) {
  const double inf = std::numeric_limits<double>::infinity();
  for (bool hasDecimals : {true, false}) {
    const CurrencyRecord currency = currencyWithDecimals(hasDecimals);
    // The sign of a NaN is dropped; the sign of an infinity is kept.
    EXPECT_EQ(formatAmount(std::nan(""), currency, "."), "nan");
    EXPECT_EQ(formatAmount(-std::nan(""), currency, "."), "nan");
    EXPECT_EQ(formatAmount(inf, currency, "."), "inf");
    EXPECT_EQ(formatAmount(-inf, currency, "."), "-inf");
  }
}

// The symbol goes in whole, whether it is empty or several characters long. A currency without
// decimals prints no symbol at all.
TEST(FormatAmountTest, DecimalSymbolStandsBetweenTheParts) {
  const CurrencyRecord two = currencyWithDecimals(true);
  EXPECT_EQ(formatAmount(1234.5, two, ","), "1234,50");
  EXPECT_EQ(formatAmount(1234.56, two, ""), "123456");
  EXPECT_EQ(formatAmount(1234.56, two, "::"), "1234::56");
  EXPECT_EQ(formatAmount(1234.5, currencyWithDecimals(false), ","), "1235");
}

struct RateCase {
  double rate;
  const char* decimalSymbol;
  const char* expected;
};

// Rates get six significant digits with trailing zeros dropped. They switch to exponent form once
// the exponent is below -4 or at least 6, so 1234567 gives 1.23457e+06. Only the first character
// of the symbol is used: a whole UTF-8 character when the symbol starts with one, otherwise a
// single byte. An empty symbol falls back to a point.
TEST(FormatRateTest, WritesSixSignificantDigits) {
  const RateCase cases[] = {
      {1.0, ".", "1"},
      {1.0, ",", "1"},
      {0.5, ".", "0.5"},
      {1.25, ".", "1.25"},
      {1.25, ",", "1,25"},
      {1.25, ",;", "1,25"},  // only the first character of the symbol
      {1.25, "\xE2\x82\xAC",
       "1\xE2\x82\xAC"
       "25"},  // a UTF-8 character whole (-u)
      {1.25, "\xC2\xB7;",
       "1\xC2\xB7"
       "25"},
      {1.25, "\x80",
       "1\x80"
       "25"},  // a Windows-1252 byte
      {1.25, "", "1.25"},
      {0.912345678, ".", "0.912346"},
      {1234.5678, ".", "1234.57"},
      {123456.0, ".", "123456"},
      {1234567.0, ".", "1.23457e+06"},
      {0.0001, ".", "0.0001"},
      {0.00001234, ",", "1,234e-05"},
      {1e100, ".", "1e+100"},
      {-1.5, ".", "-1.5"},
      {0.0, ".", "0"},
      {std::numeric_limits<double>::infinity(), ".", "inf"},
      {-std::numeric_limits<double>::infinity(), ".", "-inf"},
      {-std::nan(""), ".", "nan"},
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(formatRate(c.rate, c.decimalSymbol), c.expected) << c.rate;
  }
}

// Most rates take a short way to their six digits; every rate must still
// print exactly as the exact conversion prints it. Ratios of amounts in
// cents as a backup holds them, the values next to halves and to the decade
// limits where the short way must give up, and random bit patterns.
TEST(FormatRateTest, ShortWayAgreesWithTheExactConversion) {
  // std::to_chars in general format with precision 6 is the reference that each rate must match
  // exactly.
  auto exact = [](double rate) {
    std::array<char, 64> buffer{};
    const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                       rate, std::chars_format::general, 6);
    return std::string(buffer.data(), written.ptr);
  };
  std::vector<double> rates = {1.0625,
                               0.0001,
                               0.00010000000000000001,
                               0.000099999949999,
                               999999.4,
                               999999.5,
                               999999.49999999994,
                               1e6,
                               1.234565,
                               1.2345650000000001,
                               0.1234565,
                               123456.5,
                               9.999995,
                               99999.95,
                               0.5,
                               1.0 / 3.0};
  // Loops over a copy, because pushing into `rates` while iterating over it would invalidate the
  // iterators. Each listed rate gains its neighbours toward zero and upward.
  for (double rate : std::vector<double>(rates)) {
    rates.push_back(std::nextafter(rate, 0.0));
    rates.push_back(std::nextafter(rate, 2e6));
  }
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 200000; ++i) {
    // Amounts are whole cents from 0 to 999999.99, and a zero divisor is skipped.
    const double amount = static_cast<double>(random() % 100000000) / 100.0;
    const double accountAmount = static_cast<double>(random() % 100000000) / 100.0;
    if (amount != 0.0)
      rates.push_back(accountAmount / amount);
    // Six digits and a half in every decade the short way covers.
    const double half = (static_cast<double>(random() % 900000 + 100000) + 0.5) *
                        std::pow(10.0, static_cast<int>(random() % 10) - 9);
    rates.push_back(half);
    uint64_t bits = random();
    double any = 0.0;
    std::memcpy(&any, &bits, sizeof any);
    // Random bits can be NaN or infinite; the isfinite test below skips those.
    rates.push_back(any);
  }
  for (double rate : rates) {
    // Each rate is compared with both signs.
    for (double signedRate : {rate, -rate}) {
      if (std::isfinite(signedRate)) {
        ASSERT_EQ(formatRate(signedRate, "."), exact(signedRate)) << signedRate;
      }
    }
  }
}

// Hour and minute are signed bytes and print as signed numbers, so 0xFF prints as -1. An empty
// separator joins the two parts directly.
TEST(FormatTimeTest, WritesTwoDigitsAndTheSeparator) {
  const struct {
    int hour;
    int minute;
    const char* separator;
    const char* expected;
  } cases[] = {
      {9, 5, ":", "09:05"},         {9, 5, ".", "09.05"}, {9, 5, ",", "09,05"},
      {0, 0, ":", "00:00"},         {23, 59, "", "2359"}, {14, 7, ":", "14:07"},
      {-1, -1, ":", "-1:-1"},  // bytes 0xFF
      {127, -128, ":", "127:-128"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatTime(static_cast<int8_t>(c.hour), static_cast<int8_t>(c.minute), c.separator),
              c.expected);
  }
  EXPECT_EQ(formatTime(static_cast<int8_t>(0xFF), 0, ":"), "-1:00");
}

}  // namespace
