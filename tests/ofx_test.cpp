// The built program's OFX and QFX files (-f), on backups written byte by
// byte: one statement per account in its currency, FITIDs and account IDs
// that survive a re-run and an added transaction, the texts as an SGML
// value carries them, the file's name, and the file written all or nothing
// with the other outputs.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

fixture::Txn entry(int day, uint32_t account, uint32_t currency, double amount, bool debit,
                   const std::string& payee) {
  fixture::Txn t;
  t.day = day;
  t.month = 3;
  t.year = 2004;
  t.accountId = account;
  t.currencyId = currency;
  t.categoryId = sample::kFood;
  t.amount = amount;
  t.accountAmount = amount;
  t.debit = debit;
  t.payee = payee;
  return t;
}

// The values of one element in each <STMTTRN> of the file, in order.
std::vector<std::string> values(const std::string& ofx, const std::string& tag) {
  std::vector<std::string> found;
  const std::string open = "<" + tag + ">";
  for (size_t at = ofx.find(open); at != std::string::npos; at = ofx.find(open, at + 1)) {
    const size_t start = at + open.size();
    found.push_back(ofx.substr(start, ofx.find('\n', start) - start));
  }
  return found;
}

// Each transaction block, keyed by its FITID.
std::map<std::string, std::string> blocksByFitid(const std::string& ofx) {
  std::map<std::string, std::string> blocks;
  for (size_t at = ofx.find("<STMTTRN>"); at != std::string::npos;
       at = ofx.find("<STMTTRN>", at + 1)) {
    const std::string block = ofx.substr(at, ofx.find("</STMTTRN>", at) - at);
    const std::vector<std::string> fitid = values(block, "FITID");
    EXPECT_EQ(fitid.size(), 1u);
    EXPECT_TRUE(blocks.emplace(fitid.at(0), block).second) << "FITID repeated: " << fitid.at(0);
  }
  return blocks;
}

class Ofx : public testing::Test {
 protected:
  // The transactions under the unique IDs given (1, 2, ... by default).
  void writeBackup(const std::vector<fixture::Txn>& txns, std::vector<uint32_t> ids = {},
                   const std::string& folder = std::string()) {
    const std::string where = folder.empty() ? folder_.path() : folder;
    ASSERT_TRUE(fixture::writeFile(where + "/QMXListDB.pdb", sample::listFile().build()));
    fixture::PdbFile file = fixture::transactionFile();
    for (size_t i = 0; i < txns.size(); ++i)
      file.addRecord(fixture::transactionRecord(txns[i]),
                     i < ids.size() ? ids[i] : static_cast<uint32_t>(i + 1));
    ASSERT_TRUE(fixture::writeFile(where + "/QMXTransDB.pdb", file.build()));
  }
  ProgramResult run(const std::vector<std::string>& arguments) {
    return runProgramIn(folder_.path(), QMX_BINARY, arguments);
  }
  std::string file(const std::string& name) { return readFileBytes(folder_ / name); }

  ScratchFolder folder_;
};

