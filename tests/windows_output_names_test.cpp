// The Windows build under Wine given names that are not plain file names:
// a folder (also C:\x\ and a drive's root) is refused, naming it, with
// nothing written; NUL takes the outputs as they are, without an extension;
// the console (CON) is refused; a value switch at the end draws a warning.
// Run by scripts/test_windows.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_runner.h"
#include "scratch_folder.h"
#include "wine_harness.h"

namespace {

class WindowsOutputNames : public testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    std::filesystem::create_directory(folder_ / "exports");
  }
  ProgramResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-l", windowsPath(QMX_EXAMPLES_DIR)});
    return runWindowsProgram(wine_, folder_.path(), arguments);
  }
  WineSetup wine_;
  ScratchFolder folder_;
};

TEST_F(WindowsOutputNames, EveryNameGetsAClearAnswer) {
  const std::string exports = windowsPath(folder_ / "exports");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"-x", "exports\\"}, 1, "", "Refusing to write exports\\: it names a folder, not a file\n"},
      {{"-x", exports + "\\"},
       1,
       "",
       "Refusing to write " + exports + "\\: it names a folder, not a file\n"},
      {{"-q", "exports"}, 1, "", "Refusing to write exports: it names a folder, not a file\n"},
      {{"-o", "exports/"}, 1, "", "Refusing to write exports/: it names a folder, not a file\n"},
      {{"-o", "C:\\"}, 1, "", "Refusing to write C:\\: it names a folder, not a file\n"},
      {{"-o", "C:\\nothere\\"},
       1,
       "",
       "Refusing to write C:\\nothere\\: it names a folder, not a file\n"},
      {{"-o", "CON"}, 1, "", "Refusing to write CON: it is the console, not a file\n"},
      {{"-x", "con.xlsx"}, 1, "", "Refusing to write con.xlsx: it is the console, not a file\n"},
      {{"-o", "NUL"}, 0, "", ""},
      {{"-o", "nul", "-q", "NUL.qif"}, 0, "", ""},
      {{"-x", "NUL"}, 0, "", ""},
      // `-x %BOOK%` with BOOK unset: the CSV lines go to the console.
      {{"-x"},
       0,
       withWindowsLineEnds(readFileBytes(QMX_EXAMPLES_DIR "/expected/example.csv")),
       "Warning: ignored -x at the end of the command line: no value follows it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_TRUE(r.out == c.out) << r.out;
    EXPECT_EQ(r.err, withWindowsLineEnds(c.err));
    EXPECT_EQ(filesIn(folder_.path()), std::set<std::string>{"exports"});
    EXPECT_EQ(filesIn(folder_ / "exports"), std::set<std::string>{});
  }
  EXPECT_FALSE(std::filesystem::exists(wine_.prefix + "/drive_c/nothere"));
}

}  // namespace
