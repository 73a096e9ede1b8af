// The Windows build writes an output named through a symbolic link into the
// file the link leads to, and the link stays a link, as on every system:
// Wine shows a Unix link to a Windows program as the file it leads to
// (no reparse point), so the program finds the file by the final name of
// what it opens. A link whose file does not exist yet is not shown by Wine
// at all, so that case cannot be seen here.
//
// Run by scripts/test_windows.sh with QMX_WINDOWS_PROGRAM naming the .exe,
// QMX_WINDOWS_RUNNER the program that starts it (Wine) and WINEPREFIX its
// prefix; skipped without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"
#include "wine_harness.h"

namespace {

namespace fs = std::filesystem;

class WindowsLinksTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    for (const char* name : {"backup", "real", "out"})
      fs::create_directories(folder_ + "/" + name);
    ASSERT_TRUE(fixture::writeFile(folder_ + "/backup/QMXListDB.pdb", sample::listFile().build()));
    ASSERT_TRUE(
        fixture::writeFile(folder_ + "/backup/QMXTransDB.pdb", sample::transactionFile(3, 10, 30)));
    // What the outputs hold, written to new names.
    const ProgramResult good = run({"-l", "backup", "-o", "good.csv", "-q", "good.qif"});
    ASSERT_EQ(good.exitStatus, 0) << good.err;
    csv_ = readFileBytes(folder_ + "/good.csv");
    qif_ = readFileBytes(folder_ + "/good.qif");
    ASSERT_NE(csv_.find("\r\n"), std::string::npos);
    fs::remove(folder_ + "/good.csv");
    fs::remove(folder_ + "/good.qif");
  }

  ProgramResult run(const std::vector<std::string>& arguments) {
    return runWindowsProgram(wine_, folder_, arguments);
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  ScratchFolder scratch_;
  std::string folder_ = scratch_.path();
  WineSetup wine_;
  std::string csv_;
  std::string qif_;
};

TEST_F(WindowsLinksTest, LinkedFilesGetTheContentAndLinksStayLinks) {
  std::ofstream(path("real/target.csv")) << "old\n";
  std::ofstream(path("real/target.qif")) << "old\n";
  std::ofstream(path("real/folder.csv")) << "old\n";
  fs::create_symlink("../real/target.csv", path("out/link.csv"));
  fs::create_symlink("link.csv", path("out/chain.csv"));
  fs::create_symlink(path("real/target.qif"), path("out/absolute.qif"));
  fs::create_directory_symlink("real", path("folder"));
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> written;  // file, content
  } cases[] = {
      {"a chain of relative links and an absolute link",
       {"-l", "backup", "-o", "out\\chain.csv", "-q", "out\\absolute.qif"},
       {{"real/target.csv", csv_}, {"real/target.qif", qif_}}},
      {"a Windows name of the link",
       {"-l", "backup", "-o", windowsPath(path("out/link.csv"))},
       {{"real/target.csv", csv_}}},
      {"a link to a folder on the way",
       {"-l", "backup", "-o", "folder\\folder.csv"},
       {{"real/folder.csv", csv_}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [file, content] : c.written)
      std::ofstream(path(file), std::ios::binary | std::ios::trunc) << "old\n";
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const auto& [file, content] : c.written)
      EXPECT_TRUE(sameBytes(readFileBytes(path(file)), content)) << file;
    EXPECT_EQ(fs::read_symlink(path("out/link.csv")), "../real/target.csv");
    EXPECT_EQ(fs::read_symlink(path("out/chain.csv")), "link.csv");
    EXPECT_EQ(fs::read_symlink(path("out/absolute.qif")), path("real/target.qif"));
    EXPECT_TRUE(fs::is_symlink(path("folder")));
    EXPECT_EQ(folderEntries(path("out")),
              (std::vector<std::string>{"absolute.qif", "chain.csv", "link.csv"}));
    EXPECT_EQ(folderEntries(path("real")),
              (std::vector<std::string>{"folder.csv", "target.csv", "target.qif"}));
  }

  // The CSV output through a link and the QIF output by the file's own name
  // are one file.
  const ProgramResult same = run({"-l", "backup", "-o", "out\\link.csv", "-q", "real\\target.csv"});
  EXPECT_EQ(same.exitStatus, 1);
  EXPECT_EQ(same.err,
            "Refusing to write out\\link.csv: the CSV and QIF outputs are the same file\r\n");
}

}  // namespace
