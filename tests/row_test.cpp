#include "render/row.h"

#include <gtest/gtest.h>

#include "memory_databases.h"

namespace {

using memory::setText;

// Accounts 1 "US Checking" (USD, two decimals), 2 "Euro Cash" (EUR), 3 "aLL",
// 4 "Orphan" (a currency that does not exist); JPY without decimals; home
// currency CHF, which no account uses.
ListDatabase sampleList() {
  // The builder's text is the name shown where an ID is 0, as the account, category and transfer
  // tests expect; the fourth currency argument marks the home currency.
  return memory::ListBuilder("Unfiled")
      .currency(10, "USD", true)
      .currency(11, "EUR", true)
      .currency(12, "JPY", false)
      .currency(13, "CHF", true, true)
      .account(1, "US Checking", 10)
      .account(2, "Euro Cash", 11)
      .account(3, "aLL", 10)
      .account(4, "Orphan", 99)
      .category(20, "Groceries")
      .build();
}

struct Rendered {
  bool accepted;
  TransactionRow row;
};

// The list is built again on each call, so nothing carries over between rendered records; accepted
// is renderTransactionRow's answer to the account filter.
Rendered render(const TransactionRecord& record, const RunOptions& options = RunOptions()) {
  const ListDatabase list = sampleList();
  Rendered result;
  result.accepted = renderTransactionRow(list, options, record, result.row);
  return result;
}

// Only these three spellings count, so an account really named aLL is matched by its name alone,
// as the filter test shows.
TEST(IsAllAccountsTest, OnlyThreeSpellings) {
  for (const char* name : {"all", "All", "ALL"})
    EXPECT_TRUE(isAllAccounts(name)) << name;
  for (const char* name : {"aLL", "alL", "all ", " All", "", "Alle"}) {
    EXPECT_FALSE(isAllAccounts(name)) << '"' << name << '"';
  }
}

// Account 1 is in USD, so the exchange rate is 1234.5 / 1234.5 = 1; the amount stays unsigned
// while debitCredit says Debit; in the memo each \n becomes a space while \r and the tab stay.
TEST(RenderRowTest, FillsEveryFieldOfARegularTransaction) {
  TransactionRecord record = memory::transaction(1, 1234.5);
  record.currencyId = 10;
  record.categoryId = 20;
  record.transferAccountId = 2;
  record.isDebit = 1;
  record.isTax = 1;
  record.isCleared = 1;
  record.isReconciled = 1;
  setText(record.payee, "Corner Shop, \"Ltd\"");
  setText(record.checkNumber, "1001");
  setText(record.memo, "first\r\nsecond\tthird\n");
  const Rendered r = render(record);
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(r.row.date, "01/15/2003");
  EXPECT_EQ(r.row.time, "10:30");
  EXPECT_EQ(r.row.account, "US Checking");
  EXPECT_EQ(r.row.payee, "Corner Shop, \"Ltd\"");
  EXPECT_EQ(r.row.debitCredit, "Debit");
  EXPECT_EQ(r.row.amount, "1234.50");  // never signed
  EXPECT_EQ(r.row.currency, "USD");
  EXPECT_EQ(r.row.exchangeRate, "1");
  EXPECT_EQ(r.row.accountAmount, "1234.50");
  EXPECT_EQ(r.row.accountCurrency, "USD");
  EXPECT_EQ(r.row.checkNumber, "1001");
  EXPECT_EQ(r.row.category, "Groceries");
  EXPECT_EQ(r.row.transferAccount, "Euro Cash");
  EXPECT_EQ(r.row.tax, "Tax");
  EXPECT_EQ(r.row.cleared, "Cleared");
  EXPECT_EQ(r.row.reconciled, "Reconciled");
  EXPECT_EQ(r.row.memo, "first\r second\tthird ");
}

// A record with default fields is a credit with empty flag texts and the builder's name as its
// category.
TEST(RenderRowTest, ClearFlagsGiveEmptyTexts) {
  const Rendered r = render(memory::transaction(1));
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(r.row.debitCredit, "Credit");
  EXPECT_EQ(r.row.tax, "");
  EXPECT_EQ(r.row.cleared, "");
  EXPECT_EQ(r.row.reconciled, "");
  EXPECT_EQ(r.row.checkNumber, "");
  EXPECT_EQ(r.row.category, "Unfiled");
}

// Day first, a dot and a two-digit year turn the 15 January 2003 date into 15.01.03; the rate 15 /
// 10 prints as 1,5 with the comma symbol.
TEST(RenderRowTest, UsesTheNotationOfTheOptions) {
  RunOptions options;
  options.monthFirst = false;
  options.dateSeparator = ".";
  options.twoDigitYear = true;
  options.timeSeparator = ",";
  options.decimalSymbol = ",";
  TransactionRecord record = memory::transaction(1, 10.0);
  record.accountAmount = 15.0;
  const Rendered r = render(record, options);
  EXPECT_EQ(r.row.date, "15.01.03");
  EXPECT_EQ(r.row.time, "10,30");
  EXPECT_EQ(r.row.amount, "10,00");
  EXPECT_EQ(r.row.exchangeRate, "1,5");
}

struct ReferenceCase {
  const char* what;
  uint32_t accountId;
  uint32_t currencyId;
  const char* account;
  const char* amount;
  const char* currency;
  const char* accountAmount;
  const char* accountCurrency;
};

// The transaction currency follows the record's own ID (the default
// currency when it is missing); the account currency follows the account
// (the home currency when there is no account or it is missing, the default
// when the account's currency is missing).
TEST(RenderRowTest, ResolvesAccountsAndCurrencies) {
  const ReferenceCase cases[] = {
      {"own account", 1, 10, "US Checking", "1234.50", "USD", "1234.50", "USD"},
      {"foreign currency", 1, 12, "US Checking", "1235", "JPY", "1234.50", "USD"},
      {"no account", 0, 10, "Unfiled", "1234.50", "USD", "1234.50", "CHF"},
      {"missing account", 77, 12, "???", "1235", "JPY", "1234.50", "CHF"},
      {"missing currency", 2, 55, "Euro Cash", "1234.50", "???", "1234.50", "EUR"},
      {"account currency missing", 4, 12, "Orphan", "1235", "JPY", "1234.50", "???"},
  };
  for (const ReferenceCase& c : cases) {
    TransactionRecord record = memory::transaction(c.accountId, 1234.5);
    record.currencyId = c.currencyId;
    const Rendered r = render(record);
    ASSERT_TRUE(r.accepted) << c.what;
    EXPECT_EQ(r.row.account, c.account) << c.what;
    EXPECT_EQ(r.row.amount, c.amount) << c.what;
    EXPECT_EQ(r.row.currency, c.currency) << c.what;
    EXPECT_EQ(r.row.accountAmount, c.accountAmount) << c.what;
    EXPECT_EQ(r.row.accountCurrency, c.accountCurrency) << c.what;
  }
}

// Here JPY is both the account currency and the home currency, so the account amount 1234.5 rounds
// to 1235.
TEST(RenderRowTest, AccountCurrencyWithoutDecimals) {
  const ListDatabase list =
      memory::ListBuilder().currency(12, "JPY", false, true).account(1, "Yen Wallet", 12).build();
  TransactionRecord record = memory::transaction(1, 1234.5);
  record.currencyId = 12;
  TransactionRow row;
  ASSERT_TRUE(renderTransactionRow(list, RunOptions(), record, row));
  EXPECT_EQ(row.accountAmount, "1235");
  EXPECT_EQ(row.accountCurrency, "JPY");
}

TEST(RenderRowTest, ResolvesTransferAccountsAndCategories) {
  const struct {
    uint32_t transferAccountId;
    uint32_t categoryId;
    const char* transferAccount;
    const char* category;
  } cases[] = {
      {2, 20, "Euro Cash", "Groceries"},
      {0, 0, "Unfiled", "Unfiled"},
      {88, 21, "???", "???"},
  };
  for (const auto& c : cases) {
    TransactionRecord record = memory::transaction(1);
    record.transferAccountId = c.transferAccountId;
    record.categoryId = c.categoryId;
    const Rendered r = render(record);
    EXPECT_EQ(r.row.transferAccount, c.transferAccount);
    EXPECT_EQ(r.row.category, c.category);
  }
}

TEST(RenderRowTest, EmptyListDatabaseFindsNothing) {
  ListDatabase list = memory::ListBuilder("None").build();
  TransactionRecord record = memory::transaction(1);
  record.currencyId = 1;
  record.categoryId = 1;
  record.transferAccountId = 0;
  TransactionRow row;
  ASSERT_TRUE(renderTransactionRow(list, RunOptions(), record, row));
  EXPECT_EQ(row.account, "???");
  EXPECT_EQ(row.transferAccount, "None");
  EXPECT_EQ(row.currency, "???");
  EXPECT_EQ(row.accountCurrency, "???");
  EXPECT_EQ(row.category, "???");
}

// The rate is accountAmount / amount, except that a zero amount of either sign gives 1; trailing
// zeros are dropped (1.5, -2.5), 1/3 prints as 0.333333, and 1e300 / 1e-300 overflows to inf.
TEST(RenderRowTest, ExchangeRateIsAccountAmountOverAmount) {
  const struct {
    double amount;
    double accountAmount;
    const char* rate;
  } cases[] = {
      {10.0, 15.0, "1.5"},    {0.0, 12.34, "1"},   {-0.0, 12.34, "1"},
      {3.0, 1.0, "0.333333"}, {-2.0, 5.0, "-2.5"}, {1e-300, 1e300, "inf"},
  };
  for (const auto& c : cases) {
    TransactionRecord record = memory::transaction(1, c.amount);
    record.accountAmount = c.accountAmount;
    EXPECT_EQ(render(record).row.exchangeRate, c.rate) << c.amount << " " << c.accountAmount;
  }
}

struct FilterCase {
  const char* accountName;
  uint32_t accountId;
  bool accepted;
};

TEST(RenderRowTest, AccountFilterComparesWholeTextsExactly) {
  const FilterCase cases[] = {
      {"US Checking", 1, true},  {"us checking", 1, false}, {"US Checking ", 1, false},
      {"US Checking", 2, false}, {"all", 2, true},          {"All", 0, true},
      {"ALL", 77, true},         {"aLL", 3, true},          {"aLL", 1, false},
      {"Unfiled", 0, true},      {"Unfiled", 1, false},     {"???", 77, true},
      {"???", 0, false},
  };
  for (const FilterCase& c : cases) {
    RunOptions options;
    options.accountName = c.accountName;
    const Rendered r = render(memory::transaction(c.accountId), options);
    EXPECT_EQ(r.accepted, c.accepted) << c.accountName << " / " << c.accountId;
  }
}

// A record the filter turns away leaves every field empty except the account, which the filter
// needed.
TEST(RenderRowTest, RejectedRowHoldsOnlyTheAccount) {
  RunOptions options;
  options.accountName = "Euro Cash";
  TransactionRecord record = memory::transaction(1);
  record.categoryId = 20;
  setText(record.payee, "Someone");
  const Rendered r = render(record, options);
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.row.account, "US Checking");
  EXPECT_EQ(r.row.payee, "");
  EXPECT_EQ(r.row.date, "");
  EXPECT_EQ(r.row.category, "");
}

