// The closing lines of a run whose console window closes with the program:
// what a user who double-clicked the program reads before pressing Enter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/run.h"

namespace {

// One closing situation: the exit status, the count of exported transactions, the files written,
// and whether the CSV went to the console instead.
struct Case {
  const char* name;
  int status;
  size_t transactions;
  std::vector<std::string> files;
  bool toStandardOutput;
  const char* expected;
};

// The count line names every written file: two are joined by "and", and more are joined with
// commas and a final "and". One transaction takes the singular. A non-zero status replaces the
// count line with the failure line, even when files were written. Status 0 with no files and no
// console output leaves only the prompt.
TEST(ClosingText, SaysHowManyTransactionsWentWhere) {
  const Case cases[] = {
      {"one file",
       0,
       29,
       {"C:\\Palm\\2025.csv"},
       false,
       "\nDone: 29 transactions exported to C:\\Palm\\2025.csv.\nPress Enter to close."},
      {"both files",
       0,
       1,
       {"a.csv", "a.qif"},
       false,
       "\nDone: 1 transaction exported to a.csv and a.qif.\nPress Enter to close."},
      {"three files",
       0,
       65535,
       {"a.csv", "a.qif", "a.xlsx"},
       false,
       "\nDone: 65535 transactions exported to a.csv, a.qif and a.xlsx.\nPress Enter to close."},
      {"nothing matched",
       0,
       0,
       {"a.qif"},
       false,
       "\nDone: 0 transactions exported to a.qif.\nPress Enter to close."},
      {"save dialog cancelled: the lines on the console",
       0,
       3,
       {},
       true,
       "\nDone: 3 transactions shown above; no file was written.\nPress Enter to close."},
      {"a failure",
       1,
       0,
       {},
       false,
       "\nEnded with a problem: the messages above say what happened.\nPress Enter to close."},
      {"damaged backup, partial export to new files",
       1,
       5,
       {"a.csv"},
       false,
       "\nEnded with a problem: the messages above say what happened.\nPress Enter to close."},
      {"--version", 0, 0, {}, false, "\nPress Enter to close."},
  };
  for (const Case& c : cases) {
    RunSummary summary;
    summary.exportedTransactions = c.transactions;
    summary.writtenFiles = c.files;
    summary.csvToStandardOutput = c.toStandardOutput;
    EXPECT_EQ(closingText(summary, c.status), c.expected) << c.name;
  }
}

// The no-folder message takes the place of the generic failure line for status 1.
TEST(ClosingText, NoFolderChosen) {
  RunSummary summary;
  summary.noFolderChosen = true;
  EXPECT_EQ(closingText(summary, 1),
            "\nNothing was exported: no folder holding both backup files was chosen.\n"
            "Press Enter to close.");
}

}  // namespace
