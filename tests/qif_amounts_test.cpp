// The built program's QIF amounts: the T line is the signed amount (a debit
// negates what is stored), an entry whose amount an importer cannot book
// (not a number, or 10^14 and more) is left out of the QIF with one warning
// while the CSV keeps it, and under -t a pair with an unnamed account keeps
// both categories.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

// Builds a January 2004 transaction in US dollars filed under food, with the same value as amount
// and account amount, so its T line depends only on `amount` and `debit`.
fixture::Txn entry(int day, uint32_t account, double amount, bool debit, const std::string& payee) {
  fixture::Txn t;
  t.day = day;
  t.month = 1;
  t.year = 2004;
  t.accountId = account;
  t.currencyId = sample::kUsd;
  t.categoryId = sample::kFood;
  t.amount = amount;
  t.accountAmount = amount;
  t.debit = debit;
  t.payee = payee;
  return t;
}

// Each test gets its own scratch folder for the backup and the exports; writeBackup replaces both
// database files, so the cases of one test can run one after another in it.
class QifAmounts : public testing::Test {
 protected:
  void writeBackup(const std::vector<fixture::Txn>& txns,
                   const sample::ListNames& names = sample::ListNames()) {
    ASSERT_TRUE(fixture::writeFile(folder_ / "QMXListDB.pdb", sample::listFile(names).build()));
    fixture::PdbFile file = fixture::transactionFile();
    // Record IDs are numbered from 1 in the order the transactions are given.
    uint32_t id = 1;
    for (const fixture::Txn& t : txns)
      file.addRecord(fixture::transactionRecord(t), id++);
    ASSERT_TRUE(fixture::writeFile(folder_ / "QMXTransDB.pdb", file.build()));
  }
  ProgramResult run(const std::vector<std::string>& arguments) {
    return runProgramIn(folder_.path(), QMX_BINARY, arguments);
  }
  std::string file(const std::string& name) { return readFileBytes(folder_ / name); }

