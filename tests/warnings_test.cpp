// The built program's word on standard error for what it passes over: an
// unknown argument, transactions whose stored date is no date, and -a naming
// no account (with the nearest names). The outputs and the exit status are
// those of the same run without the warning's cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

fixture::Txn entry(int month, int day, int year, uint32_t account, const std::string& payee) {
  fixture::Txn t;
  t.month = month;
  t.day = day;
  t.year = year;
  t.accountId = account;
  t.currencyId = sample::kUsd;
  t.categoryId = sample::kFood;
  t.amount = t.accountAmount = 1;
  t.payee = payee;
  return t;
}

class Warnings : public testing::Test {
 protected:
  void SetUp() override {
    sample::ListNames names;
    names.checking = "Ch\xE8que Account";
    fixture::PdbFile list = sample::listFile(names);
    for (const char* name : {"Visa Card", "Cash", "Checking Old", "Savings 2", "VISA CARD"})
      list.addRecord(fixture::accountRecord(sample::kUsd, name), nextId_++);
    ASSERT_TRUE(fixture::writeFile(folder_ / "QMXListDB.pdb", list.build()));
    fixture::PdbFile trans = fixture::transactionFile();
    uint32_t id = 1;
    for (const fixture::Txn& t :
         {entry(1, 15, 2004, sample::kChecking, "dated"),
          entry(13, 1, 2004, sample::kChecking, "m13"), entry(0, 1, 2004, sample::kSavings, "m0"),
          entry(2, 1, 1903, sample::kChecking, "1903"),
          entry(2, 1, 2004, sample::kSavings, "savings")}) {
      trans.addRecord(fixture::transactionRecord(t), id++);
    }
    ASSERT_TRUE(fixture::writeFile(folder_ / "QMXTransDB.pdb", trans.build()));
  }
  ProgramResult run(const std::vector<std::string>& arguments) {
    return runProgramIn(folder_.path(), QMX_BINARY, arguments);
  }

  ScratchFolder folder_;
  uint32_t nextId_ = 0x50;
};

TEST_F(Warnings, SaidOnStandardErrorWithOutputsUnchanged) {
  const std::string undated3 =
      "Warning: 3 transactions not exported: their stored date is not a date (a month outside "
      "1-12 or a year before 1904)\n";
  const std::string undated2 =
      "Warning: 2 transactions not exported: their stored date is not a date (a month outside "
      "1-12 or a year before 1904)\n";
  const std::string undated1 =
      "Warning: 1 transaction not exported: its stored date is not a date (a month outside 1-12 "
      "or a year before 1904)\n";
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> same;  // the run whose outputs these must equal
    std::string err;
  } cases[] = {
      {{"-form", "01/01/2005"},
       {},
       "Warning: ignored unknown argument -form\nWarning: ignored unknown argument 01/01/2005\n" +
           undated3},
      {{"--from", "01/01/2005", "-c"},
       {"-c"},
       "Warning: ignored unknown argument --from\nWarning: ignored unknown argument 01/01/2005\n"},
      {{"-help"}, {}, "Warning: ignored unknown argument -help\n" + undated3},
      {{"-V"}, {}, "Warning: ignored unknown argument -V\n" + undated3},
      {{"?", "-r"}, {"-r"}, "Warning: ignored unknown argument ?\n"},
      // A value switch at the end (`-x "$BOOK"` with BOOK unset) has no value.
      {{"-c", "-x"},
       {"-c"},
       "Warning: ignored -x at the end of the command line: no value follows it\n"},
      {{"-c", "-o", "c.csv", "-a"},
       {"-c", "-o", "c.csv"},
       "Warning: ignored -a at the end of the command line: no value follows it\n"},
      // A value switch takes the next argument whatever it is: nothing unknown.
      {{"-a", "-form", "-o", "-V.csv"},
       {"-a", "-form", "-o", "-V.csv"},
       "Warning: no account in the backup is named \"-form\"; the nearest names: \"Cash\", "
       "\"Savings\", \"Visa Card\"\n"},
      // Undated transactions count only where the other filters let them through.
      {{"-a", "Savings"}, {"-a", "Savings"}, undated1},
      {{"-a", "Ch\xC3\xA8que Account"}, {"-a", "Ch\xC3\xA8que Account"}, undated2},
      {{"-from", "01/01/2005"}, {"-from", "01/01/2005"}, undated3},
      // -a naming no account: the nearest names, letter case aside.
      {{"-a", "visa crd"},
       {"-a", "visa crd"},
       "Warning: no account in the backup is named \"visa crd\"; the nearest names: \"Visa "
       "Card\", \"VISA CARD\", \"Savings\"\n"},
      {{"-a", "CH\xC3\x88QUE", "-u"},
       {"-a", "CH\xC3\x88QUE", "-u"},
       "Warning: no account in the backup is named \"CH\xC3\x88QUE\"; the nearest names: "
       "\"Ch\xC3\xA8que Account\", \"Checking Old\", \"Cash\"\n"},
      {{"-a", "Unfiled"}, {"-a", "Unfiled"}, ""},
      // A name that Windows-1252 cannot hold is shown as it was typed.
      {{"-a", "\xE2\x82\xAC\xEF\xBF\xBD\xC3\xBE\xC3\xBF"},
       {"-a", "\xE2\x82\xAC\xEF\xBF\xBD\xC3\xBE\xC3\xBF"},
       "Warning: no account in the backup is named \"\xE2\x82\xAC\xEF\xBF\xBD\xC3\xBE\xC3\xBF\"; "
       "the nearest names: \"Savings\", \"Visa Card\", \"Cash\"\n"},
      {{"-a", "ALL"}, {"-a", "ALL"}, undated3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramResult expected = run(c.same);
    const std::set<std::string> filesBefore = filesIn(folder_.path());
    for (const std::string& name : filesBefore) {
      if (name != "QMXListDB.pdb" && name != "QMXTransDB.pdb")
        std::filesystem::rename(folder_ / name, folder_ / ("expected-" + name));
    }
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.exitStatus, expected.exitStatus);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, c.err);
    for (const std::string& name : filesBefore) {
      if (name == "QMXListDB.pdb" || name == "QMXTransDB.pdb")
        continue;
      EXPECT_EQ(readFileBytes(folder_ / name), readFileBytes(folder_ / ("expected-" + name)))
          << name;
      std::filesystem::remove(folder_ / name);
      std::filesystem::remove(folder_ / ("expected-" + name));
    }
    EXPECT_EQ(filesIn(folder_.path()), (std::set<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb"}));
  }
}

}  // namespace
