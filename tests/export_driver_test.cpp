/*
 * Tests the export that turns a list database of accounts, currencies and categories plus a
 * transaction database into CSV lines and a QIF file. The first group calls writeExport with
 * string streams through exportToMemory, then reads the QIF back with headerAccounts and countOf.
 * It checks account headers, the no-account text, day-range and status filters, transfer category
 * lines, and amounts that are left out of the QIF. The ExportFilesTest fixture then goes through
 * makeOutputPlan and exportTransactions in a scratch folder. There it checks completed file names,
 * console output and flushing, replaced files, and all-or-nothing handling of outputs that cannot
 * be opened or written.
 */
#include "export/export_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "memory_databases.h"
#include "render/dates.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Accounts A (1), B (2) and one with an empty name (3), all in USD.
ListDatabase sampleList(const std::string& noAccountName = "Unfiled") {
  // The tests rely on account 3's empty name and on ids 0 and 99 being absent from this list; the
  // no-account text is passed to the builder unchanged.
  return memory::ListBuilder(noAccountName)
      .currency(10, "USD", true, true)
      .account(1, "A", 10)
      .account(2, "B", 10)
      .account(3, "", 10)
      .build();
}

// The expected outputs show these records dated January of 2003 at 10:30, so only the day varies;
// the int8_t cast limits callers to days that fit in -128..127.
TransactionRecord onDay(uint32_t accountId, int day, double amount) {
  TransactionRecord record = memory::transaction(accountId, amount);
  record.day = static_cast<int8_t>(day);
  return record;
}

// The complete text one export wrote to each stream, compared byte for byte by the tests.
struct Output {
  std::string csv;
  std::string qif;
};

// Both outputs come from a single writeExport call, so the CSV and QIF seen together always
// describe the same run.
Output exportToMemory(const ListDatabase& list, const TransactionDatabase& transactions,
                      const RunOptions& options = RunOptions()) {
  std::ostringstream csv;
  std::ostringstream qif;
  writeExport(list, transactions, options, &csv, &qif);
  return {csv.str(), qif.str()};
}

// Only the regular transaction list is filled; kind0Entries and kind1Entries stay empty.
TransactionDatabase withTransactions(std::initializer_list<TransactionRecord> records) {
  TransactionDatabase database;
  database.transactions = records;
  return database;
}