TEST(RenderRowTest, TextsFillingTheirWholeFieldAreKept) {
  TransactionRecord record = memory::transaction(1);
  // The payee field holds 100 bytes and the memo 305; without a NUL the whole field is the text.
  record.payee.fill('p');  // no NUL at all: the text ends with the field
  record.memo.fill('m');
  const Rendered r = render(record);
  EXPECT_EQ(r.row.payee, std::string(100, 'p'));
  EXPECT_EQ(r.row.memo, std::string(305, 'm'));
}

}  // namespace

// A renderer makes each account's, category's and currency's texts once and
// keeps them for the rows after: every row of a long run must come out as it
// would on its own, whatever came before it.
TEST(RenderRowTest, OneRendererForManyRowsRendersEachAsOnItsOwn) {
  // Each options set runs 40 records through one renderer, with account, transfer, currency and
  // category IDs cycling at different periods through known, zero and unknown values, so cached
  // texts are reused in many combinations; the Euro Cash filter turns most rows away.
  const ListDatabase list = sampleList();
  RunOptions utf8;
  utf8.utf8Output = true;
  RunOptions oneAccount;
  oneAccount.accountName = "Euro Cash";
  for (const RunOptions& options : {RunOptions(), utf8, oneAccount}) {
    RowRenderer renderer(list, options);
    TransactionRow row;
    for (uint32_t i = 0; i < 40; ++i) {
      TransactionRecord record = memory::transaction(i % 6, 10.0 * i + 0.25);
      record.transferAccountId = (i * 7) % 6;
      record.currencyId = i % 3 == 0 ? 10 : i % 3 == 1 ? 11 : 77;
      record.categoryId = i % 4 == 0 ? 0 : i % 4 == 1 ? 20 : 21;
      record.isDebit = static_cast<uint8_t>(i % 2);
      TransactionRow alone;
      const bool acceptedAlone = renderTransactionRow(list, options, record, alone);
      ASSERT_EQ(renderer.render(record, row), acceptedAlone) << i;
      // Rejected rows are compared only on the account, the one field they hold.
      if (!acceptedAlone) {
        EXPECT_EQ(row.account, alone.account) << i;
        continue;
      }
      // fieldsInOrder gives pointers to a row's fields, so the two rows are compared field by
      // field in one loop.
      const auto got = fieldsInOrder(row);
      const auto want = fieldsInOrder(alone);
      for (size_t field = 0; field < got.size(); ++field)
        EXPECT_EQ(*got[field], *want[field]) << "row " << i << ", field " << field;
    }
  }
}

