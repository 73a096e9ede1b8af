// A backup file that is there but cannot be opened: the run names it with
// the reason and ends with status 1 at once, instead of asking for another
// folder and then saying that nothing was found: a symbolic link to itself,
// and a file without read permission (as root, read by the user nobody).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

class UnreadableBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(backup_.path().empty());
    ASSERT_TRUE(fixture::writeFile(backup_ / "QMXListDB.pdb", sample::listFile().build()));
    fixture::PdbFile transactions = fixture::transactionFile();
    fixture::Txn txn;
    txn.accountId = sample::kChecking;
    txn.currencyId = sample::kUsd;
    txn.amount = txn.accountAmount = 12.5;
    transactions.addRecord(fixture::transactionRecord(txn), 1);
    ASSERT_TRUE(fixture::writeFile(backup_ / "QMXTransDB.pdb", transactions.build()));
  }

  // Runs with the backup folder, a terminal or not: standard input is a file.
  ProgramResult run() {
    return runProgramIn(here_.path(), QMX_BINARY, {"-l", backup_.path(), "-o", "out.csv"});
  }

  ScratchFolder backup_;
  ScratchFolder here_;
};

TEST_F(UnreadableBackup, LoopedLinkIsNamedWithItsReason) {
  for (const char* name : {"QMXListDB.pdb", "QMXTransDB.pdb"}) {
    SCOPED_TRACE(name);
    const std::string path = backup_ / name;
    const std::string kept = path + ".kept";
    ASSERT_EQ(rename(path.c_str(), kept.c_str()), 0);
    ASSERT_EQ(symlink(name, path.c_str()), 0);
    const ProgramResult result = run();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Unable to open PDB file: " + path + " (too many levels of symbolic links)\n");
    EXPECT_FALSE(fileExists(here_ / "out.csv"));
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(rename(kept.c_str(), path.c_str()), 0);
  }
}

// As root the program runs as the user nobody, for whom the permissions hold.
TEST_F(UnreadableBackup, FileWithoutReadPermissionIsNamedWithItsReason) {
  RunSettings settings;
  if (geteuid() == 0) {
    if (!temporaryFolderReachableBy(65534))
      GTEST_SKIP() << "the user nobody cannot use the temporary folder";
    settings.userId = 65534;
    for (const ScratchFolder* folder : {&backup_, &here_})
      ASSERT_EQ(chmod(folder->path().c_str(), 0777), 0);
    ASSERT_EQ(chmod((backup_ / "QMXTransDB.pdb").c_str(), 0644), 0);
  }
  const std::string path = backup_ / "QMXListDB.pdb";
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const ProgramResult result =
      runProgramWith(here_.path(), QMX_BINARY, {"-l", backup_.path(), "-o", "out.csv"}, settings);
  chmod(path.c_str(), 0600);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Unable to open PDB file: " + path + " (permission denied)\n");
  EXPECT_FALSE(fileExists(here_ / "out.csv"));
}

// Read-only backup files in a read-only folder are all the program needs.
TEST_F(UnreadableBackup, ReadOnlyBackupIsExported) {
  for (const char* name : {"QMXListDB.pdb", "QMXTransDB.pdb"})
    ASSERT_EQ(chmod((backup_ / name).c_str(), 0444), 0);
  ASSERT_EQ(chmod(backup_.path().c_str(), 0555), 0);
  const ProgramResult result = run();
  chmod(backup_.path().c_str(), 0700);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(readFileBytes(here_ / "out.csv"), "");
}

}  // namespace
