// The journal's sums, which must not overflow where amounts add up beyond
// 64 bits, and the pairing of transfer halves: only halves that balance
// make one transaction.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "export/journal_writer.h"
#include "render/amount_units.h"

namespace {

TEST(AmountUnits, TextsAndSumsBeyondSixtyFourBits) {
  const struct {
    int64_t units;
    uint8_t decimals;
    const char* text;
  } cases[] = {
      {0, 2, "0.00"},
      {5, 2, "0.05"},
      {-5, 2, "-0.05"},
      {-123456, 2, "-1234.56"},
      {15000, 0, "15000"},
      {-7, 0, "-7"},
      {100, 2, "1.00"},
      // A foreign amount in a comment may use the whole range of its count.
      {INT64_MAX, 2, "92233720368547758.07"},
      {INT64_MIN, 0, "-9223372036854775808"},
      {3000000000000000001, 0, "3000000000000000001"},
  };
  for (const auto& c : cases) {
    std::string text;
    appendUnits(text, c.units, c.decimals);
    EXPECT_EQ(text, c.text);
  }
  // 65,535 amounts of 10^16 - 1 cents: about 6.6 * 10^20, beyond int64.
  UnitSum sum;
  for (int i = 0; i < 65535; ++i)
    sum.add(9999999999999999);
  std::string text;
  appendUnitSum(text, sum, 2);
  EXPECT_EQ(text, "6553499999999999344.65");
  UnitSum mixed;
  mixed.add(9999999999999999);
  for (int i = 0; i < 200; ++i)
    mixed.add(-9999999999999999);
  text.clear();
  appendUnitSum(text, mixed, 0);
  EXPECT_EQ(text, "-1989999999999999801");
  UnitSum extremes;
  extremes.add(INT64_MAX);
  extremes.add(INT64_MAX);
  extremes.add(INT64_MIN);
  text.clear();
  appendUnitSum(text, extremes, 0);
  EXPECT_EQ(text, "9223372036854775806");
  EXPECT_TRUE(isBookable({true, 2, 9999999999999999}));
  EXPECT_FALSE(isBookable({true, 2, 10000000000000000}));
  EXPECT_FALSE(isBookable({true, 0, -100000000000000}));
  EXPECT_FALSE(isBookable({false, 2, 0}));
}

JournalEntry half(size_t own, size_t other, int64_t units, const char* commodity) {
  JournalEntry entry;
  entry.dayNumber = 100;
  entry.date = "2004-01-01";
  entry.payee = "Move";
  entry.account = own == 0 ? "A" : "B";
  entry.category = "Unfiled";
  entry.commodity = commodity;
  entry.units = units;
  entry.ownAccount = own;
  entry.otherAccount = other;
  entry.otherAccountName = other == 0 ? "A" : "B";
  return entry;
}

TEST(JournalWriter, OnlyBalancingHalvesArePaired) {
  const struct {
    const char* name;
    JournalEntry first;
    JournalEntry second;
    bool paired;
  } cases[] = {
      {"one currency, equal", half(0, 1, -500, "USD"), half(1, 0, 500, "USD"), true},
      {"one currency, unequal", half(0, 1, -500, "USD"), half(1, 0, 400, "USD"), false},
      {"two currencies, opposite", half(0, 1, -500, "USD"), half(1, 0, 700, "JPY"), true},
      {"two currencies, same sign", half(0, 1, -500, "USD"), half(1, 0, -700, "JPY"), false},
      {"not each other's account", half(0, 1, -500, "USD"), half(1, 2, 500, "USD"), false},
  };
  for (const auto& c : cases) {
    JournalBook book;
    book.entries = {c.first, c.second};
    std::string text;
    appendJournal(text, book);
    const bool paired = text.find("other half is not in this journal") == std::string::npos &&
                        text.find("expenses:") == std::string::npos;
    EXPECT_EQ(paired, c.paired) << c.name << "\n" << text;
  }
  // The second pair's price is the yen, unsigned.
  JournalBook book;
  book.entries = {half(0, 1, -500, "USD"), half(1, 0, 700, "JPY")};
  book.entries[1].decimals = 0;
  std::string text;
  appendJournal(text, book);
  EXPECT_NE(text.find("    assets:A  -5.00 USD @@ 700 JPY = -5.00 USD\n"
                      "    assets:B  700 JPY = 700 JPY\n"),
            std::string::npos)
      << text;
}

}  // namespace
