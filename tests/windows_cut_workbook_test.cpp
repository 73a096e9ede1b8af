// The Windows build under Wine with a temporary folder too small for what
// libxlsxwriter writes there: a small tmpfs, mounted (as root) on a folder
// that Wine shows on drive Z:, is made the temporary folder by cmd's `set`.
// The program ends with status 1, names the folder and the reason, and
// leaves every destination and both folders exactly as they were; with
// room enough it writes the same workbook as this machine's build.
//
// Run by scripts/test_windows.sh; skipped without a Windows build to run,
// and when no tmpfs can be mounted (not root).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"
#include "wine_harness.h"
#include "workbook_reader.h"

namespace {

namespace fs = std::filesystem;

class WindowsCutWorkbook : public testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root to mount a small temporary folder";
    for (const char* name : {"db", "out", "tmp"})
      fs::create_directories(folder_ / name);
    ASSERT_TRUE(fixture::writeFile(folder_ / "db/QMXListDB.pdb", sample::listFile().build()));
    ASSERT_TRUE(
        fixture::writeFile(folder_ / "db/QMXTransDB.pdb", sample::transactionFile(3000, 40, 60)));
    std::ofstream(folder_ / "out/x.csv") << "yesterday's export\n";
    std::ofstream(folder_ / "out/x.qif") << "!Type:Bank\nyesterday's QIF\n";
    std::ofstream(folder_ / "out/x.xlsx") << "yesterday's workbook";
  }
  void TearDown() override {
    if (mounted_)
      umount((folder_ / "tmp").c_str());
  }

  // Exports all three outputs with the tmpfs of `size` bytes as the
  // temporary folder; checks the outcome, and that nothing changed anywhere
  // in the scratch folder (the temporary folder too) when it failed.
  void expectRun(long long size, const std::string& reason) {
    const std::string options = "size=" + std::to_string(size) + ",mode=1777";
    if (mount("tmpfs", (folder_ / "tmp").c_str(), "tmpfs", 0, options.c_str()) != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted_ = true;
    const auto before = folderSnapshot(folder_.path());
    const std::string temporary = windowsPath(folder_ / "tmp");
    // cmd's own `set` reaches the program's environment; Wine's start of it
    // takes TEMP and TMP from the prefix's registry. No name here needs
    // quotes, which Wine would escape on the way to cmd.
    const std::string line = "set TEMP=" + temporary + "&& set TMP=" + temporary + "&& " +
                             windowsPath(wine_.program) +
                             " -l db -o out\\x.csv -q out\\x.qif -x out\\x";
    const ProgramResult r = runUnderWine(wine_, folder_.path(), "cmd", {"/c", line});
    EXPECT_EQ(r.out, "");
    if (reason.empty()) {
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(sameBytes(readFileBytes(folder_ / "out/x.xlsx"), linuxWorkbook_));
    } else {
      EXPECT_EQ(r.exitStatus, 1);
      // Named with the folder as Windows spells it and the reason, and
      // never with a working file or the zip library's error.
      EXPECT_EQ(r.err,
                withWindowsLineEnds("Unable to write output file: out\\x.xlsx (" + reason +
                                    ", in the temporary folder " + temporary +
                                    ")\nNot written either, so that all outputs stay as they "
                                    "were: out\\x.csv\nNot written either, so that all "
                                    "outputs stay as they were: out\\x.qif\n"));
      EXPECT_TRUE(folderSnapshot(folder_.path()) == before) << "a file of the folder changed";
    }
    EXPECT_EQ(filesIn(folder_ / "tmp"), std::set<std::string>{});
    ASSERT_EQ(umount((folder_ / "tmp").c_str()), 0);
    mounted_ = false;
  }

  // The size of the sheet as this machine's build writes the workbook, and
  // that workbook: what the Windows build must write too.
  long long measureSheet() {
    const ScratchFolder linux;
    const ProgramResult whole =
        runProgramIn(linux.path(), QMX_BINARY, {"-l", folder_ / "db", "-x", "x"});
    EXPECT_EQ(whole.exitStatus, 0) << whole.err;
    linuxWorkbook_ = readFileBytes(linux / "x.xlsx");
    std::string sheet;
    EXPECT_TRUE(zipEntry(linuxWorkbook_, "xl/worksheets/sheet1.xml", &sheet));
    return static_cast<long long>(sheet.size());
  }

  WineSetup wine_;
  ScratchFolder folder_;
  bool mounted_ = false;
  std::string linuxWorkbook_;
};

// libxlsxwriter holds the rows' working file and the sheet put together
// from it at once: about twice the sheet, besides the workbook.
TEST_F(WindowsCutWorkbook, TemporaryFoldersUpToJustUnderWhatTheRunNeeds) {
  const long long sheet = measureSheet();
  ASSERT_GT(sheet, 1 << 20);
  struct Case {
    const char* what;
    long long size;
    const char* reason;
  };
  const Case cases[] = {
      {"one page", 4096, "No space left on device"},
      {"64 KiB", 64 * 1024, "No space left on device"},
      {"half the sheet", sheet / 2, "No space left on device"},
      {"the sheet", sheet, "No space left on device"},
      {"just under twice the sheet", 2 * sheet - 64 * 1024, "No space left on device"},
      {"three times the sheet", 3 * sheet, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRun(c.size, c.reason);
    if (HasFatalFailure() || IsSkipped())
      return;
  }
}

}  // namespace
