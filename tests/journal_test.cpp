// The built program's journal (-j): the whole text for a backup with a
// transfer between two currencies, a half without its partner, names that
// clash with the journal's syntax and an amount no importer can book; the
// same journal read back by hledger and Ledger where they are installed;
// the journal's name and its place among the other outputs (refusals, all
// or nothing).
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "scratch_folder.h"

namespace {

enum : uint32_t {
  kUsd = 0x10,
  kJpy = 0x11,
  kCash = 0x20,
  kYen = 0x21,
  kFood = 0x30,
  kSalary = 0x31,
};

// Account and category names that clash with the journal's syntax.
const char kCashName[] = "Cash  box;(x) [y]=z@w";
const char kYenName[] = "9 Yen:Tokyo\tjar";
const char kFoodName[] = "Food: (out)";

fixture::Txn entry(int day, uint32_t account, uint32_t category, double amount, bool debit,
                   const std::string& payee) {
  fixture::Txn t;
  t.day = day;
  t.month = 3;
  t.year = 2024;
  t.accountId = account;
  t.categoryId = category;
  t.currencyId = account == kYen ? kJpy : kUsd;
  t.amount = amount;
  t.accountAmount = amount;
  t.debit = debit;
  t.payee = payee;
  return t;
}

void writeBackup(const ScratchFolder& folder, const std::vector<fixture::Txn>& txns) {
  fixture::PdbFile list = fixture::listFile();
  list.addRecord(fixture::currencyRecord(true, true, "USD"), kUsd);
  list.addRecord(fixture::currencyRecord(false, false, "JPY"), kJpy);
  list.addRecord(fixture::accountRecord(kUsd, kCashName), kCash);
  list.addRecord(fixture::accountRecord(kJpy, kYenName), kYen);
  list.addRecord(fixture::categoryRecord(kFoodName), kFood);
  list.addRecord(fixture::categoryRecord("Salary"), kSalary);
  ASSERT_TRUE(fixture::writeFile(folder / "QMXListDB.pdb", list.build()));
  fixture::PdbFile file = fixture::transactionFile();
  uint32_t id = 1;
  for (const fixture::Txn& t : txns)
    file.addRecord(fixture::transactionRecord(t), id++);
  ASSERT_TRUE(fixture::writeFile(folder / "QMXTransDB.pdb", file.build()));
}

// The ledger of the journal test, in stored order.
std::vector<fixture::Txn> ledger() {
  std::vector<fixture::Txn> txns;
  // Stored before an earlier day: the journal is in date order.
  txns.push_back(entry(20, kCash, kFood, 12.5, true, "; (x) *star"));
  txns.back().checkNumber = "10)1";
  txns.back().memo = "two\nlines";
  txns.back().cleared = true;
  // Dollars to yen: one transaction, the dollars priced in yen.
  fixture::Txn out = entry(5, kCash, 0, 80.4, true, "To Tokyo");
  out.transferAccountId = kYen;
  out.currencyId = kJpy;
  out.amount = 12000;
  out.reconciled = out.cleared = true;
  txns.push_back(out);
  txns.push_back(entry(1, kCash, kSalary, 1000, false, "Pay"));
  fixture::Txn in = entry(5, kYen, 0, 12000, false, "To Tokyo");
  in.transferAccountId = kCash;
  in.cleared = true;
  txns.push_back(in);
  // A half whose partner the backup lacks.
  fixture::Txn half = entry(7, kYen, kFood, 500, true, "Lone half");
  half.transferAccountId = kCash;
  txns.push_back(half);
  // An amount no importer can book.
  txns.push_back(entry(8, kCash, kFood, std::numeric_limits<double>::quiet_NaN(), true, "nan"));
  return txns;
}

const char kExpectedJournal[] =
    "; An hledger journal written by qmxexport: hledger -f FILE check -s\n"
    "\n"
    "commodity 1,000. JPY\n"
    "commodity 1,000.00 USD\n"
    "\n"
    "account assets:9 Yen\xEF\xBC\x9ATokyo jar\n"
    "account assets:Cash box;(x) [y]=z@w\n"
    "account expenses:Food\xEF\xBC\x9A (out)\n"
    "account income:Salary\n"
    "\n"
    "2024-03-01 Pay\n"
    "    assets:Cash box;(x) [y]=z@w  1000.00 USD\n"
    "    income:Salary  -1000.00 USD\n"
    "\n"
    "2024-03-05 To Tokyo\n"
    "    ; 12000 JPY at rate 0.0067\n"
    "    * assets:Cash box;(x) [y]=z@w  -80.40 USD @@ 12000 JPY\n"
    "    ! assets:9 Yen\xEF\xBC\x9ATokyo jar  12000 JPY\n"
    "\n"
    "2024-03-07 Lone half\n"
    "    ; transfer with Cash  box;(x) [y]=z@w, whose other half is not in this journal\n"
    "    assets:9 Yen\xEF\xBC\x9ATokyo jar  -500 JPY = 11500 JPY\n"
    "    expenses:Food\xEF\xBC\x9A (out)  500 JPY\n"
    "\n"
    "2024-03-20 ! (10\xEF\xBC\x89"
    "1) \xEF\xBC\x9B (x) *star\n"
    "    ; two lines\n"
    "    assets:Cash box;(x) [y]=z@w  -12.50 USD = 907.10 USD\n"
    "    expenses:Food\xEF\xBC\x9A (out)  12.50 USD\n"
    "\n";

// A reader of journals where it is installed: its path, or empty.
std::string installed(const std::string& program) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
    if (fileExists(folder + program))
      return folder + program;
  }
  return std::string();
}

