/*
 * Checks the QIF writer functions one at a time against exact text: the lines writeQifEntry makes
 * for a TransactionRow, the limit isBookableAmount keeps, the account list and header blocks, how
 * line breaks and category names are rewritten, and transfer entries. Each entry test starts from
 * entryRow, changes a few fields and compares the whole text that entryText captures from a string
 * stream.
 */
#include "export/qif_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Only some of these fields show up in an entry: the expected texts hold date, accountAmount,
// payee, memo and category, while amount, time, account, currencies, rate, tax and transfer
// account never appear.
TransactionRow entryRow() {
  TransactionRow row;
  row.date = "01/15/2003";
  row.time = "10:30";
  row.account = "Checking";
  row.payee = "Shop";
  row.debitCredit = "Credit";
  row.amount = "99.99";
  row.currency = "EUR";
  row.exchangeRate = "0.125";
  row.accountAmount = "12.50";
  row.accountCurrency = "USD";
  row.category = "Food";
  row.transferAccount = "Savings";
  row.tax = "Tax";
  row.memo = "note";
  return row;
}

std::string entryText(const TransactionRow& row) {
  std::ostringstream out;
  writeQifEntry(out, row);
  return out.str();
}

TEST(QifWriterTest, EntryLines) {
  // The C line is * for cleared and X for reconciled, X winning when both are set; the N line
  // comes before P; only the exact text "Debit" negates, so "debit" keeps the sign; -1235 as a
  // debit becomes 1235 with no decimals added.
  const struct {
    const char* what;
    const char* debitCredit;
    const char* cleared;
    const char* reconciled;
    const char* checkNumber;
    const char* expected;
    // The amount goes into accountAmount, which is what the T line shows; it is 12.50 unless a
    // case gives its own.
    const char* amount = "12.50";
  } cases[] = {
      {"credit", "Credit", "", "", "", "D01/15/2003\nT12.50\nPShop\nMnote\nLFood\n^\n"},
      {"debit", "Debit", "", "", "", "D01/15/2003\nT-12.50\nPShop\nMnote\nLFood\n^\n"},
      {"cleared", "Credit", "Cleared", "", "", "D01/15/2003\nT12.50\nC*\nPShop\nMnote\nLFood\n^\n"},
      {"reconciled", "Credit", "", "Reconciled", "",
       "D01/15/2003\nT12.50\nCX\nPShop\nMnote\nLFood\n^\n"},
      {"both", "Debit", "Cleared", "Reconciled", "",
       "D01/15/2003\nT-12.50\nCX\nPShop\nMnote\nLFood\n^\n"},
      {"check number", "Credit", "", "", "1001",
       "D01/15/2003\nT12.50\nN1001\nPShop\nMnote\nLFood\n^\n"},
      {"debit in other words", "debit", "", "", "",
       "D01/15/2003\nT12.50\nPShop\nMnote\nLFood\n^\n"},
      // The T line is the signed amount: a debit negates what is stored.
      {"negative debit", "Debit", "", "", "", "D01/15/2003\nT5.00\nPShop\nMnote\nLFood\n^\n",
       "-5.00"},
      {"negative credit", "Credit", "", "", "", "D01/15/2003\nT-5.00\nPShop\nMnote\nLFood\n^\n",
       "-5.00"},
      {"zero debit", "Debit", "", "", "", "D01/15/2003\nT-0.00\nPShop\nMnote\nLFood\n^\n", "0.00"},
      {"negative debit without decimals", "Debit", "", "", "",
       "D01/15/2003\nT1235\nPShop\nMnote\nLFood\n^\n", "-1235"},
  };
  for (const auto& c : cases) {
    TransactionRow row = entryRow();
    row.debitCredit = c.debitCredit;
    row.cleared = c.cleared;
    row.reconciled = c.reconciled;
    row.checkNumber = c.checkNumber;
    row.accountAmount = c.amount;
    EXPECT_EQ(entryText(row), c.expected) << c.what;
  }
}