// The accounts in the QIF file's account headers, in order.
std::vector<std::string> headerAccounts(const std::string& qif) {
  // Only the one "!Account\nN" marker that opens the account list and the per-entry headers match.
  // The name is the rest of the marker's line. Example: in "!Account\nNA\nTBank\n^\nNB..." the
  // first "^\n" is followed by "NB", so A is a declaration and skipped; in
  // "!Account\nNA\nTBank\n^\n!Type:Bank" A is kept.
  std::vector<std::string> accounts;
  const std::string marker = "!Account\nN";
  // Restarting one byte after each match finds every marker, including one that begins right after
  // the previous.
  for (size_t at = qif.find(marker); at != std::string::npos; at = qif.find(marker, at + 1)) {
    const size_t start = at + marker.size();
    const std::string rest = qif.substr(start, qif.find('\n', start) - start);
    // Headers end in "!Type:Bank"; the account list's declarations do not.
    if (qif.compare(qif.find("^\n", start) + 2, 10, "!Type:Bank") == 0)
      accounts.push_back(rest);
  }
  return accounts;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Matches may overlap because the search restarts at at + 1: countOf("aaa", "aa") is 2. The
  // tests mostly count "\n" to get CSV lines.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A header is written each time the account changes from the previous exported entry, not once per
// account, so A, A, B, A gives A, B, A. Before the entries, the expected text declares every
// account between the AutoSwitch options, including the empty name and "Unfiled Account".
TEST(WriteExportTest, AllAccountsFileHasAHeaderForEachRunOfOneAccount) {
  const ListDatabase list = sampleList();
  const Output out = exportToMemory(
      list, withTransactions({onDay(1, 1, 1), onDay(1, 2, 2), onDay(2, 3, 3), onDay(1, 4, 4)}));
  EXPECT_EQ(headerAccounts(out.qif), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(out.qif,
            "!Option:AutoSwitch\n!Account\n"
            "NA\nTBank\n^\nNB\nTBank\n^\nN\nTBank\n^\nNUnfiled Account\nTBank\n^\n"
            "!Clear:AutoSwitch\n!Option:AutoSwitch\n"
            "!Account\nNA\nTBank\n^\n!Type:Bank\n"
            "D01/01/2003\nT1.00\nP\nM\nLUnfiled\n^\n"
            "D01/02/2003\nT2.00\nP\nM\nLUnfiled\n^\n"
            "!Account\nNB\nTBank\n^\n!Type:Bank\n"
            "D01/03/2003\nT3.00\nP\nM\nLUnfiled\n^\n"
            "!Account\nNA\nTBank\n^\n!Type:Bank\n"
            "D01/04/2003\nT4.00\nP\nM\nLUnfiled\n^\n");
  // One CSV line per exported transaction and no header line by default: four transactions give
  // four newlines.
  EXPECT_EQ(countOf(out.csv, "\n"), 4u);
  // The expected first line has 17 quoted fields; the positive amount is written as "Credit", and
  // the no-account text also fills the two later "Unfiled" fields.
  EXPECT_EQ(out.csv.substr(0, out.csv.find('\n') + 1),
            "\"01/01/2003\",\"10:30\",\"A\",\"\",\"Credit\",\"1.00\",\"???\",\"1\",\"1.00\","
            "\"USD\",\"\",\"Unfiled\",\"Unfiled\",\"\",\"\",\"\",\"\"\n");
}

// Account 3 has the name ""; with sampleList("") the no-account text for id 0 is "" too. In both
// cases the first run still needs its own header, and the expected list starts with "".
TEST(WriteExportTest, FirstEntryGetsAHeaderAlsoForAnEmptyAccountText) {
  // An account named "", and transactions without an account when the
  // no-account text itself is empty.
  for (const uint32_t accountId : {3u, 0u}) {
    const Output out = exportToMemory(
        sampleList(""),
        withTransactions({onDay(accountId, 1, 1), onDay(accountId, 2, 2), onDay(1, 3, 3)}));
    EXPECT_EQ(headerAccounts(out.qif), (std::vector<std::string>{"", "A"})) << accountId;
  }
}

TEST(WriteExportTest, TransactionsWithoutAccountAreFiledUnderTheUnfiledAccount) {
  const ListDatabase list = sampleList();
  const Output out = exportToMemory(list, withTransactions({onDay(0, 1, 1), onDay(1, 2, 2)}));
  // In the CSV, transactions with account 0 carry the no-account text as it is.
  EXPECT_EQ(out.csv.substr(0, 36), "\"01/01/2003\",\"10:30\",\"Unfiled\",\"\",\"C");
  // In the QIF headers the same text "Unfiled" is written as "Unfiled Account".
  EXPECT_EQ(headerAccounts(out.qif), (std::vector<std::string>{"Unfiled Account", "A"}));
}

TEST(WriteExportTest, OtherNoAccountTextsAreUsedUnchanged) {
  // Only "Unfiled" gets " Account" appended. Another text appears unchanged both as a header and
  // as the last name in the declared account list, right before !Clear:AutoSwitch.
  const Output out = exportToMemory(sampleList("Ohne Konto"), withTransactions({onDay(0, 1, 1)}));
  EXPECT_EQ(headerAccounts(out.qif), (std::vector<std::string>{"Ohne Konto"}));
  EXPECT_NE(out.qif.find("NOhne Konto\nTBank\n^\n!Clear:AutoSwitch\n"), std::string::npos);
}

TEST(WriteExportTest, AccountNamedLikeTheNoAccountTextJoinsTheUnfiledAccount) {
  // Account 7 is really named "Unfiled". Its entries and those with no account share the header
  // "Unfiled Account", so ids 7 then 0 form one run.
  const ListDatabase list = memory::ListBuilder("Unfiled").account(7, "Unfiled", 0).build();
  const Output out = exportToMemory(list, withTransactions({onDay(7, 1, 1), onDay(0, 2, 2)}));
  EXPECT_EQ(headerAccounts(out.qif), (std::vector<std::string>{"Unfiled Account"}));
}

TEST(WriteExportTest, MissingAccountGetsAHeaderOfItsOwn) {
  const Output out = exportToMemory(sampleList(), withTransactions({onDay(99, 1, 1)}));
  EXPECT_EQ(headerAccounts(out.qif), (std::vector<std::string>{"???"}));
}

// With accountName set, only that account's entries are written. The QIF then holds a single
// "!Type:Bank" line and no account list or headers.
TEST(WriteExportTest, OneAccountFileHasOnlyTheTypeHeader) {
  RunOptions options;
  options.accountName = "B";
  const Output out = exportToMemory(
      sampleList(), withTransactions({onDay(1, 1, 1), onDay(2, 2, 2), onDay(2, 3, 3)}), options);
  EXPECT_EQ(out.qif,
            "!Type:Bank\n"
            "D01/02/2003\nT2.00\nP\nM\nLUnfiled\n^\n"
            "D01/03/2003\nT3.00\nP\nM\nLUnfiled\n^\n");
  EXPECT_EQ(countOf(out.csv, "\"B\""), 2u);
  EXPECT_EQ(countOf(out.csv, "\n"), 2u);
}

TEST(WriteExportTest, UnknownAccountNameExportsNothing) {
  RunOptions options;
  // No account in sampleList has this name, so the CSV is empty and the QIF holds only the type
  // line.
  options.accountName = "aLL";
  const Output out = exportToMemory(sampleList(), withTransactions({onDay(1, 1, 1)}), options);
  EXPECT_EQ(out.csv, "");
  EXPECT_EQ(out.qif, "!Type:Bank\n");
}

// One row of the filter table; fromDay and toDay are day numbers as dayNumber produces them, and
// amounts lists the QIF "T" lines expected, each followed by a space.
struct FilterCase {
  const char* what;
  uint32_t fromDay;
  uint32_t toDay;
  bool clearedOnly;
  bool reconciledOnly;
  const char* amounts;  // of the exported transactions, in order
};

// Days 1..4 of January 2003: the first cleared, the second reconciled, the
// third both, the fourth neither.
TEST(WriteExportTest, DateRangeAndStatusFilters) {
  TransactionRecord first = onDay(1, 1, 1);
  TransactionRecord second = onDay(1, 2, 2);
  TransactionRecord third = onDay(1, 3, 3);
  TransactionRecord fourth = onDay(1, 4, 4);
  // Only the flags are changed; each record keeps the day onDay gave it.
  first.isCleared = 1;
  second.isReconciled = 1;
  third.isCleared = 1;
  third.isReconciled = 1;
  const TransactionDatabase database = withTransactions({first, second, third, fourth});
  // The day number of January 2 2003, the day of the second transaction, so day2 + 1 is the third.
  const uint32_t day2 = dayNumber(1, 2, 2003);
  // Both bounds are inclusive; from above to and a toDay of 0 give nothing; clearedOnly and
  // reconciledOnly together require both flags, and they combine with the day range.
  const FilterCase cases[] = {
      {"everything", 0, 0xFFFFFFFFu, false, false, "T1.00 T2.00 T3.00 T4.00 "},
      {"one day", day2, day2, false, false, "T2.00 "},
      {"bounds inclusive", day2, day2 + 1, false, false, "T2.00 T3.00 "},
      {"from above to", day2 + 1, day2, false, false, ""},
      {"to of 0", 0, 0, false, false, ""},
      {"cleared only", 0, 0xFFFFFFFFu, true, false, "T1.00 T3.00 "},
      {"reconciled only", 0, 0xFFFFFFFFu, false, true, "T2.00 T3.00 "},
      {"both", 0, 0xFFFFFFFFu, true, true, "T3.00 "},
      {"both and range", day2, day2 + 2, true, true, "T3.00 "},
  };
  for (const FilterCase& c : cases) {
    RunOptions options;
    options.fromDay = c.fromDay;
    options.toDay = c.toDay;
    options.clearedOnly = c.clearedOnly;
    options.reconciledOnly = c.reconciledOnly;
    const Output out = exportToMemory(sampleList(), database, options);
    std::string amounts;
    std::istringstream lines(out.qif);
    for (std::string line; std::getline(lines, line);) {
      // QIF amount lines start with "T"; "TBank" is the account-type line of a header or
      // declaration, not an amount.
      if (line[0] == 'T' && line != "TBank")
        amounts += line + " ";
    }
    EXPECT_EQ(amounts, c.amounts) << c.what;
    // Each exported transaction gives exactly one CSV line, so the CSV newline count must equal
    // the number of amounts collected.
    EXPECT_EQ(countOf(out.csv, "\n"), countOf(amounts, " ")) << c.what;
  }
}

TEST(WriteExportTest, InvalidDatesAreNeverExported) {
  TransactionRecord badMonth = onDay(1, 1, 1);
  // Each record is made invalid in one way: month 13, the year 1903, or day 0 in January 1904.
  badMonth.month = 13;
  TransactionRecord early = onDay(1, 1, 2);
  early.year = 1903;
  TransactionRecord zeroDay = onDay(1, 0, 3);
  zeroDay.month = 1;
  zeroDay.year = 1904;
  const Output out = exportToMemory(sampleList(), withTransactions({badMonth, early, zeroDay}));
  // An empty CSV shows all three records were dropped.
  EXPECT_EQ(out.csv, "");
}

TEST(WriteExportTest, OnlyRegularTransactionsAreExported) {
  TransactionDatabase database;
  // Entries in kind0Entries and kind1Entries are not exported; only the regular transaction with
  // 3.00 gives a line.
  database.kind0Entries.push_back(onDay(1, 1, 1));
  database.kind1Entries.push_back(onDay(1, 1, 2));
  database.transactions.push_back(onDay(1, 1, 3));
  const Output out = exportToMemory(sampleList(), database);
  EXPECT_EQ(countOf(out.csv, "\n"), 1u);
  EXPECT_NE(out.csv.find("\"3.00\""), std::string::npos);
}

TEST(WriteExportTest, SkippedTransactionsLeaveTheAccountRunAlone) {
  RunOptions options;
  // The B entry is not cleared, so it is filtered out. Runs are decided among exported entries
  // only, so A's two entries share one header.
  options.clearedOnly = true;
  TransactionRecord a1 = onDay(1, 1, 1);
  TransactionRecord a2 = onDay(1, 3, 3);
  a1.isCleared = 1;
  a2.isCleared = 1;
  const Output out =
      exportToMemory(sampleList(), withTransactions({a1, onDay(2, 2, 2), a2}), options);
  EXPECT_EQ(headerAccounts(out.qif), (std::vector<std::string>{"A"}));
}

TEST(WriteExportTest, NullStreamsGetNothing) {
  std::ostringstream csv;
  // A null stream pointer skips that output, while the other output is still written in full.
  writeExport(sampleList(), withTransactions({onDay(1, 1, 1)}), RunOptions(), &csv, nullptr);
  EXPECT_EQ(countOf(csv.str(), "\n"), 1u);
  std::ostringstream qif;
  writeExport(sampleList(), withTransactions({onDay(1, 1, 1)}), RunOptions(), nullptr, &qif);
  EXPECT_EQ(countOf(qif.str(), "D01/01/2003\n"), 1u);
}

TEST(WriteExportTest, HeaderLineOnlyBeforeTheCsvLines) {
  RunOptions options;
  // csvHeader adds one line starting with "Date" before the CSV lines. The rest of the CSV and the
  // whole QIF match an export without it.
  options.csvHeader = true;
  const TransactionDatabase one = withTransactions({onDay(1, 1, 1)});
  const Output with = exportToMemory(sampleList(), one, options);
  const Output without = exportToMemory(sampleList(), one);
  EXPECT_EQ(with.csv.substr(0, 9), "\"Date\",\"T");
  EXPECT_EQ(with.csv.substr(with.csv.find('\n') + 1), without.csv);
  EXPECT_EQ(with.qif, without.qif);
  // Also when nothing is exported; never into the QIF.
  std::ostringstream qif;
  // With the CSV stream null and nothing to export, the header line reaches no output, and the QIF
  // stays free of it.
  writeExport(sampleList(), withTransactions({}), options, nullptr, &qif);
  EXPECT_EQ(qif.str().find("Date"), std::string::npos);
  // With no transactions, the CSV holds just the header line: one newline.
  EXPECT_EQ(countOf(exportToMemory(sampleList(), withTransactions({}), options).csv, "\n"), 1u);
}

// The L line of a transaction between two accounts under -t: the other
// account in brackets only when both halves of the pair can name each other
// and carry the same amount.
TEST(WriteExportTest, TransfersNameTheOtherAccountWhenAnImporterCanPairThem) {
  // The list adds a currency with different flags (JPY), names containing "/" and "[ ]", a second
  // account named "A", an account named like the no-account text, and a category with "/".
  const ListDatabase list = memory::ListBuilder("Unfiled")
                                .currency(10, "USD", true, true)
                                .currency(11, "JPY", false)
                                .account(1, "A", 10)
                                .account(2, "B", 10)
                                .account(3, "", 10)
                                .account(4, "Yen", 11)
                                .account(5, "Joint/Old [2]", 10)
                                .account(6, "A", 10)
                                .account(7, "Unfiled", 10)
                                .category(20, "Gas/Fuel")
                                .build();
  // Expected L lines: names in brackets have "/" written as "\" and "[ ]" as "{ }". The
  // no-account-named account appears as "Unfiled Account". Otherwise the category line is used,
  // also with "/" written as "\".
  const struct {
    uint32_t account;
    uint32_t transferAccount;
    const char* categoryLine;
  } cases[] = {
      {1, 2, "L[B]"},
      {2, 1, "L[A]"},
      {5, 1, "L[A]"},
      {1, 5, "L[Joint\\Old {2}]"},
      {1, 7, "L[Unfiled Account]"},
      {1, 0, "LGas\\Fuel"},   // no second account
      {1, 99, "LGas\\Fuel"},  // not in the list
      {0, 1, "LGas\\Fuel"},   // this half has no account: the other names none back
      {99, 1, "LGas\\Fuel"},  // nor when this half's account is not in the list
      {1, 4, "LGas\\Fuel"},   // yen: the halves' amounts differ
      {1, 1, "LGas\\Fuel"},   // the account itself
      {1, 6, "LGas\\Fuel"},   // another account of the same name
      {1, 3, "LGas\\Fuel"},   // an empty name cannot be named
      {3, 1, "LGas\\Fuel"},   // nor can this half's, so it names none either
  };
  RunOptions transfers;
  transfers.qifTransfers = true;
  for (const auto& c : cases) {
    // Each case exports a single 5.00 record with category 20, so the fallback L line is always
    // the category.
    TransactionRecord record = onDay(c.account, 1, 5);
    record.transferAccountId = c.transferAccount;
    record.categoryId = 20;
    const Output with = exportToMemory(list, withTransactions({record}), transfers);
    const Output without = exportToMemory(list, withTransactions({record}));
    // The L line must be followed directly by the end-of-entry "^".
    EXPECT_NE(with.qif.find(std::string("\n") + c.categoryLine + "\n^\n"), std::string::npos)
        << c.account << " to " << c.transferAccount << ":\n"
        << with.qif;
    EXPECT_NE(without.qif.find("\nLGas\\Fuel\n^\n"), std::string::npos);
    // The transfer option changes only the QIF; the CSV is identical.
    EXPECT_EQ(with.csv, without.csv);
  }
}

// An entry whose amount an importer cannot book is left out of the QIF
// (counted), and the entries after it still land under their own account.
TEST(WriteExportTest, UnbookableAmountsAreLeftOutOfTheQifOnly) {
  // B's two entries are NaN and 1e14, both left out of the QIF. A's entries on days 1 and 4 stay
  // one run under a single A header.
  const TransactionDatabase transactions =
      withTransactions({onDay(1, 1, 5), onDay(2, 2, std::numeric_limits<double>::quiet_NaN()),
                        onDay(2, 3, 1e14), onDay(1, 4, 6)});
  std::ostringstream csv;
  std::ostringstream qif;
  const ExportCounts counts = writeExport(sampleList(), transactions, RunOptions(), &csv, &qif);
  // The two dropped entries are counted.
  EXPECT_EQ(counts.unbookableQifEntries, 2u);
  EXPECT_EQ(headerAccounts(qif.str()), (std::vector<std::string>{"A"}));
  // The day-4 entry follows the previous entry's "^" directly, with no header between.
  EXPECT_NE(qif.str().find("^\nD01/04/2003\nT6.00\n"), std::string::npos) << qif.str();
  EXPECT_NE(csv.str().find("\"nan\""), std::string::npos);
  // The CSV still carries both amounts, written as "nan" and with two decimals.
  EXPECT_NE(csv.str().find("\"100000000000000.00\""), std::string::npos);
  // Nothing is counted when no QIF is written; csv is reused here and just receives more lines.
  EXPECT_EQ(
      writeExport(sampleList(), transactions, RunOptions(), &csv, nullptr).unbookableQifEntries,
      0u);
}

TEST(WriteExportTest, UnderTransfersAccountNamesAreWrittenAsTheBracketsNameThem) {
  const ListDatabase list = memory::ListBuilder("Unfiled")
                                .currency(10, "USD", true, true)
                                .account(1, "A", 10)
                                .account(5, "Joint/Old", 10)
                                .build();
  TransactionRecord toJoint = onDay(1, 1, 5);
  toJoint.transferAccountId = 5;
  TransactionRecord fromA = onDay(5, 1, 5);
  fromA.transferAccountId = 1;
  RunOptions transfers;
  transfers.qifTransfers = true;
  const Output with = exportToMemory(list, withTransactions({toJoint, fromA}), transfers);
  // Under the transfer option, header names use the same bracket form as L lines: "Joint/Old"
  // becomes "Joint\Old".
  EXPECT_EQ(headerAccounts(with.qif), (std::vector<std::string>{"A", "Joint\\Old"}));
  // The declared account list uses that form too.
  EXPECT_NE(with.qif.find("!Account\nNA\nTBank\n^\nNJoint\\Old\nTBank\n^\n"), std::string::npos);
  EXPECT_NE(with.qif.find("\nL[Joint\\Old]\n"), std::string::npos);
  // Without -t the account names stay as they are.
  const Output without = exportToMemory(list, withTransactions({toJoint, fromA}));
  EXPECT_EQ(headerAccounts(without.qif), (std::vector<std::string>{"A", "Joint/Old"}));

  // A one-account file names the other account too.
  transfers.accountName = "A";
  // Only A's entry is written, and its L line names the other account in bracket form.
  EXPECT_EQ(exportToMemory(list, withTransactions({toJoint, fromA}), transfers).qif,
            "!Type:Bank\nD01/01/2003\nT5.00\nP\nM\nL[Joint\\Old]\n^\n");
}

// A folder of its own for the files of each test.
class ExportFilesTest : public testing::Test {
 protected:
  // Paths inside this test's own scratch folder, so tests cannot see each other's files.
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // Reads the whole file in binary so bytes compare exactly; a file that cannot be opened reads as
  // "".
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Exports through the plan of these choices; each requested name is
  // replaced by its completed form, as the plan holds it.
  ExportOutcome run(bool writeCsv, std::string& csvName, bool writeQif, std::string& qifName,
                    std::ostream& console) {
    // Only requested names are replaced, so an unrequested name stays as the test passed it. The
    // export always uses default RunOptions.
    const OutputPlan plan = makeOutputPlan(writeCsv, csvName, writeQif, qifName);
    if (writeCsv)
      csvName = plan.csvFileName;
    if (writeQif)
      qifName = plan.qifFileName;
    return exportTransactions(list_, transactions_, RunOptions(), plan, console);
  }
  // The failed outputs as "csv NAME" and "qif NAME".
  static std::vector<std::string> failed(const ExportOutcome& outcome) {
    std::vector<std::string> names;
    // Keeps the order of outcome.failedOutputs, so tests also check which output is reported
    // first.
    for (const FailedOutput& output : outcome.failedOutputs) {
      const char* kind = output.kind == OutputKind::kCsvFile ? "csv " : "qif ";
      names.push_back(kind + output.name);
    }
    return names;
  }

  // Members are built in declaration order, so scratch_ exists before folder_ reads its path.
  ScratchFolder scratch_;
  fs::path folder_ = scratch_.path();
  ListDatabase list_ = sampleList();
  // Two transactions on A and B: two CSV lines and two headers.
  TransactionDatabase transactions_ = withTransactions({onDay(1, 1, 1), onDay(2, 2, 2)});
};

TEST_F(ExportFilesTest, WritesBothFilesWithCompletedNamesAndNothingToTheConsole) {
  std::string csvName = path("out");
  std::string qifName = path("out");
  std::ostringstream console;
  // "out" is completed to out.csv and out.qif, and each file must hold exactly what writeExport
  // gives for the same data.
  const ExportOutcome outcome = run(true, csvName, true, qifName, console);
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(csvName, path("out.csv"));
  EXPECT_EQ(qifName, path("out.qif"));
  EXPECT_EQ(console.str(), "");
  std::ostringstream csv;
  std::ostringstream qif;
  writeExport(list_, transactions_, RunOptions(), &csv, &qif);
  EXPECT_EQ(contents(csvName), csv.str());
  EXPECT_EQ(contents(qifName), qif.str());
}

TEST_F(ExportFilesTest, ConsoleGetsTheCsvLinesOnlyWhenNoFileIsRequested) {
  std::string csvName;
  std::string qifName = path("only");
  std::ostringstream console;
  // With no file requested, the CSV lines go to the console: two lines for the fixture's two
  // transactions.
  EXPECT_TRUE(run(false, csvName, false, qifName, console).complete());
  EXPECT_EQ(countOf(console.str(), "\n"), 2u);
  EXPECT_EQ(qifName, path("only"));  // not requested, not completed
  EXPECT_FALSE(fs::exists(path("only.qif")));

  std::ostringstream quiet;
  // Requesting only the QIF file keeps the CSV lines off the console and leaves csvName empty.
  EXPECT_TRUE(run(false, csvName, true, qifName, quiet).complete());
  EXPECT_EQ(quiet.str(), "");
  EXPECT_TRUE(fs::exists(path("only.qif")));
  EXPECT_EQ(csvName, "");
}

// Where the stream stood at each flush.
struct FlushRecorder : std::stringbuf {
  std::vector<size_t> flushedAt;
  // ostream::flush calls sync, so each entry records how many bytes had been written by that
  // flush.
  int sync() override {
    flushedAt.push_back(str().size());
    return std::stringbuf::sync();
  }
};

// A reader of standard output gets each CSV line as soon as it is complete;
// a stream that nobody reads before the end, like a temporary file, gets the
// same bytes without a flush per line.
TEST_F(ExportFilesTest, ConsoleIsFlushedAtTheEndOfEveryLineAndFilesAreNot) {
  // Three transactions make three CSV lines.
  transactions_ = withTransactions({onDay(1, 1, 1), onDay(2, 2, 2), onDay(1, 3, 3)});
  FlushRecorder console;
  std::ostream consoleStream(&console);
  std::string csvName;
  std::string qifName;
  ASSERT_TRUE(run(false, csvName, false, qifName, consoleStream).complete());
  const std::string lines = console.str();
  std::vector<size_t> lineEnds;
  for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1))
    lineEnds.push_back(at + 1);
  EXPECT_EQ(lineEnds.size(), 3u);
  // Equal vectors mean exactly one flush per line, each right after its "\n", and none elsewhere.
  EXPECT_EQ(console.flushedAt, lineEnds);

  FlushRecorder file;
  std::ostream fileStream(&file);
  // With the extra false argument, writeExport gives the same bytes with no flush at all.
  writeExport(list_, transactions_, RunOptions(), &fileStream, nullptr, false);
  EXPECT_EQ(file.str(), lines);
  EXPECT_TRUE(file.flushedAt.empty());
}

