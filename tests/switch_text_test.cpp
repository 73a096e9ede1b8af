// The built program's -D, -s and -h values as text: with -u the first UTF-8
// character is taken whole, so both outputs stay UTF-8 (a half character
// makes importers such as hledger reject the file), and a value that is not
// UTF-8 is refused before anything is written. Without -u a value typed in
// UTF-8 becomes the handheld's own character set, Windows-1252; bytes that
// are not UTF-8 give their first byte. A symbol that would make numbers or
// dates unreadable is refused before anything is read.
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
      // Without -u, typed in UTF-8: the character in Windows-1252.
      {{"-s", dot, "-D", ",5", "-h", euro},
       "01\xB7"
       "15\xB7"
       "2004",
       "09\x80"
       "05",
       "10,00",
       "1,25"},
      // Without -u, bytes that are not UTF-8: the first byte, as typed.
      {{"-s", "\xB7\xC2", "-D", "\x80\xAB"},
       "01\xB7"
       "15\xB7"
       "2004",
       "09:05",
       "10\x80"
       "00",
       "1\x80"
       "25"},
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

TEST_F(SwitchText, SymbolThatMakesNumbersUnreadableIsRefusedBeforeAnythingIsRead) {
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"-D", ""},
       "Refusing -D: the decimal symbol may not be empty, a digit, + or -, a double quote or a "
       "line break (amounts would be unreadable)\n"},
      {{"-D", "-"},
       "Refusing -D: the decimal symbol may not be empty, a digit, + or -, a double quote or a "
       "line break (amounts would be unreadable)\n"},
      {{"-s", "1"},
       "Refusing -s: the date separator may not be empty, a digit, a double quote or a line break "
       "(dates would be unreadable)\n"},
      {{"-u", "-h", "\n"},
       "Refusing -h: the time separator may not be empty, a digit, a double quote or a line break "
       "(times would be unreadable)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // Not even the backup folder is looked at.
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-l", "no/such/folder"});
    const ProgramResult result = run(arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fileExists(folder_ / "out.csv"));
    EXPECT_FALSE(fileExists(folder_ / "out.qif"));
  }
}

// -a typed in UTF-8 finds the account stored in Windows-1252, with or
// without -u; bytes that are not UTF-8 are compared as they are.
TEST_F(SwitchText, AccountTypedInUtf8FindsTheStoredName) {
  sample::ListNames names;
  names.checking = "Caf\xE9";
  ASSERT_TRUE(fixture::writeFile(folder_ / "QMXListDB.pdb", sample::listFile(names).build()));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-a", "Caf\xC3\xA9"}, std::vector<std::string>{"-a", "Caf\xE9"},
        std::vector<std::string>{"-u", "-a", "Caf\xC3\xA9"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const ProgramResult result = run(arguments);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFileBytes(folder_ / "out.qif"),
              "!Type:Bank\nD01/15/2004\nT25.00\nP\nM\nLUnfiled\n^\n"
              "D01/15/2004\nT12.50\nP\nM\nLUnfiled\n^\n");
  }
}

}  // namespace
