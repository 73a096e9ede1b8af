// The switches that help the outputs into finance programs and spreadsheets,
// run through the built program: -t (transfers named in the QIF), -d iso,
// -header, and the QIF-safe names of L lines. Checks exit status, both
// output streams and every file written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

using fixture::Txn;

// Every entry is a 2004 USD entry at 09:05 with payee Shop and the Food category. The account
// amount equals the amount, so no conversion shows in the outputs.
Txn entry(int month, int day, uint32_t account, double amount, bool debit) {
  Txn t;
  t.month = month;
  t.day = day;
  t.year = 2004;
  t.hour = 9;
  t.minute = 5;
  t.accountId = account;
  t.currencyId = sample::kUsd;
  t.categoryId = sample::kFood;
  t.amount = amount;
  t.accountAmount = amount;
  t.debit = debit;
  t.payee = "Shop";
  return t;
}

// A pair of transfer halves: checking pays 40.00 to savings.
std::vector<Txn> standardEntries() {
  Txn pay = entry(3, 2, sample::kChecking, 40, true);
  pay.transferAccountId = sample::kSavings;
  Txn receive = entry(3, 2, sample::kSavings, 40, false);
  receive.transferAccountId = sample::kChecking;
  // The January entry is stored first, and the QIF expectations below list each account's entries
  // in this stored order.
  return {entry(1, 15, sample::kChecking, 12.5, true), pay, receive};
}

// Each test gets its own scratch folder, and every run of the program happens inside it.
class ImportSwitches : public testing::Test {
 protected:
  // Ids are given from 1 in vector order. The list file comes from sample::listFile, so the
  // account and category names can be changed through names.
  void writeBackup(const std::vector<Txn>& txns,
                   const sample::ListNames& names = sample::ListNames()) {
    fixture::PdbFile transactions = fixture::transactionFile();
    uint32_t id = 1;
    for (const Txn& t : txns)
      transactions.addRecord(fixture::transactionRecord(t), id++);
    ASSERT_TRUE(fixture::writeFile(folder_ + "/QMXListDB.pdb", sample::listFile(names).build()));
    ASSERT_TRUE(fixture::writeFile(folder_ + "/QMXTransDB.pdb", transactions.build()));
  }
  ProgramResult run(const std::vector<std::string>& arguments) {
    return runProgramIn(folder_, QMX_BINARY, arguments);
  }
  // Reads the whole output as raw bytes, so line ends and 8-bit texts are compared exactly.
  std::string file(const std::string& name) { return readFileBytes(folder_ + "/" + name); }
  // The names in the folder, backups included.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder_))
      names.push_back(item.path().filename().string());
    // Sorted, so that the comparison with a fixed list does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchFolder scratch_;
  // Initialised from scratch_, which works only because scratch_ is declared first and so is
  // constructed first.
  std::string folder_ = scratch_.path();
};

// Seventeen quoted column names, ending in a line break.
const char kHeader[] =
    "\"Date\",\"Time\",\"Account\",\"Payee\",\"Debit/Credit\",\"Amount\",\"Currency\","
    "\"Exchange rate\",\"Account amount\",\"Account currency\",\"Check number\",\"Category\","
    "\"Transfer account\",\"Tax\",\"Cleared\",\"Reconciled\",\"Memo\"\n";