TEST_F(ExportFilesTest, ExistingFileIsReplacedAndEmptyExportLeavesEmptyFiles) {
  std::string csvName = path("old.csv");
  std::string qifName = path("old.qif");
  // The old text is longer than the new contents, so a leftover tail would show.
  std::ofstream(csvName) << "previous contents that are longer than nothing\n";
  transactions_.transactions.clear();
  std::ostringstream console;
  EXPECT_TRUE(run(true, csvName, true, qifName, console).complete());
  EXPECT_EQ(contents(csvName), "");
  // Even with no transactions, the QIF starts with the AutoSwitch option.
  EXPECT_EQ(contents(qifName).substr(0, 19), "!Option:AutoSwitch\n");
}

// All or nothing: when one output cannot be written, the other is not
// written either, and neither name changes.
TEST_F(ExportFilesTest, UnwritableNamesAreReportedAndLeaveNoFile) {
  // A folder named like a CSV file cannot be opened as one; "missing/out" has a parent folder that
  // does not exist.
  fs::create_directory(path("folder.csv"));
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"a folder", path("folder.csv")},
      {"a missing folder", path("missing/out")},
  };
  for (const auto& c : cases) {
    std::string csvName = c.name;
    std::string qifName = path("fine");
    std::ostringstream console;
    const ExportOutcome outcome = run(true, csvName, true, qifName, console);
    // The reported name is the completed name that run wrote back into csvName.
    EXPECT_EQ(failed(outcome), std::vector<std::string>{"csv " + csvName}) << c.what;
    // The QIF name that was not written is listed as unchanged.
    EXPECT_EQ(outcome.unchangedOutputs, std::vector<std::string>{qifName}) << c.what;
    EXPECT_EQ(console.str(), "") << c.what << ": the lines are not redirected";
    EXPECT_FALSE(fs::exists(path("fine.qif"))) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(path("folder.csv"))) << "the folder is left alone";
  EXPECT_FALSE(fs::exists(path("missing")));

  // Now the QIF fails; the CSV file must not appear either.
  std::string csvName = path("fine");
  std::string qifName = path("missing/out");
  std::ostringstream console;
  const ExportOutcome outcome = run(true, csvName, true, qifName, console);
  EXPECT_EQ(failed(outcome), std::vector<std::string>{"qif " + path("missing/out.qif")});
  EXPECT_FALSE(fs::exists(path("fine.csv")));
  // Only folder.csv remains in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
      << "only folder.csv: no temporary file is left";
}

