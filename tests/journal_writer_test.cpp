// The journal's sums, which must not overflow where amounts add up beyond
// 64 bits, and the pairing of transfer halves: only halves that balance
// make one transaction.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "export/export_driver.h"
#include "memory_databases.h"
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

// Accounts A (1, USD), B (2, USD, or JPY with `yenB`) and C (3, USD).
ListDatabase twoAccounts(bool yenB) {
  return memory::ListBuilder()
      .currency(10, "USD", true, true)
      .currency(20, "JPY", false)
      .account(1, "A", 10)
      .account(2, "B", yenB ? 20 : 10)
      .account(3, "C", 10)
      .build();
}

// A transfer half of `account` to `other`, dated 15 January 2003: a debit
// for a negative amount. The transaction's own amount is in USD.
TransactionRecord half(uint32_t account, uint32_t other, double accountAmount) {
  TransactionRecord record = memory::transaction(account, accountAmount < 0 ? -5.0 : 5.0);
  record.transferAccountId = other;
  record.currencyId = 10;
  record.isDebit = accountAmount < 0 ? 1 : 0;
  record.amount = 5.0;
  record.accountAmount = accountAmount < 0 ? -accountAmount : accountAmount;
  memory::setText(record.payee, "Move");
  return record;
}

std::string journalOf(const ListDatabase& list, std::initializer_list<TransactionRecord> records) {
  TransactionDatabase transactions;
  transactions.transactions = records;
  std::ostringstream journal;
  writeExport(list, transactions, RunOptions(), nullptr, nullptr, false, nullptr, nullptr, false,
              &journal);
  return journal.str();
}

TEST(JournalWriter, OnlyBalancingHalvesArePaired) {
  const struct {
    const char* name;
    bool yenB;
    TransactionRecord first;
    TransactionRecord second;
    bool paired;
  } cases[] = {
      {"one currency, equal", false, half(1, 2, -5.0), half(2, 1, 5.0), true},
      {"one currency, unequal", false, half(1, 2, -5.0), half(2, 1, 4.0), false},
      {"two currencies, opposite", true, half(1, 2, -5.0), half(2, 1, 700.0), true},
      {"two currencies, same sign", true, half(1, 2, -5.0), half(2, 1, -700.0), false},
      {"not each other's account", false, half(1, 2, -5.0), half(2, 3, 5.0), false},
  };
  for (const auto& c : cases) {
    const std::string text = journalOf(twoAccounts(c.yenB), {c.first, c.second});
    const bool paired = text.find("other half is not in this journal") == std::string::npos &&
                        text.find("expenses:") == std::string::npos;
    EXPECT_EQ(paired, c.paired) << c.name << "\n" << text;
  }
  // The pair's price is the yen, unsigned; each account's total asserted.
  const std::string text = journalOf(twoAccounts(true), {half(1, 2, -5.0), half(2, 1, 700.0)});
  EXPECT_NE(text.find("    assets:A  -5.00 USD @@ 700 JPY = -5.00 USD\n"
                      "    assets:B  700 JPY = 700 JPY\n"),
            std::string::npos)
      << text;
}

}  // namespace