// -s and -y are set to show that neither changes an ISO date. -a limits the QIF to US Checking, so
// it has no account list and holds that account's two entries.
TEST_F(ImportSwitches, IsoDatesInBothOutputsWhateverSeparatorAndYear) {
  writeBackup(standardEntries());
  ProgramResult r =
      run({"-d", "iso", "-s", ".", "-y", "2", "-a", "US Checking", "-o", "a.csv", "-q", "a.qif"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The first 22 bytes cover the quoted date, the quoted time and the opening quote of the account
  // field.
  EXPECT_EQ(file("a.csv").substr(0, 22), "\"2004-01-15\",\"09:05\",\"");
  EXPECT_NE(file("a.csv").find("\n\"2004-03-02\",\""), std::string::npos);
  // Debits are written as negative amounts. Without -t, the transfer half keeps its Food category.
  EXPECT_EQ(file("a.qif"),
            "!Type:Bank\n"
            "D2004-01-15\nT-12.50\nPShop\nM\nLFood\n^\n"
            "D2004-03-02\nT-40.00\nPShop\nM\nLFood\n^\n");
}

// Each case counts the CSV lines on standard output, one per transaction, with no header. The ISO
// reading accepts any single character between the fields. For example, -from 2004-01-16 with -to
// 2004-03-01 lies between the two dates and leaves 0 lines.
TEST_F(ImportSwitches, IsoDatesForFromAndTo) {
  writeBackup(standardEntries());
  const struct {
    std::vector<std::string> arguments;
    size_t lines;
  } cases[] = {
      {{"-d", "iso", "-from", "2004-03-02"}, 2},
      {{"-from", "2004/03/02", "-d", "iso"}, 2},  // -d counts wherever it stands
      {{"-d", "iso", "-to", "2004.01.15"}, 1},
      {{"-d", "iso", "-from", "2004x01y16", "-to", "2004 03 01"}, 0},
      {{"-d", "iso", "-d", "day", "-from", "02/03/2004"}, 2},  // the later -d wins
      {{"-d", "Iso", "-from", "03/02/2004"}, 2},               // unknown: month first
  };
  for (const auto& c : cases) {
    ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitStatus, 0) << c.arguments[1];
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.lines)
        << c.arguments[1] << " " << c.arguments[3];
  }
}