  ScratchFolder folder_;
};

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST_F(QifAmounts, TLinesAndWhatIsLeftOut) {
  // In the second case five of the eight entries are left out: the three that are not numbers,
  // plus 1e14 and 1e20; both entries at 99999999999999.5 have 14 whole digits and stay.
  const std::string allLeftOut =
      "Warning: 5 transactions left out of the QIF file: their amount is not a number, or too "
      "large for an importer (15 or more whole digits); the CSV has them as stored\n";
  // In "signs" a debit negates the stored amount: -5 debit gives T5.00, 5 debit gives T-5.00, and
  // 0 debit gives T-0.00.
  const struct {
    const char* what;
    std::vector<fixture::Txn> txns;
    std::vector<std::string> arguments;
    std::vector<std::string> tLines;  // the QIF's T lines, in order
    std::string err;
    std::set<std::string> outputs;
  } cases[] = {
      {"signs",
       {entry(1, sample::kChecking, -5, true, "negative debit"),
        entry(2, sample::kChecking, -5, false, "negative credit"),
        entry(3, sample::kChecking, 5, true, "debit"), entry(4, sample::kChecking, 5, false, ""),
        entry(5, sample::kChecking, 0, true, "zero debit")},
       {"-o", "out.csv", "-q", "out.qif"},
       {"T5.00", "T-5.00", "T-5.00", "T5.00", "T-0.00"},
       "",
       {"out.csv", "out.qif"}},
      {"not numbers and too large",
       {entry(1, sample::kChecking, kNan, true, "nan"),
        entry(2, sample::kChecking, kInf, false, "inf"),
        entry(3, sample::kSavings, -kInf, true, "-inf"),
        entry(4, sample::kChecking, 99999999999999.5, false, "largest"),
        entry(5, sample::kChecking, -99999999999999.5, true, "largest debit"),
        entry(6, sample::kChecking, 1e14, false, "too large"),
        entry(7, sample::kChecking, 1e20, true, "far too large"),
        entry(8, sample::kSavings, 1, false, "after them")},
       {"-o", "out.csv", "-q", "out.qif"},
       {"T99999999999999.50", "T99999999999999.50", "T1.00"},
       allLeftOut,
       {"out.csv", "out.qif"}},
      {"QIF alone",
       {entry(1, sample::kChecking, kNan, false, "nan")},
       {"-q", "out.qif"},
       {},
       "Warning: 1 transaction left out of the QIF file: its amount is not a number, or too large "
       "for an importer (15 or more whole digits)\n",
       {"out.qif"}},
      {"CSV alone says nothing",
       {entry(1, sample::kChecking, kNan, false, "nan")},
       {"-o", "out.csv"},
       {},
       "",
       {"out.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's exports are removed first, so the file-list check sees only what this
    // run made.
    for (const char* name : {"out.csv", "out.qif"})
      std::filesystem::remove(folder_ / name);
    writeBackup(c.txns);
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    std::set<std::string> expectedFiles = c.outputs;
    // Besides the exports, the folder may hold only the two database files, so no temporary file
    // may be left behind.
    expectedFiles.insert({"QMXListDB.pdb", "QMXTransDB.pdb"});
    EXPECT_EQ(filesIn(folder_.path()), expectedFiles);
    if (c.outputs.count("out.qif") != 0) {
      std::vector<std::string> tLines;
      const std::string qif = file("out.qif");
      // Collects each line that starts with T after a line break; TBank lines belong to account
      // declarations, not entries, and are skipped.
      for (size_t at = qif.find("\nT"); at != std::string::npos; at = qif.find("\nT", at + 1)) {
        // For a last line without a line break, find returns npos and substr then runs to the end
        // of the text.
        const std::string line = qif.substr(at + 1, qif.find('\n', at + 1) - at - 1);
        if (line != "TBank")
          tLines.push_back(line);
      }
      EXPECT_EQ(tLines, c.tLines) << qif;
    }
    if (c.outputs.count("out.csv") != 0) {
      // The CSV has every transaction, its amounts as stored.
      const std::string csv = file("out.csv");
      size_t lines = 0;
      for (char ch : csv)
        lines += ch == '\n' ? 1 : 0;
      // One line break per transaction is expected, so even an entry left out of the QIF has its
      // line in the CSV.
      EXPECT_EQ(lines, c.txns.size()) << csv;
    }
  }
  // The CSV keeps the stored amounts of the left-out entries.
  writeBackup(cases[1].txns);
  ASSERT_EQ(run({"-o", "out.csv"}).exitStatus, 0);
  const std::string csv = file("out.csv");
  for (const char* amount : {"\"Debit\",\"nan\"", "\"Credit\",\"inf\"", "\"Debit\",\"-inf\"",
                             "\"100000000000000.00\"", "\"100000000000000000000.00\""}) {
    EXPECT_NE(csv.find(amount), std::string::npos) << amount << "\n" << csv;
  }
}

// Without a name an account cannot be named in brackets, so neither half of
// a pair with it is written as a transfer; a pair of named accounts is.
TEST_F(QifAmounts, TransferWithAnUnnamedAccountKeepsBothCategories) {
  // The two halves of a transfer between checking and savings, each pointing at the other's
  // account.
  fixture::Txn out = entry(1, sample::kChecking, 10, true, "to savings");
  out.transferAccountId = sample::kSavings;
  fixture::Txn in = entry(1, sample::kSavings, 10, false, "from checking");
  in.transferAccountId = sample::kChecking;
  // With an empty checking name both halves keep their Food category; with a name, each half's L
  // line names the other account in brackets.
  const struct {
    const char* checkingName;
    const char* checkingLine;
    const char* savingsLine;
  } cases[] = {
      {"", "LFood", "LFood"},
      {"US Checking", "L[Savings]", "L[US Checking]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checkingName);
    sample::ListNames names;
    names.checking = c.checkingName;
    writeBackup({out, in}, names);
    const ProgramResult r = run({"-t", "-q", "out.qif"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string qif = file("out.qif");
    // The searched text ties the L line to its entry: the payee, an empty memo line, then the
    // category line and the record end.
    EXPECT_NE(qif.find(std::string("Pto savings\nM\n") + c.checkingLine + "\n^\n"),
              std::string::npos)
        << qif;
    EXPECT_NE(qif.find(std::string("Pfrom checking\nM\n") + c.savingsLine + "\n^\n"),
              std::string::npos)
        << qif;
    EXPECT_EQ(filesIn(folder_.path()),
              (std::set<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb", "out.qif"}));
  }
}

}  // namespace