TEST(Journal, WholeTextAndItsReaders) {
  ScratchFolder folder;
  writeBackup(folder, ledger());
  const ProgramResult result = runProgramIn(folder.path(), QMX_BINARY, {"-j", "books"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Warning: 1 transaction left out of the journal: its amount is not a number, or too "
            "large for an importer (15 or more whole digits)\n");
  EXPECT_EQ(filesIn(folder.path()),
            (std::set<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb", "books.journal"}));
  EXPECT_EQ(readFileBytes(folder / "books.journal"), kExpectedJournal);

  // The names read back as written, by both programs.
  const std::string accounts =
      "assets:9 Yen\xEF\xBC\x9ATokyo jar\nassets:Cash box;(x) [y]=z@w\n"
      "expenses:Food\xEF\xBC\x9A (out)\nincome:Salary\n";
  const std::string hledger = installed("hledger");
  if (!hledger.empty()) {
    const ProgramResult check =
        runToolIn(folder.path(), hledger, {"-f", "books.journal", "check", "-s"});
    EXPECT_EQ(check.exitStatus, 0) << check.err;
    const ProgramResult listed =
        runToolIn(folder.path(), hledger, {"-f", "books.journal", "accounts"});
    EXPECT_EQ(listed.out, accounts);
  }
  const std::string ledgerProgram = installed("ledger");
  if (!ledgerProgram.empty()) {
    const ProgramResult listed =
        runToolIn(folder.path(), ledgerProgram, {"-f", "books.journal", "accounts"});
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, accounts);
  }
}

// The journal's name, and its refusals alongside the other outputs: nothing
// is written when one output cannot be.
TEST(Journal, NamesAndRefusals) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::set<std::string> written;
  } cases[] = {
      {{"-j", "books"}, 0, "", {"books.journal"}},
      {{"-j", "books.ledger", "-o", "rows"}, 0, "", {"books.ledger", "rows.csv"}},
      {{"-j", ".hidden"}, 0, "", {".hidden"}},
      {{"-j", "same.csv", "-o", "same.csv"},
       1,
       "Refusing to write same.csv: the CSV and journal outputs are the same file\n",
       {}},
      {{"-q", "same.qif", "-j", "same.qif"},
       1,
       "Refusing to write same.qif: the QIF and journal outputs are the same file\n",
       {}},
      {{"-j", "QMXTransDB.pdb"},
       1,
       "Refusing to write QMXTransDB.pdb: it is the backup database QMXTransDB.pdb\n",
       {}},
      {{"-o", "rows.csv", "-j", "missing/books"},
       1,
       "Unable to write output file: missing/books.journal (No such file or directory)\n"
       "Not written either, so that both outputs stay as they were: rows.csv\n",
       {}},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    writeBackup(folder, {entry(1, kCash, kSalary, 1000, false, "Pay")});
    const ProgramResult result = runProgramIn(folder.path(), QMX_BINARY, c.arguments);
    const std::string label = c.arguments[1];
    EXPECT_EQ(result.exitStatus, c.status) << label;
    EXPECT_EQ(result.err, c.err) << label;
    EXPECT_EQ(result.out, "") << label;
    std::set<std::string> expected = c.written;
    expected.insert({"QMXListDB.pdb", "QMXTransDB.pdb"});
    EXPECT_EQ(filesIn(folder.path()), expected) << label;
  }
}

}  // namespace