// The limit is fewer than 15 whole digits, judged on the text: 99999999999999.99 has 14 and
// passes, 100000000000000.00 has 15 and fails; a comma works as the decimal symbol too, and empty
// text, a lone minus, nan and the infinities fail.
TEST(QifWriterTest, BookableAmounts) {
  const struct {
    const char* amount;
    bool bookable;
  } cases[] = {
      {"0.00", true},
      {"-0.01", true},
      {"99999999999999.99", true},
      {"-99999999999999,99", true},
      {"99999999999999", true},
      {"100000000000000.00", false},
      {"-100000000000000", false},
      {"100000000000000000000.00", false},
      {"nan", false},
      {"inf", false},
      {"-inf", false},
      {"", false},
      {"-", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isBookableAmount(c.amount), c.bookable) << c.amount;
}

TEST(QifWriterTest, EmptyPayeeMemoAndCategoryKeepTheirLines) {
  TransactionRow row;
  row.date = "01/15/2003";
  row.accountAmount = "0.00";
  // A default row still gets its P, M and L lines, empty, and no C or N line.
  EXPECT_EQ(entryText(row), "D01/15/2003\nT0.00\nP\nM\nL\n^\n");
}

// Each \r and each \n becomes one space, so \r\n becomes two spaces; this holds in every entry
// field and in account names, where "Cash\r" becomes "Cash ".
TEST(QifWriterTest, LineBreaksInTextsBecomeSpaces) {
  TransactionRow row = entryRow();
  row.date = "01\n15";
  row.accountAmount = "1\r2";
  row.checkNumber = "\n";
  row.payee = "Shop\r\nLtd";
  row.memo = "a\rb";
  row.category = "x\n";
  EXPECT_EQ(entryText(row), "D01 15\nT1 2\nN \nPShop  Ltd\nMa b\nLx \n^\n");

  std::ostringstream out;
  writeQifAccountList(out, {"Two\nLines"});
  writeQifAccountHeader(out, "Cash\r");
  EXPECT_EQ(out.str(),
            "!Option:AutoSwitch\n!Account\nNTwo Lines\nTBank\n^\n!Clear:AutoSwitch\n"
            "!Option:AutoSwitch\n!Account\nNCash \nTBank\n^\n!Type:Bank\n");
}

TEST(QifWriterTest, AccountListDeclaresEveryName) {
  std::ostringstream out;
  writeQifAccountList(out, {"A", "B", "Unfiled Account"});
  // Each name is one N, TBank, ^ block between the AutoSwitch option and its clear, and the list
  // ends by setting the option again.
  EXPECT_EQ(out.str(),
            "!Option:AutoSwitch\n"
            "!Account\n"
            "NA\nTBank\n^\n"
            "NB\nTBank\n^\n"
            "NUnfiled Account\nTBank\n^\n"
            "!Clear:AutoSwitch\n"
            "!Option:AutoSwitch\n");
}

TEST(QifWriterTest, AccountListWithoutAccounts) {
  std::ostringstream out;
  writeQifAccountList(out, {});
  // With no names only the framing lines are written.
  EXPECT_EQ(out.str(), "!Option:AutoSwitch\n!Account\n!Clear:AutoSwitch\n!Option:AutoSwitch\n");
}

TEST(QifWriterTest, HeadersAndTypeLine) {
  std::ostringstream out;
  writeQifAccountHeader(out, "US Checking");
  writeQifTypeHeader(out);
  // writeQifTypeHeader writes only the type line, and the account header ends with one already, so
  // the type line appears twice here.
  EXPECT_EQ(out.str(), "!Account\nNUS Checking\nTBank\n^\n!Type:Bank\n!Type:Bank\n");
}

TEST(QifWriterTest, TextsOtherwiseGoOutByteForByte) {
  TransactionRow row = entryRow();
  row.payee = " \"Caf\xe9\", \t ";
  // Quotes, commas, tabs, spaces at either end and a byte above 127 all pass unchanged.
  EXPECT_NE(entryText(row).find("\nP \"Caf\xe9\", \t \n"), std::string::npos);
}

// Slashes become backslashes, a bar becomes !, square brackets become braces, and a colon stays;
// bytes above 127, as in UTF-8 sequences, are never changed, and an empty name stays empty.
TEST(QifWriterTest, NamesInTheCategoryLineReachTheReaderWhole) {
  const struct {
    const char* name;
    const char* safe;
  } cases[] = {
      {"Gas/Fuel", "Gas\\Fuel"},
      {"Auto/Gas/Fuel", "Auto\\Gas\\Fuel"},
      {"Rent|Deposit", "Rent!Deposit"},
      {"[Old] Food", "{Old} Food"},
      {"Food [old]", "Food {old}"},
      {"a]b", "a}b"},
      {"Auto:Fuel", "Auto:Fuel"},  // the subcategory separator stays
      {"Caf\xe9, \"Le Bon\" & 50%", "Caf\xe9, \"Le Bon\" & 50%"},
      {"Caf\xc3\xa9/Bar", "Caf\xc3\xa9\\Bar"},  // UTF-8 bytes are never ASCII
      {"", ""},
  };
  // Each name is checked through qifSafeName and again inside an entry's L line, so the entry
  // writer must apply the same rewriting.
  for (const auto& c : cases) {
    EXPECT_EQ(qifSafeName(c.name), c.safe) << c.name;
    TransactionRow row = entryRow();
    row.category = c.name;
    EXPECT_NE(entryText(row).find(std::string("\nL") + c.safe + "\n^\n"), std::string::npos)
        << c.name;
  }
}

// The third argument of writeQifEntry replaces the category with the other account in brackets,
// its name rewritten by the same rules, so [2] becomes {2} inside the brackets.
TEST(QifWriterTest, TransferNamesTheOtherAccountInBrackets) {
  TransactionRow row = entryRow();
  std::ostringstream out;
  writeQifEntry(out, row, "Savings");
  EXPECT_EQ(out.str(), "D01/15/2003\nT12.50\nPShop\nMnote\nL[Savings]\n^\n");
  out.str("");
  writeQifEntry(out, row, "Joint/Old [2]");
  EXPECT_NE(out.str().find("\nL[Joint\\Old {2}]\n"), std::string::npos);
}

}  // namespace