TEST_F(Ofx, OneStatementPerAccountInItsCurrency) {
  fixture::Txn yen = entry(4, sample::kSavings, sample::kJpy, 1500.4, true, "Sushi");
  yen.accountAmount = 14.5;  // the savings account is kept in dollars
  fixture::Txn check = entry(2, sample::kChecking, sample::kUsd, 1150, true, "Landlord");
  check.checkNumber = "1001";
  fixture::Txn deposit = entry(3, sample::kChecking, sample::kUsd, 3200, false, "Employer");
  deposit.checkNumber = "DEP-7";
  writeBackup({entry(9, sample::kChecking, sample::kUsd, 12.345, true, "Grocer"), yen, check,
               deposit, entry(5, 0, sample::kUsd, 2, false, "No account"),
               entry(1, sample::kChecking, sample::kUsd, -5, true, "Refund")});
  const ProgramResult r = run({"-f", "out"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(filesIn(folder_.path()),
            (std::set<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb", "out.ofx"}));
  const std::string ofx = file("out.ofx");
  // Accounts in the order they first appear; the one without an account
  // has a statement of its own, in the home currency.
  EXPECT_EQ(values(ofx, "ACCTID"),
            (std::vector<std::string>{"QMX00000020", "QMX00000021", "QMX00000000"}));
  EXPECT_EQ(values(ofx, "CURDEF"), (std::vector<std::string>{"USD", "USD", "USD"}));
  EXPECT_EQ(values(ofx, "ACCTTYPE"), (std::vector<std::string>(3, "CHECKING")));
  EXPECT_EQ(values(ofx, "TRNAMT"),
            (std::vector<std::string>{"-12.35", "-1150.00", "3200.00", "5.00", "-14.50", "2.00"}));
  // The type agrees with the sign; a check number makes money out a check.
  EXPECT_EQ(values(ofx, "TRNTYPE"),
            (std::vector<std::string>{"DEBIT", "CHECK", "CREDIT", "CREDIT", "DEBIT", "CREDIT"}));
  EXPECT_EQ(values(ofx, "DTPOSTED"),
            (std::vector<std::string>{"20040309", "20040302", "20040303", "20040301", "20040304",
                                      "20040305"}));
  EXPECT_EQ(values(ofx, "FITID"), (std::vector<std::string>{"1", "3", "4", "6", "2", "5"}));
  EXPECT_EQ(values(ofx, "DTSTART"), (std::vector<std::string>{"20040301", "20040304", "20040305"}));
  EXPECT_EQ(values(ofx, "DTEND"), (std::vector<std::string>{"20040309", "20040304", "20040305"}));
  EXPECT_EQ(values(ofx, "DTASOF"), values(ofx, "DTEND"));
  EXPECT_EQ(values(ofx, "BALAMT"), (std::vector<std::string>{"2042.65", "-14.50", "2.00"}));
  // The yen the savings transaction was made in, in its memo.
  EXPECT_EQ(values(ofx, "MEMO"), (std::vector<std::string>{"-1500 JPY at 0.00966409"}));
  EXPECT_NE(ofx.find("ENCODING:USASCII\nCHARSET:1252\n"), std::string::npos);
  EXPECT_EQ(ofx.find("INTU.BID"), std::string::npos);
}

TEST_F(Ofx, FitidsAndAccountIdsSurviveAReRunAndAnAddedTransaction) {
  std::vector<fixture::Txn> txns;
  for (int day = 1; day <= 6; ++day) {
    // Two equal purchases on one day, which an ID from date and amount
    // would take for one.
    txns.push_back(entry(day / 2 + 1, day % 2 ? sample::kChecking : sample::kSavings, sample::kUsd,
                         10, true, "Same"));
  }
  const std::vector<uint32_t> ids = {0x500001, 0x500002, 0x500003, 0x500004, 0x500005, 0x500006};
  writeBackup(txns, ids);
  ASSERT_EQ(run({"-f", "first.ofx"}).exitStatus, 0);
  ASSERT_EQ(run({"-f", "again.ofx"}).exitStatus, 0);
  EXPECT_EQ(file("first.ofx"), file("again.ofx"));
  // One transaction added first in the record list, under a new ID, with an
  // earlier date: every other keeps its FITID and its whole entry.
  std::vector<fixture::Txn> more = txns;
  more.insert(more.begin(), entry(1, sample::kChecking, sample::kUsd, 10, true, "Same"));
  std::vector<uint32_t> moreIds = ids;
  moreIds.insert(moreIds.begin(), 0x500007);
  writeBackup(more, moreIds);
  ASSERT_EQ(run({"-f", "added.ofx"}).exitStatus, 0);
  const std::map<std::string, std::string> before = blocksByFitid(file("first.ofx"));
  const std::map<std::string, std::string> after = blocksByFitid(file("added.ofx"));
  EXPECT_EQ(before.size(), 6u);
  EXPECT_EQ(after.size(), 7u);
  for (const auto& [fitid, block] : before) {
    ASSERT_EQ(after.count(fitid), 1u) << fitid;
    EXPECT_EQ(after.at(fitid), block) << fitid;
  }
  EXPECT_EQ(values(file("added.ofx"), "ACCTID"), values(file("first.ofx"), "ACCTID"));
}

TEST_F(Ofx, RepeatedRecordIdsStillGiveUniqueFitids) {
  // A damaged backup may list one unique ID twice; each repeat gets its
  // number of uses, in stored order, the same on every run.
  writeBackup({entry(1, sample::kChecking, sample::kUsd, 1, false, "a"),
               entry(2, sample::kChecking, sample::kUsd, 2, false, "b"),
               entry(3, sample::kSavings, sample::kUsd, 3, false, "c"),
               entry(4, sample::kChecking, sample::kUsd, 4, false, "d")},
              {7, 7, 7, 7});
  ASSERT_EQ(run({"-f", "x.ofx"}).exitStatus, 0);
  EXPECT_EQ(values(file("x.ofx"), "FITID"), (std::vector<std::string>{"7", "7-2", "7-4", "7-3"}));
}

TEST_F(Ofx, TextsAsAnSgmlValueCarriesThem) {
  const std::string longPayee = "Caf\xE9 & <Bar> \"Les Fr\xE8res\" of the old harbour, Marseille";
  fixture::Txn t = entry(1, sample::kChecking, sample::kUsd, 7.5, true, longPayee);
  t.memo = "line one\nline\ttwo\x01";
  t.checkNumber = "123456789012345";
  writeBackup({t});
  struct Case {
    std::vector<std::string> switches;
    const char* header;
    const char* name;
    const char* memo;
  };
  const Case cases[] = {
      {{},
       "ENCODING:USASCII\nCHARSET:1252\n",
       "Caf\xE9 &amp; &lt;Bar&gt; \"Les Fr\xE8res\" of the",
       "Caf\xE9 &amp; &lt;Bar&gt; \"Les Fr\xE8res\" of the old harbour, Marseille; No. "
       "123456789012345; line one line two "},
      // In UTF-8 the 32 characters are more bytes, cut after a whole one.
      {{"-u"},
       "ENCODING:UTF-8\nCHARSET:NONE\n",
       "Caf\xC3\xA9 &amp; &lt;Bar&gt; \"Les Fr\xC3\xA8res\" of the",
       "Caf\xC3\xA9 &amp; &lt;Bar&gt; \"Les Fr\xC3\xA8res\" of the old harbour, Marseille; No. "
       "123456789012345; line one line two "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.switches;
    arguments.insert(arguments.end(), {"-f", "t.qfx"});
    ASSERT_EQ(run(arguments).exitStatus, 0);
    const std::string ofx = file("t.qfx");
    EXPECT_NE(ofx.find(c.header), std::string::npos);
    EXPECT_EQ(values(ofx, "NAME"), std::vector<std::string>{c.name});
    EXPECT_EQ(values(ofx, "MEMO"), std::vector<std::string>{c.memo});
    EXPECT_EQ(values(ofx, "CHECKNUM"), std::vector<std::string>{"123456789012"});
    // A QFX file names its institution for Quicken.
    EXPECT_NE(ofx.find("<FI>\n<ORG>"), std::string::npos);
    EXPECT_NE(ofx.find("<INTU.BID>"), std::string::npos);
  }
}

TEST_F(Ofx, NamesAndTheQuickenFlavour) {
  writeBackup({entry(1, sample::kChecking, sample::kUsd, 1, false, "x")});
  const struct {
    const char* typed;
    const char* written;
    bool qfx;
  } names[] = {
      {"plain", "plain.ofx", false}, {"a.ofx", "a.ofx", false}, {"b.QFX", "b.QFX", true},
      {"c.qfx", "c.qfx", true},      {"d.txt", "d.txt", false}, {"e.qfx.ofx", "e.qfx.ofx", false},
  };
  for (const auto& n : names) {
    const ProgramResult r = run({"-f", n.typed});
    ASSERT_EQ(r.exitStatus, 0) << n.typed << r.err;
    ASSERT_TRUE(fileExists(folder_ / n.written)) << n.typed;
    EXPECT_EQ(file(n.written).find("<INTU.BID>") != std::string::npos, n.qfx) << n.typed;
  }
}

TEST_F(Ofx, WhatIsLeftOutIsSaidAndCurrenciesWithoutAnIsoCode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  fixture::Txn badDay = entry(1, sample::kChecking, sample::kUsd, 3, false, "day 45");
  badDay.day = 45;
  writeBackup({entry(1, sample::kChecking, sample::kUsd, nan, false, "nan"),
               entry(2, sample::kChecking, sample::kUsd, 1e15, false, "huge"), badDay,
               entry(3, sample::kChecking, sample::kUsd, 4, false, "kept")});
  const ProgramResult r = run({"-o", "x.csv", "-q", "x.qif", "-f", "x.ofx"});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(
      r.err,
      "Warning: 2 transactions left out of the QIF file and the OFX file: their amount is not a "
      "number, or too large for an importer (15 or more whole digits); the CSV has them as "
      "stored\n"
      "Warning: 1 transaction left out of the OFX file: its date is no calendar date (such "
      "as 45 January); the CSV has it as stored\n");
  EXPECT_EQ(values(file("x.ofx"), "NAME"), std::vector<std::string>{"kept"});

  // An account whose currency the list has no record of is kept in the
  // default currency, "???": its statement says XXX, and the run says so.
  writeBackup({entry(1, 0x22, sample::kUsd, 4, false, "odd"),
               entry(2, sample::kChecking, sample::kUsd, 5, false, "usual")});
  fixture::PdbFile list = sample::listFile();
  list.addRecord(fixture::accountRecord(0x77, "Odd \xE9"), 0x22);
  ASSERT_TRUE(fixture::writeFile(folder_ / "QMXListDB.pdb", list.build()));
  const ProgramResult unknown = run({"-f", "y.qfx"});
  EXPECT_EQ(unknown.exitStatus, 0);
  EXPECT_EQ(unknown.err,
            "Warning: the account Odd \xC3\xA9 is kept in ???, which is no ISO 4217 currency "
            "code: its QFX statement says XXX (no currency); choose its currency in the finance "
            "program\n");
  EXPECT_EQ(values(file("y.qfx"), "CURDEF"), (std::vector<std::string>{"XXX", "USD"}));
}

TEST_F(Ofx, WrittenAllOrNothingWithTheOtherOutputs) {
  writeBackup({entry(1, sample::kChecking, sample::kUsd, 1, false, "x")});
  ASSERT_TRUE(fixture::writeFile(folder_ / "old.csv", fixture::Bytes{'o', 'l', 'd'}));
  // The OFX file cannot be made: the CSV stays as it was.
  const ProgramResult r = run({"-o", "old.csv", "-f", "missing/x.ofx"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("Unable to write output file: missing/x.ofx"), std::string::npos) << r.err;
  EXPECT_EQ(file("old.csv"), "old");
  EXPECT_EQ(filesIn(folder_.path()),
            (std::set<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb", "old.csv"}));
  // The same file for two outputs, or a backup, is refused before anything
  // is written.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "old.csv", "-f", "old.csv"},
        std::vector<std::string>{"-f", "QMXTransDB.pdb"}}) {
    const ProgramResult refused = run(arguments);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("Refusing to write"), std::string::npos) << refused.err;
    EXPECT_EQ(file("old.csv"), "old");
    EXPECT_EQ(filesIn(folder_.path()),
              (std::set<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb", "old.csv"}));
  }
}

}  // namespace
