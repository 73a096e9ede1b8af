// The Windows build started from a batch file through cmd, as a user types
// the usage text's example: a folder in quotes that ends in a backslash,
// followed by more switches. cmd passes its command line to the program
// untouched, so this is the quoting a Windows user meets (a test that starts
// the program with an argument array never sees it). Run under Wine by
// scripts/test_windows.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generated_backup.h"
#include "pdb_builder.h"
#include "program_runner.h"
#include "scratch_folder.h"
#include "wine_harness.h"

namespace {

namespace fs = std::filesystem;

const char kBackup[] = "C:\\Program Files\\Palm\\UserId\\Backup";
const char kPlainBackup[] = "C:\\Backup";
const char kOutputs[] = "C:\\out dir";

// The usage text's example switches, before the folder.
const char kExample[] = "-from 28/02/2001 -to 13/04/2001 -d day -D . -c -a \"US Checking\"";

class WindowsCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    for (const char* folder : {kBackup, kPlainBackup}) {
      fs::create_directories(driveCPath(wine_, folder));
      ASSERT_TRUE(writeGeneratedBackup(driveCPath(wine_, folder), 2, 2000));
    }
  }
  void TearDown() override {
    for (const char* folder : {kPlainBackup, kOutputs, "C:\\Program Files\\Palm"})
      fs::remove_all(driveCPath(wine_, folder));
  }

  // Runs the lines in a batch file through cmd and returns its exit status
  // (that of the program: the file ends with exit /b %ERRORLEVEL%).
  int runBatch(const std::string& line) {
    const std::string batch = scratch_ / "run.bat";
    EXPECT_TRUE(
        fixture::writeFile(batch, bytes("@echo off\r\n" + line + "\r\nexit /b %ERRORLEVEL%\r\n")));
    const ProgramResult result =
        runUnderWine(wine_, scratch_.path(), "cmd", {"/c", windowsPath(batch)});
    EXPECT_EQ(result.err, "") << line;
    return result.exitStatus;
  }

  // What this machine's build writes for the arguments, with Windows line ends.
  std::string linuxOutput(std::vector<std::string> arguments, const std::string& file) {
    const ScratchFolder folder;
    arguments.insert(arguments.end(), {"-l", driveCPath(wine_, kBackup)});
    const ProgramResult result = runProgramIn(folder.path(), QMX_BINARY, arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return withWindowsLineEnds(readFileBytes(folder / file));
  }

  static fixture::Bytes bytes(const std::string& text) {
    return fixture::Bytes(text.begin(), text.end());
  }

  std::string program() const { return "\"" + windowsPath(wine_.program) + "\""; }

  WineSetup wine_;
  ScratchFolder scratch_;
};

// cmd's `>>` onto a backup file is refused before anything is read, and the
// backup keeps every byte (the message goes to standard error, here NUL).
TEST_F(WindowsCmd, AppendingToABackupIsRefused) {
  const std::string backupFile = std::string(kBackup) + "\\QMXTransDB.pdb";
  const std::string before = readFileBytes(driveCPath(wine_, backupFile));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(runBatch(program() + " -l \"" + kBackup + "\" >> \"" + backupFile + "\" 2>nul"), 1);
  EXPECT_EQ(readFileBytes(driveCPath(wine_, backupFile)), before);
}

TEST_F(WindowsCmd, FolderEndingInBackslashBeforeMoreSwitches) {
  const std::vector<std::string> example = {"-from",       "28/02/2001", "-to",  "13/04/2001", "-d",
                                            "day",         "-D",         ".",    "-c",         "-a",
                                            "US Checking", "-o",         "t.csv"};
  const std::string expected = linuxOutput(example, "t.csv");
  ASSERT_NE(expected, "");
  const std::string outputs = driveCPath(wine_, kOutputs);
  const struct {
    const char* name;
    std::string switches;  // after the example's switches
  } cases[] = {
      {"the usage text's example, typed in cmd or PowerShell 5",
       "-l \"" + std::string(kBackup) + "\\\" -o \"" + kOutputs + "\\t.csv\""},
      {"the trailing backslash doubled, as PowerShell 7 passes it",
       "-l \"" + std::string(kBackup) + "\\\\\" -o \"" + kOutputs + "\\t.csv\""},
      {"a folder without blanks, quoted",
       "-l \"" + std::string(kPlainBackup) + "\\\" -o \"" + kOutputs + "\\t.csv\""},
      {"a folder without quotes",
       "-l " + std::string(kPlainBackup) + "\\ -o \"" + kOutputs + "\\t.csv\""},
      {"output before the folder",
       "-o \"" + std::string(kOutputs) + "\\t.csv\" -l \"" + kBackup + "\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(outputs);
    fs::create_directories(outputs);
    EXPECT_EQ(runBatch(program() + " " + kExample + " " + c.switches), 0);
    EXPECT_EQ(folderEntries(outputs), std::vector<std::string>{"t.csv"});
    EXPECT_TRUE(sameBytes(readFileBytes(outputs + "/t.csv"), expected));
  }
}

// Outside path values a backslash before a quote still escapes it, as the C
// runtime has it: an account name with quotes can be typed.
TEST_F(WindowsCmd, EscapedQuotesInAnAccountName) {
  const std::string expected = linuxOutput({"-a", "Savings, \"joint\"", "-q", "s.qif"}, "s.qif");
  const std::string outputs = driveCPath(wine_, kOutputs);
  fs::create_directories(outputs);
  EXPECT_EQ(runBatch(program() + " -a \"Savings, \\\"joint\\\"\" -l \"" + kBackup + "\\\" -q \"" +
                     kOutputs + "\\s.qif\""),
            0);
  EXPECT_TRUE(sameBytes(readFileBytes(outputs + "/s.qif"), expected));
}

// libxlsxwriter opens its files with the C library's ANSI calls; with a
// temporary folder whose name no ANSI code page holds (as under a user
// name in another script), the workbook is put together under the
// folder's short name, and comes out as this machine's build writes it.
TEST_F(WindowsCmd, WorkbookWithATemporaryFolderOutsideTheAnsiCodePage) {
  // 一時 (a CJK name, in no Western or Cyrillic code page)
  const std::string temporary = "C:\\\xe4\xb8\x80\xe6\x99\x82";
  fs::create_directories(driveCPath(wine_, temporary));
  const ScratchFolder linux;
  ASSERT_EQ(
      runProgramIn(linux.path(), QMX_BINARY, {"-l", driveCPath(wine_, kPlainBackup), "-x", "b"})
          .exitStatus,
      0);
  // cmd's own `set` reaches the program's environment; Wine's start of it
  // would take TEMP from the prefix's registry instead. No name here needs
  // quotes, which Wine would escape on the way to cmd.
  const std::string line = "set TEMP=" + temporary + "&& set TMP=" + temporary + "&& " +
                           windowsPath(wine_.program) + " -l " + kPlainBackup + " -x " +
                           kPlainBackup + "\\b";
  const ProgramResult result = runUnderWine(wine_, scratch_.path(), "cmd", {"/c", line});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(sameBytes(readFileBytes(driveCPath(wine_, kPlainBackup) + "/b.xlsx"),
                        readFileBytes(linux / "b.xlsx")));
  EXPECT_TRUE(folderEntries(driveCPath(wine_, temporary)).empty()) << "a working file was left";
  fs::remove_all(driveCPath(wine_, temporary));
}

}  // namespace
