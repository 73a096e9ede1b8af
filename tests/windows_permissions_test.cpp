// The Windows build under Wine, run as an ordinary user (Wine run as root
// ignores read-only and unreadable files): a backup file that cannot be read
// is named with the reason; a read-only backup is exported; an output that
// cannot be written is reported and nothing the user owns changes.
// scripts/test_windows_user.sh runs these tests as such a user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "generated_backup.h"
#include "pdb_builder.h"
#include "program_runner.h"
#include "scratch_folder.h"
#include "wine_harness.h"

namespace {

class WindowsPermissions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    if (geteuid() == 0)
      GTEST_SKIP() << "Wine run as root ignores permissions; scripts/test_windows_user.sh runs "
                      "these tests as an ordinary user";
    ASSERT_TRUE(writeGeneratedBackup(backup_.path(), 11, 120));
  }

  ProgramResult run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"-l", windowsPath(backup_.path())};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runWindowsProgram(wine_, here_.path(), all);
  }

  WineSetup wine_;
  ScratchFolder backup_;
  ScratchFolder here_;
};

TEST_F(WindowsPermissions, UnreadableBackupFileIsNamedWithItsReason) {
  for (const char* name : {"QMXListDB.pdb", "QMXTransDB.pdb"}) {
    SCOPED_TRACE(name);
    const std::string path = backup_ / name;
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const ProgramResult result = run({"-o", "out.csv"});
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Unable to open PDB file: " + windowsPath(path) + " (access is denied)\r\n");
    EXPECT_TRUE(folderEntries(here_.path()).empty());
  }
}

TEST_F(WindowsPermissions, ReadOnlyBackupIsExported) {
  const ScratchFolder onLinux;
  const ProgramResult expected =
      runProgramIn(onLinux.path(), QMX_BINARY, {"-l", backup_.path(), "-o", "out.csv"});
  ASSERT_EQ(expected.exitStatus, 0);
  for (const char* name : {"QMXListDB.pdb", "QMXTransDB.pdb"})
    ASSERT_EQ(chmod((backup_ / name).c_str(), 0444), 0);
  ASSERT_EQ(chmod(backup_.path().c_str(), 0555), 0);
  const ProgramResult result = run({"-o", "out.csv"});
  ASSERT_EQ(chmod(backup_.path().c_str(), 0700), 0);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(sameBytes(readFileBytes(here_ / "out.csv"),
                        withWindowsLineEnds(readFileBytes(onLinux / "out.csv"))));
}

// An output that cannot be written: the run says so, ends with status 1, and
// neither the folder nor a read-only file in it changes.
TEST_F(WindowsPermissions, UnwritableOutputIsReported) {
  const ScratchFolder locked;
  ASSERT_EQ(chmod(locked.path().c_str(), 0555), 0);
  const std::string intoLocked = windowsPath(locked / "out.csv");
  ProgramResult result = run({"-o", intoLocked});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "Unable to write output file: " + intoLocked + " (Permission denied)\r\n");
  EXPECT_TRUE(folderEntries(locked.path()).empty());
  ASSERT_EQ(chmod(locked.path().c_str(), 0700), 0);

  ASSERT_TRUE(fixture::writeFile(here_ / "kept.qif", {'k', 'e', 'p', 't'}));
  ASSERT_EQ(chmod((here_ / "kept.qif").c_str(), 0444), 0);
  result = run({"-q", "kept.qif"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "Unable to write output file: kept.qif (Permission denied)\r\n");
  EXPECT_EQ(readFileBytes(here_ / "kept.qif"), "kept");
  EXPECT_EQ(folderEntries(here_.path()), std::vector<std::string>{"kept.qif"});
}

}  // namespace