// An output that can be opened but not written: a link to the device that is
// always full. Both failures are reported; the device is not the export's to
// remove, so the names stay.
TEST_F(ExportFilesTest, OutputThatCannotBeWrittenIsReported) {
  // Writing to /dev/full fails because the device reports no space left, though it opens fine.
  if (!fs::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", path("full.csv"));
  fs::create_symlink("/dev/full", path("full.qif"));
  std::string csvName = path("full.csv");
  std::string qifName = path("full.qif");
  std::ostringstream console;
  const ExportOutcome outcome = run(true, csvName, true, qifName, console);
  EXPECT_EQ(failed(outcome), (std::vector<std::string>{"csv " + csvName, "qif " + qifName}));
  EXPECT_TRUE(fs::exists("/dev/full"));
  // The link is left in place, as the names stay.
  EXPECT_TRUE(fs::is_symlink(csvName));
}

// Standard output also carries the run's messages, so its failure is the
// run's to report (the end-to-end tests write it to /dev/full); the export
// reports files only.
TEST_F(ExportFilesTest, FailedConsoleIsLeftToTheRun) {
  std::string csvName;
  std::string qifName;
  std::ostringstream console;
  // With badbit set, every write to the console fails; the run must still count as complete.
  console.setstate(std::ios::badbit);
  EXPECT_TRUE(run(false, csvName, false, qifName, console).complete());

  // Not used, not checked.
  std::string qifFile = path("out.qif");
  EXPECT_TRUE(run(false, csvName, true, qifFile, console).complete());
}

}  // namespace
