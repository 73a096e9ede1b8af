/*
 * Checks how a row's values become spreadsheet numbers. sheetDate, sheetTime, sheetAmount and
 * sheetRate each return false for a value no cell can hold, and otherwise write the number. Each
 * function is run over a table of cases. Amounts first pass through appendAmount, so the number
 * checked is the one the rendered text shows.
 */
#include "export/xlsx_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "render/amounts.h"

namespace {

TEST(SheetValues, DatesTimesAmountsAndRatesFromTheRowsValues) {
  // Serials count days as spreadsheets do: 2004-01-15 is 38001, and 2004-02-29 is 16 + 29 = 45
  // days later, which gives 38046. Days before 1900 and years past 9999 are refused.
  const struct {
    int year;
    int month;
    int day;
    bool isDate;
    double serial;
  } dates[] = {
      {1904, 1, 1, true, 1462},      {2004, 1, 15, true, 38001}, {2004, 2, 29, true, 38046},
      {9999, 12, 31, true, 2958465}, {2100, 2, 29, false, 0},    {2004, 2, 30, false, 0},
      {2004, 4, 31, false, 0},       {2004, 13, 1, false, 0},    {2004, 1, 0, false, 0},
      {2004, 1, -5, false, 0},       {10000, 1, 1, false, 0},    {1899, 12, 31, false, 0},
  };
  for (const auto& d : dates) {
    // Starting at -1 shows that a true result wrote the serial.
    double serial = -1;
    EXPECT_EQ(sheetDate(d.year, d.month, d.day, &serial), d.isDate)
        << d.year << "-" << d.month << "-" << d.day;
    if (d.isDate) {
      EXPECT_EQ(serial, d.serial) << d.year << "-" << d.month << "-" << d.day;
    }
  }
  const struct {
    int hour;
    int minute;
    bool isTime;
    // Minutes of the day, compared as fraction × 1440: 9:05 is 545, so the fraction is 545/1440.
    double minutes;
  } times[] = {
      {0, 0, true, 0},    {9, 5, true, 545}, {23, 59, true, 1439}, {24, 0, false, 0},
      {12, 60, false, 0}, {-1, 5, false, 0}, {100, 5, false, 0},
  };
  for (const auto& t : times) {
    double fraction = -1;
    EXPECT_EQ(sheetTime(t.hour, t.minute, &fraction), t.isTime) << t.hour << ":" << t.minute;
    if (t.isTime) {
      EXPECT_DOUBLE_EQ(fraction * 1440, t.minutes) << t.hour << ":" << t.minute;
    }
  }
  // Amounts as the renderer rounds them, and the number their text shows.
  CurrencyRecord cents = defaultCurrency();
  CurrencyRecord whole = defaultCurrency();
  // Without decimals amounts round to whole units, so 1500.4 gives 1500 and 99999999999999.75
  // gives 100000000000000.
  whole.hasDecimals = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double stored;
    const CurrencyRecord* currency;
    bool isNumber;
    double value;
  } amounts[] = {
      {1234.567, &cents, true, 1234.57},
      {-0.5, &cents, true, -0.5},
      {-0.004, &cents, true, 0.0},
      {1500.4, &whole, true, 1500},
      {99999999999999.75, &whole, true, 100000000000000},
      {999999999999999.0, &whole, true, 999999999999999.0},
      {9999999999999.99, &cents, true, 9999999999999.99},
      {1000000000000000.25, &cents, false, 0},  // more digits than a spreadsheet keeps
      {1e300, &whole, false, 0},
      {nan, &cents, false, 0},
      {inf, &cents, false, 0},
      {-inf, &whole, false, 0},
  };
  for (const auto& a : amounts) {
    std::string text;
    RoundedAmount rounded;
    appendAmount(text, a.stored, *a.currency, ".", &rounded);
    double value = 0;
    EXPECT_EQ(sheetAmount(rounded, &value), a.isNumber) << text;
    if (a.isNumber) {
      EXPECT_EQ(value, a.value) << text;
      // -0.004 rounds to zero, whose text "0.00" has no sign, so the cell must not hold -0.
      if (a.value == 0) {
        EXPECT_FALSE(std::signbit(value)) << text;  // "0.00" has no sign
      }
      // The rounded amount records the currency's places: 2 with cents, 0 without.
      EXPECT_EQ(rounded.decimals, a.currency == &cents ? 2 : 0) << text;
    }
  }
  // Rates are kept to six significant digits: 0.912345678 gives 0.912346, and 123456789 gives
  // 1.23457e+08. NaN and infinities are refused.
  const struct {
    double rate;
    bool isNumber;
    double value;
  } rates[] = {
      {1.0, true, 1.0},         {0.912345678, true, 0.912346},    {1234.5678, true, 1234.57},
      {1.5e-07, true, 1.5e-07}, {123456789.0, true, 1.23457e+08}, {nan, false, 0},
      {-inf, false, 0},
  };
  for (const auto& r : rates) {
    double value = 0;
    EXPECT_EQ(sheetRate(r.rate, &value), r.isNumber) << r.rate;
    if (r.isNumber) {
      EXPECT_EQ(value, r.value) << r.rate;
    }
  }
}

}  // namespace
