// The Windows build in a console window of its own, as a double-click in
// Explorer starts it: the window would close with the program, so the run
// ends with a line saying how it went and waits for Enter. Started from a
// batch file (a console shared with cmd) or with a standard stream
// redirected, nothing changes. Under Wine a program started on a terminal
// is its console's only process, as after a double-click; cmd started there
// shares its console with the programs it runs. Run by
// scripts/test_windows.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "scratch_folder.h"
#include "wine_harness.h"

namespace {

const char kPrompt[] = "Press Enter to close.";

class WindowsConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    ASSERT_FALSE(scratch_.path().empty());
  }

  std::string examples() const { return windowsPath(QMX_EXAMPLES_DIR); }
  static std::string expectedCsv() {
    return withWindowsLineEnds(readFileBytes(QMX_EXAMPLES_DIR "/expected/example.csv"));
  }

  WineSetup wine_;
  ScratchFolder scratch_;
};

// Every ending of a run in a console of its own shows its closing lines
// after the messages, and the program ends only once Enter is pressed.
TEST_F(WindowsConsole, OwnConsoleShowsTheOutcomeAndWaits) {
  const std::string csvLines = replaceAll(expectedCsv(), "\r\n", "\n");
  const ScratchFolder empty;
  const struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string shown;  // what the console shows, in full
  } cases[] = {
      {"CSV file",
       {"-l", examples(), "-o", "x.csv"},
       0,
       "\nDone: 29 transactions exported to x.csv.\n" + std::string(kPrompt)},
      {"both files",
       {"-l", examples(), "-a", "Visa Card", "-o", "v", "-q", "v"},
       0,
       "\nDone: 8 transactions exported to v.csv and v.qif.\n" + std::string(kPrompt)},
      {"CSV lines on the console",
       {"-l", examples()},
       0,
       csvLines + "\nDone: 29 transactions shown above; no file was written.\n" + kPrompt},
      {"an output that cannot be written",
       {"-l", examples(), "-o", "missing\\x.csv"},
       1,
       "Unable to write output file: missing\\x.csv (No such file or directory)\n"
       "\nEnded with a problem: the messages above say what happened.\n" +
           std::string(kPrompt)},
      {"no backup, and no desktop to ask for one",
       {"-l", windowsPath(empty.path())},
       1,
       "Error: Unable to locate QMX's backup files\nLooked in " + windowsPath(empty.path()) +
           "\\: QMXListDB.pdb and QMXTransDB.pdb are not there\n"
           "\nNothing was exported: no folder holding both backup files was chosen.\n" +
           kPrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleRun run = runOnConsole(wine_, scratch_.path(), wine_.program, c.arguments);
    EXPECT_TRUE(run.waitedForEnter);
    EXPECT_EQ(run.result.exitStatus, c.status);
    EXPECT_TRUE(sameBytes(run.result.out, c.shown));
  }
  EXPECT_TRUE(sameBytes(readFileBytes(scratch_ / "x.csv"), expectedCsv()));
  EXPECT_FALSE(fileExists(scratch_ / "missing"));
}

// Started from a batch file the console is cmd's as well: the run ends
// without a closing line and without waiting, and the batch goes on.
TEST_F(WindowsConsole, BatchFileDoesNotWait) {
  const std::string batch = scratch_ / "export.bat";
  const std::string lines = "@echo off\r\n\"" + windowsPath(wine_.program) + "\" -l \"" +
                            examples() + "\" -o b.csv\r\necho status %ERRORLEVEL%\r\n";
  ASSERT_TRUE(fixture::writeFile(batch, fixture::Bytes(lines.begin(), lines.end())));
  const ConsoleRun run = runOnConsole(wine_, scratch_.path(), "cmd", {"/c", windowsPath(batch)});
  EXPECT_FALSE(run.waitedForEnter);
  EXPECT_EQ(run.result.out.find(kPrompt), std::string::npos) << run.result.out;
  EXPECT_NE(run.result.out.find("status 0\n"), std::string::npos) << run.result.out;
  EXPECT_TRUE(sameBytes(readFileBytes(scratch_ / "b.csv"), expectedCsv()));
}

// A console of its own, but a standard stream redirected: someone (a script,
// another program) reads or feeds it, so nothing is added and nobody waits.
TEST_F(WindowsConsole, RedirectedStreamDoesNotWait) {
  const std::string input = scratch_ / "input.txt";
  ASSERT_TRUE(fixture::writeFile(input, fixture::Bytes{'\r', '\n'}));
  const std::string output = scratch_ / "output.txt";

  ConsoleRun run = runOnConsole(wine_, scratch_.path(), wine_.program, {"-l", examples()},
                                ConsoleRedirects{"", output});
  EXPECT_FALSE(run.waitedForEnter);
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_EQ(run.result.out.find(kPrompt), std::string::npos) << run.result.out;
  EXPECT_TRUE(sameBytes(readFileBytes(output), expectedCsv()));

  run = runOnConsole(wine_, scratch_.path(), wine_.program, {"-l", examples(), "-o", "r.csv"},
                     ConsoleRedirects{input, ""});
  EXPECT_FALSE(run.waitedForEnter);
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_EQ(run.result.out, "");
  EXPECT_TRUE(sameBytes(readFileBytes(scratch_ / "r.csv"), expectedCsv()));
}

}  // namespace
