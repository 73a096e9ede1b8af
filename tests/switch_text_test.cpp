// The built program's -D, -s and -h values as text: with -u the first UTF-8
// character is taken whole, so both outputs stay UTF-8 (a half character
// makes importers such as hledger reject the file), and a value that is not
// UTF-8 is refused before anything is written. Without -u the first byte is
// kept, as the handheld's own character set has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

class SwitchText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture::writeFile(folder_ / "QMXListDB.pdb", sample::listFile().build()));
    fixture::PdbFile transactions = fixture::transactionFile();
    fixture::Txn txn;
    txn.day = 15;
    txn.month = 1;
    txn.year = 2004;
    txn.hour = 9;
    txn.minute = 5;
    txn.accountId = sample::kChecking;
    txn.currencyId = sample::kUsd;
    txn.amount = 12.5;
    txn.accountAmount = 25.0;  // the rate 2
    transactions.addRecord(fixture::transactionRecord(txn), 1);
    txn.amount = 10.0;
    txn.accountAmount = 12.5;  // the rate 1.25
    transactions.addRecord(fixture::transactionRecord(txn), 2);
    ASSERT_TRUE(fixture::writeFile(folder_ / "QMXTransDB.pdb", transactions.build()));
  }

  ProgramResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"-o", "out.csv", "-q", "out.qif"});
    return runProgramIn(folder_.path(), QMX_BINARY, arguments);
  }

  ScratchFolder folder_;
};

TEST_F(SwitchText, FirstCharacterInTheOutputsCharacterSet) {
  const std::string dot = "\xC2\xB7", euro = "\xE2\x82\xAC", star = "\xE2\x98\x85";
  const struct {
    std::vector<std::string> arguments;
    std::string date, time, amount, rate;  // in the second transaction's CSV line
  } cases[] = {
      {{"-u", "-s", dot, "-h", star + "x", "-D", euro},
       "01" + dot + "15" + dot + "2004",
       "09" + star + "05",
       "10" + euro + "00",
       "1" + euro + "25"},
      // Without -u: the first byte, as typed.
      {{"-s", dot, "-D", ",5"},
       "01\xC2"
       "15\xC2"
       "2004",
       "09:05",
       "10,00",
       "1,25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramResult result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string csv = readFileBytes(folder_ / "out.csv");
    const std::string expected = "\"" + c.date + "\",\"" + c.time +
                                 "\",\"US Checking\",\"\",\"Credit\",\"" + c.amount +
                                 "\",\"USD\",\"" + c.rate + "\"";
    EXPECT_NE(csv.find(expected), std::string::npos) << csv;
    EXPECT_NE(readFileBytes(folder_ / "out.qif").find("D" + c.date + "\n"), std::string::npos);
  }
}

TEST_F(SwitchText, ValueThatIsNotUtf8IsRefusedWithU) {
  for (const char* symbol : {"-D", "-s", "-h"}) {
    SCOPED_TRACE(symbol);
    const ProgramResult result = run({"-u", symbol, "\xE9t\xE9"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("Unable to read ") + symbol + " \xE9t\xE9 as UTF-8 text\n");
    EXPECT_FALSE(fileExists(folder_ / "out.csv"));
    EXPECT_FALSE(fileExists(folder_ / "out.qif"));
  }
}

}  // namespace