namespace {

// The values handed over with the texts: references resolved to the
// records (or none), amounts as their texts show them, the record's ID.
TEST(RenderRowTest, ValuesResolveTheSameReferencesAsTheTexts) {
  // Every record carries hour 25, a cleared flag and an account amount of -10.125, so the values
  // must pass the record's own numbers through unchanged.
  const ListDatabase list = sampleList();
  const RunOptions options;
  RowRenderer renderer(list, options);
  const struct {
    uint32_t account;
    uint32_t transfer;
    uint32_t category;
    uint32_t currency;
    const char* accountName;   // null: no record
    const char* transferName;  // null: no record
    const char* categoryName;  // null: no record
    const char* currencyCode;
    const char* accountCurrency;
  } cases[] = {
      {1, 2, 20, 12, "US Checking", "Euro Cash", "Groceries", "JPY", "USD"},
      {0, 0, 0, 10, nullptr, nullptr, nullptr, "USD", "CHF"},     // home currency
      {77, 78, 79, 80, nullptr, nullptr, nullptr, "???", "CHF"},  // unknown IDs
      {4, 1, 20, 11, "Orphan", "US Checking", "Groceries", "EUR", "???"},
  };
  for (const auto& c : cases) {
    TransactionRecord record = memory::transaction(c.account, 1234.5);
    record.uniqueId = 0xFEDCBA;
    record.transferAccountId = c.transfer;
    record.categoryId = c.category;
    record.currencyId = c.currency;
    record.accountAmount = -10.125;
    record.hour = 25;
    record.isCleared = 1;
    TransactionRow row;
    TransactionValues values;
    ASSERT_TRUE(renderer.render(record, row, &values));
    // A null record pointer means the ID found no record, for ID 0 as well as for an unknown ID.
    auto name = [](const AccountRecord* a) { return a ? fieldText(a->name) : std::string(); };
    EXPECT_EQ(name(values.account), c.accountName ? c.accountName : "") << c.account;
    EXPECT_EQ(name(values.transferAccount), c.transferName ? c.transferName : "") << c.transfer;
    EXPECT_EQ(values.category ? fieldText(values.category->name) : std::string(),
              c.categoryName ? c.categoryName : "")
        << c.category;
    EXPECT_EQ(fieldText(values.currency->code), c.currencyCode);
    EXPECT_EQ(fieldText(values.accountCurrency->code), c.accountCurrency);
    EXPECT_EQ(row.currency, c.currencyCode);
    EXPECT_EQ(row.accountCurrency, c.accountCurrency);
    EXPECT_EQ(values.accountId, c.account);
    EXPECT_EQ(values.transactionId, 0xFEDCBAu);
    EXPECT_EQ(values.hour, 25);
    EXPECT_TRUE(values.isCleared);
    EXPECT_FALSE(values.isReconciled);
    // The amounts as the texts show them, in each currency's decimals.
    const bool yen = c.currency == 12;
    // Minor units follow the currency's decimals: 1234.5 is 1235 in yen and 123450 cents
    // otherwise; -10.125 is -10 in yen and -1013 cents, the half rounded away from zero.
    EXPECT_EQ(values.roundedAmount.minorUnits, yen ? 1235 : 123450) << row.amount;
    EXPECT_EQ(values.roundedAccountAmount.minorUnits,
              c.accountCurrency == std::string("JPY") ? -10 : -1013)
        << row.accountAmount;
    // The rate is the plain quotient of the two stored amounts, not of the rounded values.
    EXPECT_EQ(values.exchangeRate, -10.125 / 1234.5);
  }
}

}  // namespace
