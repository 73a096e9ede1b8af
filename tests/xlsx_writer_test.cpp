#include "export/xlsx_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SheetValues, DatesTimesAndNumbersFromTheRowTexts) {
  const struct {
    const char* text;
    bool isDate;
    double serial;
  } dates[] = {
      {"1904-01-01", true, 1462},    {"2004-01-15", true, 38001}, {"2004-02-29", true, 38046},
      {"9999-12-31", true, 2958465}, {"2100-02-29", false, 0},    {"2004-02-30", false, 0},
      {"2004-04-31", false, 0},      {"2004-13-01", false, 0},    {"2004-01-00", false, 0},
      {"2004-01--5", false, 0},      {"10000-01-01", false, 0},   {"2004/01/15", false, 0},
  };
  for (const auto& d : dates) {
    double serial = -1;
    EXPECT_EQ(sheetDate(d.text, &serial), d.isDate) << d.text;
    if (d.isDate) {
      EXPECT_EQ(serial, d.serial) << d.text;
    }
  }
  const struct {
    const char* text;
    bool isTime;
    double minutes;
  } times[] = {
      {"00:00", true, 0},  {"09:05", true, 545}, {"23:59", true, 1439}, {"24:00", false, 0},
      {"12:60", false, 0}, {"-1:05", false, 0},  {"100:05", false, 0},
  };
  for (const auto& t : times) {
    double fraction = -1;
    EXPECT_EQ(sheetTime(t.text, &fraction), t.isTime) << t.text;
    if (t.isTime) {
      EXPECT_DOUBLE_EQ(fraction * 1440, t.minutes) << t.text;
    }
  }
  const struct {
    const char* text;
    bool isNumber;
    double value;
    int decimals;
  } numbers[] = {
      {"1234.57", true, 1234.57, 2},
      {"-0.50", true, -0.5, 2},
      {"1500", true, 1500, 0},
      {"1.5e-07", true, 1.5e-07, 1},
      {"999999999999999", true, 999999999999999.0, 0},
      {"1000000000000000.25", false, 0, 0},  // more digits than a spreadsheet keeps
      {"nan", false, 0, 0},
      {"inf", false, 0, 0},
      {"-inf", false, 0, 0},
      {"", false, 0, 0},
      {"12,50", false, 0, 0},
  };
  for (const auto& n : numbers) {
    double value = 0;
    int decimals = -1;
    EXPECT_EQ(sheetNumber(n.text, &value, &decimals), n.isNumber) << n.text;
    if (n.isNumber) {
      EXPECT_EQ(value, n.value) << n.text;
      EXPECT_EQ(decimals, n.decimals) << n.text;
    }
  }
}

TEST(SheetValues, RowsAreRenderedForTheSheetWhateverTheRunsNotation) {
  RunOptions options;
  options.decimalSymbol = ",";
  options.timeSeparator = ".";
  options.monthFirst = false;
  options.accountName = "Checking";
  const RunOptions sheet = sheetRowOptions(options);
  EXPECT_TRUE(sheet.utf8Output);
  EXPECT_TRUE(sheet.isoDates);
  EXPECT_EQ(sheet.decimalSymbol, ".");
  EXPECT_EQ(sheet.timeSeparator, ":");
  EXPECT_EQ(sheet.fromDay, options.fromDay);
}

}  // namespace