TEST_F(ImportSwitches, UnreadableIsoDateNamesTheNotationAndWritesNothing) {
  writeBackup(standardEntries());
  // Rejected texts: a month-first date, a one-digit month, month 13 and a day before 1904-01-01.
  for (const char* text : {"01/15/2004", "2004-1-15", "2004-13-01", "1903-12-31"}) {
    ProgramResult r = run({"-d", "iso", "-from", text, "-o", "x.csv", "-q", "x.qif"});
    EXPECT_EQ(r.exitStatus, 1) << text;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("Invalid date: ") + text + " (expected YYYY-MM-DD)\n");
    // Neither output file exists after a refusal, so a bad date writes nothing at all.
    EXPECT_EQ(files(), (std::vector<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb"}));
  }
}

TEST_F(ImportSwitches, HeaderLineBeginsTheCsvFileAndStandardOutput) {
  writeBackup(standardEntries());
  ProgramResult plain = run({});
  ASSERT_EQ(plain.exitStatus, 0);

  ProgramResult r = run({"-header"});
  EXPECT_EQ(r.exitStatus, 0);
  // The header is prepended and nothing else changes.
  EXPECT_EQ(r.out, kHeader + plain.out);
  EXPECT_EQ(r.err, "");

  r = run({"-header", "-u", "-o", "h.csv", "-q", "h.qif"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(file("h.csv"), kHeader + plain.out);
  // The QIF gets no header line.
  EXPECT_EQ(file("h.qif").find("Date"), std::string::npos);

  // An export of nothing is the header alone; a QIF-only run has no CSV.
  r = run({"-header", "-a", "Nobody"});
  EXPECT_EQ(r.out, kHeader);
  r = run({"-header", "-q", "only.qif"});
  EXPECT_EQ(r.out, "");
  // An rfind starting at position 0 that returns 0 means the file begins with the account list.
  EXPECT_EQ(file("only.qif").rfind("!Option:AutoSwitch\n", 0), 0u);
}

TEST_F(ImportSwitches, TransfersNameTheOtherAccountInTheQifOnly) {
  writeBackup(standardEntries());
  ProgramResult plain = run({"-o", "plain.csv", "-q", "plain.qif"});
  ProgramResult r = run({"-t", "-o", "t.csv", "-q", "t.qif"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // -t leaves the CSV byte for byte as it is without the switch.
  EXPECT_EQ(file("t.csv"), file("plain.csv"));
  // The account list also names Unfiled Account. Each account then gets its own block, and each
  // transfer half names the other account in brackets instead of a category.
  EXPECT_EQ(file("t.qif"),
            "!Option:AutoSwitch\n!Account\n"
            "NUS Checking\nTBank\n^\nNSavings\nTBank\n^\nNUnfiled Account\nTBank\n^\n"
            "!Clear:AutoSwitch\n!Option:AutoSwitch\n"
            "!Account\nNUS Checking\nTBank\n^\n!Type:Bank\n"
            "D01/15/2004\nT-12.50\nPShop\nM\nLFood\n^\n"
            "D03/02/2004\nT-40.00\nPShop\nM\nL[Savings]\n^\n"
            "!Account\nNSavings\nTBank\n^\n!Type:Bank\n"
            "D03/02/2004\nT40.00\nPShop\nM\nL[US Checking]\n^\n");
  // Without -t the two halves keep their category.
  EXPECT_EQ(file("plain.qif").find("L["), std::string::npos);

  // A one-account file names the other account too.
  r = run({"-t", "-a", "Savings", "-q", "one.qif"});
  EXPECT_EQ(r.exitStatus, 0);
  // Limited by -a, the file has no account list or block header, yet the L line still names the
  // other account.
  EXPECT_EQ(file("one.qif"), "!Type:Bank\nD03/02/2004\nT40.00\nPShop\nM\nL[US Checking]\n^\n");
}

// Compared against the expected files of the example backup, with only the two category lines of
// the transfer pair rewritten.
TEST_F(ImportSwitches, ExampleBackupUnderTransfersChangesOnlyThePairsCategoryLines) {
  const std::string examples = QMX_EXAMPLES_DIR;
  ProgramResult r = run({"-t", "-l", examples, "-o", "example.csv", "-q", "example.qif"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(file("example.csv"), readFileBytes(examples + "/expected/example.csv"));
  std::string expected = readFileBytes(examples + "/expected/example.qif");
  const std::string pair = "PVisa payment\nMJanuary statement\nLUnfiled\n";
  const size_t first = expected.find(pair);
  ASSERT_NE(first, std::string::npos);
  // The pair ends in "Unfiled\n", 8 bytes, so pair.size() - 8 points at the U. The 7 bytes of
  // Unfiled are replaced by the bracketed name. That replacement is why the next find reaches the
  // second occurrence.
  expected.replace(first + pair.size() - 8, 7, "[Visa Card]");
  const size_t second = expected.find(pair);
  ASSERT_NE(second, std::string::npos);
  expected.replace(second + pair.size() - 8, 7, "[US Checking]");
  EXPECT_EQ(file("example.qif"), expected);
}

TEST_F(ImportSwitches, QifCategoryAndBracketedNamesReachImportersWhole) {
  sample::ListNames names;
  names.category = "Gas/Fuel [Car|Van]";
  names.checking = "Joint/Main";
  writeBackup(standardEntries(), names);
  ProgramResult r = run({"-o", "n.csv", "-q", "n.qif"});
  EXPECT_EQ(r.exitStatus, 0);
  // The CSV keeps the texts; the QIF's L lines carry them mapped, and the
  // account names stay as they are without -t.
  EXPECT_NE(file("n.csv").find("\"Gas/Fuel [Car|Van]\""), std::string::npos);
  // In L lines, / becomes \, [ and ] become { and }, and | becomes !. For example, "Gas/Fuel
  // [Car|Van]" becomes "Gas\Fuel {Car!Van}".
  EXPECT_NE(file("n.qif").find("\nLGas\\Fuel {Car!Van}\n"), std::string::npos);
  EXPECT_EQ(file("n.qif").find("Gas/Fuel"), std::string::npos);
  EXPECT_NE(file("n.qif").find("\nNJoint/Main\n"), std::string::npos);

  // Under -t the account names are written as the brackets name them.
  r = run({"-t", "-q", "t.qif"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(file("t.qif").find("Joint/Main"), std::string::npos);
  EXPECT_NE(file("t.qif").find("!Account\nNJoint\\Main\nTBank\n^\n!Type:Bank\n"),
            std::string::npos);
  EXPECT_NE(file("t.qif").find("\nL[Joint\\Main]\n"), std::string::npos);
}

TEST_F(ImportSwitches, HelpListsTheNewSwitches) {
  ProgramResult r = run({"--help"});
  // --help exits with status 1 and prints to standard output.
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.out.find("Use -u to write texts as UTF-8 (default is the handheld's own characters)\n"
                       "Use -t to write transfers in the QIF file as transfers between two "
                       "accounts\n"
                       "Use -d iso for YYYY-MM-DD dates (also for -from and -to)\n"
                       "Use -header to begin the CSV with a line of column names\n"),
            std::string::npos);
}

}  // namespace
