// The built program never costs its user a file: outputs appear whole or not
// at all, whatever fails or interrupts the run; links, other spellings and
// devices are handled as what they lead to; the backups are read without
// being taken whole into memory and never written. Each case checks the exit
// status, both output streams and every file of the folder afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const int kNobodyId = 65534;

fixture::Bytes transactions(size_t count, size_t textLength) {
  return sample::transactionFile(count, std::min<size_t>(textLength, 99),
                                 std::min<size_t>(textLength * 3, 304));
}

class OutputSafety : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    fs::create_directories(folder_ + "/db");
    fs::create_directories(folder_ + "/out");
    ASSERT_TRUE(fixture::writeFile(folder_ + "/db/QMXListDB.pdb", sample::listFile().build()));
    ASSERT_TRUE(fixture::writeFile(folder_ + "/db/QMXTransDB.pdb", transactions(3, 10)));
    // What a good run writes, to compare with.
    const ProgramResult good =
        run({"-l", "db", "-o", "expected.csv", "-q", "expected.qif"}, RunSettings());
    ASSERT_EQ(good.exitStatus, 0) << good.err;
    expectedCsv_ = readFileBytes(path("expected.csv"));
    expectedQif_ = readFileBytes(path("expected.qif"));
    fs::remove(path("expected.csv"));
    fs::remove(path("expected.qif"));
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  ProgramResult run(const std::vector<std::string>& arguments, const RunSettings& settings) {
    return runProgramWith(folder_, QMX_BINARY, arguments, settings);
  }
  // No temporary file anywhere in the folder.
  void expectNoLeftovers() {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder_, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      const std::string name = it->path().filename().string();
      EXPECT_EQ(name.find(".qmxexport-"), std::string::npos) << it->path() << " was left behind";
    }
  }

  ScratchFolder scratch_;
  std::string folder_ = scratch_.path();
  std::string expectedCsv_;
  std::string expectedQif_;
};

// Runs where something goes wrong: nothing of the folder may change but for
// the files listed as written.
struct FailureCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string err;
  RunSettings settings;
};

TEST_F(OutputSafety, FailedRunsLeaveEveryFileAsItWas) {
  std::ofstream(path("out/x.csv")) << "the previous export\n";
  std::ofstream(path("out/x.qif")) << "!Type:Bank\nthe previous QIF\n";
  fs::create_symlink("/dev/full", path("out/full.csv"));
  fs::create_directories(path("out/taken.csv"));
  RunSettings smallFiles;
  smallFiles.fileSizeLimit = 200;  // below either output's size
  const FailureCase cases[] = {
      {"a file-size limit",
       {"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif"},
       "Unable to write output file: out/x.csv (File too large)\nUnable to write output file: "
       "out/x.qif (File too large)\n",
       smallFiles},
      {"a device that is always full",
       {"-l", "db", "-o", "out/full.csv", "-q", "out/x.qif"},
       "Unable to write output file: out/full.csv (No space left on device)\n"
       "Not written either, so that both outputs stay as they were: out/x.qif\n",
       RunSettings()},
      {"a folder where the CSV file should go",
       {"-l", "db", "-o", "out/taken.csv", "-q", "out/x.qif"},
       "Refusing to write out/taken.csv: it names a folder, not a file\n",
       RunSettings()},
      {"a missing folder for the QIF file",
       {"-l", "db", "-o", "out/x.csv", "-q", "out/none/x.qif"},
       "Unable to write output file: out/none/x.qif (No such file or directory)\n"
       "Not written either, so that both outputs stay as they were: out/x.csv\n",
       RunSettings()},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = folderSnapshot(folder_);
    const ProgramResult r = run(c.arguments, c.settings);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(folder_), before);
  }
  EXPECT_TRUE(fs::is_symlink(path("out/full.csv")));
}

// As an ordinary user: a folder that takes no new file, a read-only file,
// and a second move that fails after the first has replaced its file.
TEST_F(OutputSafety, FailedRunsOfAnOrdinaryUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to run the program as another user";
  if (!temporaryFolderReachableBy(kNobodyId))
    GTEST_SKIP() << "the user nobody cannot use the temporary folder " << fs::temp_directory_path();
  fs::permissions(folder_, fs::perms::all);
  fs::permissions(path("out"), fs::perms::all);
  fs::create_directories(path("locked"));
  fs::permissions(path("locked"), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  std::ofstream(path("locked/x.csv")) << "the previous export\n";
  fs::permissions(path("locked/x.csv"), fs::perms::all);  // writable, but not its folder
  std::ofstream(path("out/readonly.qif")) << "keep me\n";
  ASSERT_EQ(chown(path("out/readonly.qif").c_str(), kNobodyId, kNobodyId), 0);
  fs::permissions(path("out/readonly.qif"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::ofstream(path("out/readonly.xlsx")) << "keep me too\n";
  ASSERT_EQ(chown(path("out/readonly.xlsx").c_str(), kNobodyId, kNobodyId), 0);
  fs::permissions(path("out/readonly.xlsx"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(path("closed/sub"));
  std::ofstream(path("closed/x.csv")) << "the previous export\n";
  fs::permissions(path("closed"), fs::perms::owner_all);  // others may not look in
  RunSettings nobody;
  nobody.userId = kNobodyId;
  const FailureCase cases[] = {
      {"a folder that may not be looked into",
       {"-l", "db", "-o", "closed/x.csv"},
       "Unable to write output file: closed/x.csv (the folder closed may not be looked into)\n",
       nobody},
      {"a folder inside a folder that may not be looked into",
       {"-l", "db", "-o", "out/new.csv", "-q", "closed/sub/x.qif"},
       "Unable to write output file: closed/sub/x.qif (the folder closed may not be looked "
       "into)\n",
       nobody},
      {"a folder without write permission",
       {"-l", "db", "-o", "locked/x.csv"},
       "Unable to write output file: locked/x.csv (Permission denied)\n",
       nobody},
      {"a read-only file",
       {"-l", "db", "-o", "out/new.csv", "-q", "out/readonly.qif"},
       "Unable to write output file: out/readonly.qif (Permission denied)\n"
       "Not written either, so that both outputs stay as they were: out/new.csv\n",
       nobody},
      {"a read-only workbook",
       {"-l", "db", "-o", "out/new.csv", "-q", "out/new.qif", "-x", "out/readonly.xlsx"},
       "Unable to write output file: out/readonly.xlsx (Permission denied)\n"
       "Not written either, so that all outputs stay as they were: out/new.csv\n"
       "Not written either, so that all outputs stay as they were: out/new.qif\n",
       nobody},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = folderSnapshot(folder_);
    const ProgramResult r = run(c.arguments, c.settings);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(folder_), before);
  }

  // In a folder with the sticky bit, a file of another user cannot be
  // replaced, though new files can be made there: the QIF move fails after
  // the CSV file was replaced, and the run says so.
  fs::create_directories(path("shared"));
  fs::permissions(path("shared"), fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(path("shared/x.qif")) << "root's file\n";
  fs::permissions(path("shared/x.qif"), fs::perms::all);
  const ProgramResult r = run({"-l", "db", "-o", "out/y.csv", "-q", "shared/x.qif"}, nobody);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err,
            "Unable to write output file: shared/x.qif (Operation not permitted)\n"
            "Already replaced with the new export: out/y.csv\n");
  EXPECT_EQ(readFileBytes(path("out/y.csv")), expectedCsv_);
  EXPECT_EQ(readFileBytes(path("shared/x.qif")), "root's file\n");
  expectNoLeftovers();
}

// Links lead to the file that gets the content; the links stay links.
TEST_F(OutputSafety, LinksKeepBeingLinks) {
  fs::create_directories(path("real"));
  std::ofstream(path("real/target.csv")) << "old\n";
  fs::create_symlink("../real/target.csv", path("out/link.csv"));
  fs::create_symlink("missing.qif", path("out/dangling.qif"));
  fs::create_symlink("link.csv", path("out/chain.csv"));
  const ProgramResult r =
      run({"-l", "db", "-o", "out/chain.csv", "-q", "out/dangling.qif"}, RunSettings());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(path("out/chain.csv")));
  EXPECT_TRUE(fs::is_symlink(path("out/link.csv")));
  EXPECT_TRUE(fs::is_symlink(path("out/dangling.qif")));
  EXPECT_EQ(readFileBytes(path("real/target.csv")), expectedCsv_);
  EXPECT_EQ(readFileBytes(path("out/missing.qif")), expectedQif_);
  expectNoLeftovers();

  // A loop of links cannot be followed: nothing is written.
  fs::create_symlink("loop2.csv", path("out/loop1.csv"));
  fs::create_symlink("loop1.csv", path("out/loop2.csv"));
  const auto before = folderSnapshot(folder_);
  const ProgramResult loop = run({"-l", "db", "-o", "out/loop1.csv"}, RunSettings());
  EXPECT_EQ(loop.exitStatus, 1);
  EXPECT_EQ(loop.err,
            "Refusing to write out/loop1.csv: it cannot be told whether it is the backup database "
            "db/QMXListDB.pdb\n");
  EXPECT_EQ(folderSnapshot(folder_), before);
}

// A replaced file keeps its permission bits; a new one gets what an
// ordinary new file gets under the umask.
TEST_F(OutputSafety, PermissionsAreThoseOfTheFileOrOfANewFile) {
  std::ofstream(path("out/kept.csv")) << "old\n";
  fs::permissions(path("out/kept.csv"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  RunSettings strict;
  strict.fileCreationMask = 027;
  const ProgramResult r = run({"-l", "db", "-o", "out/kept.csv", "-q", "out/new.qif"}, strict);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(fs::status(path("out/kept.csv")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(path("out/new.qif")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  RunSettings open;
  open.fileCreationMask = 0;
  fs::remove(path("out/new.qif"));
  ASSERT_EQ(run({"-l", "db", "-q", "out/new.qif"}, open).exitStatus, 0);
  EXPECT_EQ(fs::status(path("out/new.qif")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
}

#ifdef __linux__
// A replaced file keeps its extended attributes (user tags here); a new file
// gets none.
TEST_F(OutputSafety, ReplacedFilesKeepTheirExtendedAttributes) {
  const std::string kept = path("out/kept.csv");
  std::ofstream(kept) << "old\n";
  const std::string binary("\0\x01\xFF tag", 7);
  if (setxattr(kept.c_str(), "user.qmx.comment", "keep me", 7, 0) != 0) {
    GTEST_SKIP() << "the filesystem under " << folder_
                 << " takes no user extended attributes: " << strerror(errno);
  }
  ASSERT_EQ(setxattr(kept.c_str(), "user.qmx.binary", binary.data(), binary.size(), 0), 0);
  ASSERT_EQ(setxattr(kept.c_str(), "user.qmx.empty", "", 0, 0), 0);
  const ProgramResult r =
      run({"-l", "db", "-o", "out/kept.csv", "-q", "out/new.qif"}, RunSettings());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readFileBytes(kept), expectedCsv_);
  auto attribute = [](const std::string& file, const char* name) {
    std::string value(64, '\0');
    const ssize_t size = getxattr(file.c_str(), name, value.data(), value.size());
    return size < 0 ? std::string("<none>") : value.substr(0, static_cast<size_t>(size));
  };
  EXPECT_EQ(attribute(kept, "user.qmx.comment"), "keep me");
  EXPECT_EQ(attribute(kept, "user.qmx.binary"), binary);
  EXPECT_EQ(attribute(kept, "user.qmx.empty"), "");
  std::string names(256, '\0');
  const ssize_t size = listxattr(path("out/new.qif").c_str(), names.data(), names.size());
  EXPECT_EQ(names.substr(0, static_cast<size_t>(std::max<ssize_t>(size, 0))).find("user."),
            std::string::npos);
  expectNoLeftovers();
}
#endif

// Other spellings of a backup database, or of the other output, are refused
// before anything is opened.
TEST_F(OutputSafety, NoSpellingOfOneFileGetsThrough) {
  fs::create_directories(path("real"));
  fs::create_directory_symlink("real", path("alias"));
  fs::create_directory_symlink("db", path("dbalias"));
  fs::create_hard_link(path("db/QMXListDB.pdb"), path("out/hard.pdb"));
  fs::create_symlink("../db/QMXTransDB.pdb", path("out/soft.pdb"));
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"-o", "out/hard.pdb"},
       "Refusing to write out/hard.pdb: it is the backup database db/QMXListDB.pdb\n"},
      {{"-q", "out/soft.pdb"},
       "Refusing to write out/soft.pdb: it is the backup database db/QMXTransDB.pdb\n"},
      {{"-o", "dbalias/QMXListDB.pdb"},
       "Refusing to write dbalias/QMXListDB.pdb: it is the backup database db/QMXListDB.pdb\n"},
      {{"-o", "db/../db//QMXTransDB.pdb"},
       "Refusing to write db/../db//QMXTransDB.pdb: it is the backup database "
       "db/QMXTransDB.pdb\n"},
      {{"-o", "real/both.txt", "-q", "alias/both.txt"},
       "Refusing to write real/both.txt: the CSV and QIF outputs are the same file\n"},
      {{"-o", "./real/./both.txt", "-q", "real//both.txt"},
       "Refusing to write ./real/./both.txt: the CSV and QIF outputs are the same file\n"},
      {{"-o", "out/hard.pdb", "-q", "out/../out/hard.pdb"},
       "Refusing to write out/hard.pdb: it is the backup database db/QMXListDB.pdb\n"},
      // New names that a case-insensitive volume takes for one file.
      {{"-o", "real/Out.txt", "-q", "real/out.txt"},
       "Refusing to write real/Out.txt: the CSV and QIF outputs are the same file\n"},
      {{"-o", "real/\u00C9T\u00C9 \u0141\u00D3D\u0179.txt", "-q",
        "alias/\u00E9t\u00E9 \u0142\u00F3d\u017A.TXT"},
       "Refusing to write real/\u00C9T\u00C9 \u0141\u00D3D\u0179.txt: the CSV and QIF outputs "
       "are the same file\n"},
      {{"-o", "real/\u041E\u0422\u0427\u0401\u0422.txt", "-q",
        "real/\u043E\u0442\u0447\u0451\u0442.txt"},
       "Refusing to write real/\u041E\u0422\u0427\u0401\u0422.txt: the CSV and QIF outputs "
       "are the same file\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"-l", "db"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(arguments.back());
    const auto before = folderSnapshot(folder_);
    const ProgramResult r = run(arguments, RunSettings());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(folder_), before);
  }
  // Two names in one folder that only look alike are two files; so are
  // bytes that are not UTF-8 (Latin-1 capital and small E acute).
  const ProgramResult r = run({"-l", "db", "-o", "real/a.txt", "-q", "alias/b.txt"}, RunSettings());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readFileBytes(path("real/a.txt")), expectedCsv_);
  EXPECT_EQ(readFileBytes(path("real/b.txt")), expectedQif_);
  const ProgramResult bytes =
      run({"-l", "db", "-o", "real/\xC9.txt", "-q", "real/\xE9.txt"}, RunSettings());
  EXPECT_EQ(bytes.exitStatus, 0) << bytes.err;
  EXPECT_EQ(readFileBytes(path("real/\xC9.txt")), expectedCsv_);
  EXPECT_EQ(readFileBytes(path("real/\xE9.txt")), expectedQif_);

  // An existing file is compared by identity: on a volume that tells case,
  // a new name in other letters is another file.
  std::ofstream(path("real/case.txt")) << "old\n";
  if (fs::exists(path("real/CASE.TXT")))
    GTEST_SKIP() << "the test's folder is on a case-insensitive volume";
  const ProgramResult cased =
      run({"-l", "db", "-o", "real/Case.txt", "-q", "real/case.txt"}, RunSettings());
  EXPECT_EQ(cased.exitStatus, 0) << cased.err;
  EXPECT_EQ(readFileBytes(path("real/Case.txt")), expectedCsv_);
  EXPECT_EQ(readFileBytes(path("real/case.txt")), expectedQif_);
}

// After each move its folder is put on the disk, so that a power cut cannot
// lose the new name: the system calls show the folder opened and synced
// after the rename and before the next one.
TEST_F(OutputSafety, EachMoveIsSyncedToItsFolder) {
  const char* runner = std::getenv("QMX_RUNNER");
  if (runner != nullptr && *runner != '\0')
    GTEST_SKIP() << "the program runs under " << runner << ", which strace would trace";
  const std::string strace = "/usr/bin/strace";
  if (!fs::exists(strace) ||
      runProgramIn(folder_, strace, {"-o", "/dev/null", "true"}).exitStatus != 0)
    GTEST_SKIP() << "strace is not installed or may not trace here";
  fs::create_directories(path("other"));
  std::ofstream(path("out/x.csv")) << "the previous export\n";
  // The leak checker of a sanitizer build cannot work under a tracer.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string sanitizerOptions = sanitizer == nullptr ? "" : sanitizer;
  if (sanitizer != nullptr)
    setenv("ASAN_OPTIONS", (sanitizerOptions + ":detect_leaks=0").c_str(), 1);
  const ProgramResult r = runProgramIn(
      folder_, strace,
      {"-o", path("trace.txt"), "-e", "trace=rename,renameat,renameat2,openat,open,fsync",
       QMX_BINARY, "-l", "db", "-o", "out/x.csv", "-q", "other/x.qif"});
  if (sanitizer != nullptr)
    setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readFileBytes(path("out/x.csv")), expectedCsv_);
  std::istringstream trace(readFileBytes(path("trace.txt")));
  std::vector<std::string> calls;
  for (std::string line; std::getline(trace, line);) {
    // strace pads the results into a column: one blank before "=".
    line.erase(
        std::unique(line.begin(), line.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
        line.end());
    calls.push_back(line);
  }
  for (const auto& output :
       {std::make_pair("out/x.csv", "out"), std::make_pair("other/x.qif", "other")}) {
    SCOPED_TRACE(output.first);
    const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
      return call.rfind("rename", 0) == 0 &&
             call.find(std::string(", \"") + output.first + "\"") != std::string::npos &&
             call.find(") = 0") != std::string::npos;
    });
    ASSERT_NE(renamed, calls.end()) << "no move to the file";
    bool synced = false;
    std::string folderDescriptor;
    for (auto it = renamed + 1; it != calls.end() && it->rfind("rename", 0) != 0; ++it) {
      const std::string opening = std::string("\"") + output.second + "\", O_RDONLY";
      const size_t result = it->rfind(") = ");
      if (it->find(opening) != std::string::npos && result != std::string::npos)
        folderDescriptor = it->substr(result + 4);
      if (!folderDescriptor.empty() && *it == "fsync(" + folderDescriptor + ") = 0")
        synced = true;
    }
    EXPECT_TRUE(synced) << "the folder was not synced after the move";
  }
}

// Standard output that is a backup file, by any name, is refused before
// anything is read; the backup keeps every byte. Standard output that is
// another file gets the CSV lines.
TEST_F(OutputSafety, StandardOutputNeverFeedsABackup) {
  fs::create_hard_link(path("db/QMXListDB.pdb"), path("out/hard.pdb"));
  fs::create_symlink("../db/QMXTransDB.pdb", path("out/soft.pdb"));
  const struct {
    std::string standardOutput;
    std::vector<std::string> extra;
    std::string err;
  } cases[] = {
      {"db/QMXTransDB.pdb",
       {},
       "Refusing to write to standard output: it is the backup database db/QMXTransDB.pdb\n"},
      {"out/hard.pdb",
       {"-q", "out/x.qif"},
       "Refusing to write to standard output: it is the backup database db/QMXListDB.pdb\n"},
      {"out/soft.pdb",
       {"-o", "out/x.csv"},
       "Refusing to write to standard output: it is the backup database db/QMXTransDB.pdb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standardOutput);
    std::vector<std::string> arguments = {"-l", "db"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    RunSettings settings;
    settings.standardOutputFile = c.standardOutput;
    settings.appendStandardOutput = true;
    const auto before = folderSnapshot(folder_);
    const ProgramResult r = run(arguments, settings);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(folder_), before);
  }

  // With `>` the shell has emptied the backup already; the run says why it
  // stops instead of writing into what is left.
  RunSettings emptied;
  emptied.standardOutputFile = "db/QMXListDB.pdb";
  const ProgramResult truncated = run({"-l", "db"}, emptied);
  EXPECT_EQ(truncated.exitStatus, 1);
  EXPECT_EQ(truncated.err,
            "Refusing to write to standard output: it is the backup database db/QMXListDB.pdb\n");
  EXPECT_EQ(readFileBytes(path("db/QMXListDB.pdb")), "");

  ASSERT_TRUE(fixture::writeFile(path("db/QMXListDB.pdb"), sample::listFile().build()));
  RunSettings toFile;
  toFile.standardOutputFile = "out/lines.csv";
  const ProgramResult r = run({"-l", "db"}, toFile);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFileBytes(path("out/lines.csv")), expectedCsv_);
}

// A damaged backup exports what could be read only to names that are new;
// when any requested file is there already (also through a link), nothing
// is written and the run says how to keep the rest. A device holds no
// earlier export.
TEST_F(OutputSafety, DamagedBackupNeverReplacesAnEarlierExport) {
  fs::create_directories(path("damaged"));
  const fixture::Bytes list = sample::listFile().build();
  ASSERT_TRUE(fixture::writeFile(path("damaged/QMXListDB.pdb"),
                                 fixture::Bytes(list.begin(), list.end() - 2)));
  fs::copy_file(path("db/QMXTransDB.pdb"), path("damaged/QMXTransDB.pdb"));
  std::ofstream(path("out/x.csv")) << "yesterday's export\n";
  std::ofstream(path("out/x.qif")) << "!Type:Bank\nyesterday's QIF\n";
  fs::create_symlink("x.csv", path("out/link.csv"));
  fs::create_symlink("/dev/null", path("out/null.csv"));
  const std::string warning = "Warning: damaged/QMXListDB.pdb is damaged: 1 of " +
                              std::to_string(sample::listFile().entries.size()) +
                              " records could not be read\n";
  auto notReplaced = [](const std::string& name) {
    return "Not replaced: " + name +
           " already exists, and the backup is damaged. To keep what could be read, export to "
           "a new file name.\n";
  };
  const struct {
    std::vector<std::string> outputs;
    std::string err;
  } refusedRuns[] = {
      {{"-o", "out/x.csv", "-q", "out/x.qif"},
       warning + notReplaced("out/x.csv") + notReplaced("out/x.qif")},
      {{"-o", "out/new.csv", "-q", "out/x.qif"},
       warning + notReplaced("out/x.qif") + "Not written either: out/new.csv\n"},
      {{"-o", "out/link.csv"}, warning + notReplaced("out/link.csv")},
      {{"-o", "out/null.csv", "-q", "out/x.qif"}, warning + notReplaced("out/x.qif")},
  };
  for (const auto& c : refusedRuns) {
    std::vector<std::string> arguments = {"-l", "damaged"};
    arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
    SCOPED_TRACE(c.outputs[1]);
    const auto before = folderSnapshot(folder_);
    const ProgramResult r = run(arguments, RunSettings());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(folder_), before);
  }

  // New names, a dangling link's file, a device and standard output get
  // what could be read, and the run still ends with status 1.
  const ProgramResult whole = run({"-l", "damaged", "-o", "whole.csv"}, RunSettings());
  ASSERT_EQ(whole.exitStatus, 1);
  const std::string partialCsv = readFileBytes(path("whole.csv"));
  EXPECT_FALSE(partialCsv.empty());
  fs::create_symlink("target.csv", path("out/dangling.csv"));
  const struct {
    std::vector<std::string> outputs;
    std::vector<std::string> written;
  } partialRuns[] = {
      {{"-o", "out/new.csv", "-q", "out/new.qif"}, {"out/new.csv", "out/new.qif"}},
      {{"-o", "out/dangling.csv"}, {"out/target.csv"}},
      {{"-o", "out/null.csv", "-q", "out/other.qif"}, {"out/other.qif"}},
      {{}, {}},
  };
  for (const auto& c : partialRuns) {
    std::vector<std::string> arguments = {"-l", "damaged"};
    arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
    SCOPED_TRACE(c.outputs.empty() ? "standard output" : c.outputs[1]);
    auto expected = folderSnapshot(folder_);
    const ProgramResult r = run(arguments, RunSettings());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, warning);
    EXPECT_EQ(r.out, c.outputs.empty() ? partialCsv : "");
    for (const std::string& name : c.written) {
      EXPECT_FALSE(readFileBytes(path(name)).empty()) << name;
      expected[name] = readFileBytes(path(name));
    }
    EXPECT_EQ(folderSnapshot(folder_), expected);
  }
  EXPECT_EQ(readFileBytes(path("out/target.csv")), partialCsv);
  EXPECT_TRUE(fs::is_symlink(path("out/dangling.csv")));
  expectNoLeftovers();
}

// Anything named like a backup that is not one is refused without being
// read whole, and without waiting for a pipe.
TEST_F(OutputSafety, InputsThatAreNotBackupsAreRefusedQuickly) {
  fs::create_directories(path("zero"));
  fs::create_symlink("/dev/zero", path("zero/QMXListDB.pdb"));
  fs::copy_file(path("db/QMXTransDB.pdb"), path("zero/QMXTransDB.pdb"));
  fs::create_directories(path("fifo"));
  fs::copy_file(path("db/QMXListDB.pdb"), path("fifo/QMXListDB.pdb"));
  ASSERT_EQ(mkfifo(path("fifo/QMXTransDB.pdb").c_str(), 0600), 0);
  fs::create_directories(path("huge"));
  {
    std::ofstream huge(path("huge/QMXListDB.pdb"));
    huge << "not a backup";
  }
  fs::resize_file(path("huge/QMXListDB.pdb"), 3ull << 30);  // sparse: takes no disk
  fs::copy_file(path("db/QMXTransDB.pdb"), path("huge/QMXTransDB.pdb"));
  fs::create_directories(path("folder/QMXListDB.pdb"));
  fs::copy_file(path("db/QMXTransDB.pdb"), path("folder/QMXTransDB.pdb"));
  for (const char* name : {"zero", "fifo", "huge", "folder"}) {
    SCOPED_TRACE(name);
    const bool listIsBad = std::string(name) != "fifo";
    const std::string bad = std::string(name) + (listIsBad ? "/QMXListDB.pdb" : "/QMXTransDB.pdb");
    RunSettings limited;
    limited.fileSizeLimit = 1 << 20;
    const ProgramResult r = run({"-l", name, "-o", "out/x.csv"}, limited);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "Unable to find PDB file: " + bad + "\n");
    EXPECT_FALSE(fs::exists(path("out/x.csv")));
  }
  expectNoLeftovers();
}

// Running out of memory is reported like any other failure, and leaves no
// temporary file. (Not under a sanitizer or valgrind, which need the address
// space themselves.)
TEST_F(OutputSafety, RunningOutOfMemoryIsReported) {
  const char* runner = std::getenv("QMX_RUNNER");
  if ((runner != nullptr && *runner != '\0') || std::getenv("ASAN_OPTIONS") != nullptr)
    GTEST_SKIP() << "the address space is not the program's own";
  ASSERT_TRUE(fixture::writeFile(path("db/QMXTransDB.pdb"), transactions(65535, 10)));
  std::ofstream(path("out/x.csv")) << "the previous export\n";
  const auto before = folderSnapshot(folder_);
  RunSettings small;
  small.memoryLimit = 24 << 20;  // the records alone need about 30 MiB
  const ProgramResult r = run({"-l", "db", "-o", "out/x.csv"}, small);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, "Error: not enough memory to finish the export\n");
  EXPECT_EQ(folderSnapshot(folder_), before);
}

// A full standard output is a failure for every answer printed there.
TEST_F(OutputSafety, FullStandardOutputFailsEveryAnswer) {
  if (!fs::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  const struct {
    const char* arguments;
    int status;
  } cases[] = {
      {"--version", 1}, {"-?", 1}, {"-l db", 1},  // the CSV lines
  };
  fs::create_directories(path("broken"));
  std::ofstream(path("broken/QMXListDB.pdb")) << "x";
  std::ofstream(path("broken/QMXTransDB.pdb")) << "x";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramResult r = runProgramIn(
        folder_, "/bin/sh",
        {"-c", std::string("'") + QMX_BINARY + "' " + c.arguments + " > /dev/full </dev/null"});
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_NE(r.err.find("Unable to write to standard output\n"), std::string::npos) << r.err;
  }
  const ProgramResult broken = runProgramIn(
      folder_, "/bin/sh", {"-c", std::string("'") + QMX_BINARY + "' -l broken > /dev/full"});
  EXPECT_EQ(broken.exitStatus, 1);
  EXPECT_EQ(broken.err, "Unable to write to standard output\n");
}

// A program started in the background, for interrupting it, with every
// signal at its default action but those in `ignored`, and no core files.
struct Started {
  pid_t pid = -1;
};

Started start(const std::string& folder, const std::vector<std::string>& arguments,
              const std::vector<int>& ignored = {}) {
  std::vector<std::string> command = {QMX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  Started started;
  started.pid = fork();
  if (started.pid == 0) {
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
      signal(signalNumber, SIG_DFL);
    for (int signalNumber : ignored)
      signal(signalNumber, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (chdir(folder.c_str()) != 0)
      _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return started;
}

// Waits for progress: the temporary CSV file past its first megabyte. False
// when the program ended before that.
bool waitForGrowth(const std::string& folder, pid_t pid) {
  int status = 0;
  while (temporaryFileSize(folder) < (1 << 20)) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return false;
  }
  return true;
}

struct EndingSignal {
  int number;
  std::string name;
};

// Every signal whose default action ends a program and that a program may
// catch (not SIGKILL; not the two the C library keeps below SIGRTMIN).
std::vector<EndingSignal> endingSignals() {
  std::vector<EndingSignal> signals = {
      {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
      {SIGILL, "SIGILL"},       {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
      {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"},
      {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
      {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGSYS, "SIGSYS"},
#ifdef __linux__
      {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},   {SIGSTKFLT, "SIGSTKFLT"},
#endif
  };
  // A sanitizer reports these itself, and then the files are its matter.
  if (std::getenv("ASAN_OPTIONS") == nullptr) {
    signals.push_back({SIGSEGV, "SIGSEGV"});
    signals.push_back({SIGBUS, "SIGBUS"});
    signals.push_back({SIGFPE, "SIGFPE"});
  }
#ifdef SIGRTMIN
  // The real-time signals are one range: its ends and their neighbours.
  for (int number : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX})
    signals.push_back({number, "SIGRTMIN+" + std::to_string(number - SIGRTMIN)});
#endif
  return signals;
}

// A signal that ends the program, at any moment of the writing, leaves
// every destination as it was and no temporary file; the program ends by
// the signal itself. The signal is sent once the temporary file has grown,
// never after a delay.
TEST_F(OutputSafety, InterruptsLeaveEveryDestinationAsItWas) {
  ASSERT_TRUE(fixture::writeFile(path("db/QMXTransDB.pdb"), transactions(65535, 200)));
  std::ofstream(path("out/x.csv")) << "the previous export\n";
  const auto before = folderSnapshot(folder_);
  for (const EndingSignal& ending : endingSignals()) {
    SCOPED_TRACE(ending.name);
    const Started program = start(folder_, {"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif"});
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(waitForGrowth(path("out"), program.pid))
        << "the export ended before it could be interrupted";
    kill(program.pid, ending.number);
    int status = 0;
    ASSERT_EQ(waitpid(program.pid, &status, 0), program.pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), ending.number);
    EXPECT_EQ(folderSnapshot(folder_), before);
  }
}

// Signals the program was started with ignored (nohup) stay ignored: the
// export goes on to the end.
TEST_F(OutputSafety, IgnoredSignalsStayIgnored) {
  ASSERT_TRUE(fixture::writeFile(path("db/QMXTransDB.pdb"), transactions(65535, 200)));
  std::vector<int> ignored = {SIGHUP, SIGTERM, SIGVTALRM};
#ifdef SIGRTMIN
  ignored.push_back(SIGRTMIN);
#endif
  const Started program =
      start(folder_, {"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif"}, ignored);
  ASSERT_GT(program.pid, 0);
  ASSERT_TRUE(waitForGrowth(path("out"), program.pid));
  for (int signalNumber : ignored)
    kill(program.pid, signalNumber);
  int status = 0;
  ASSERT_EQ(waitpid(program.pid, &status, 0), program.pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(fs::file_size(path("out/x.csv")), 1u << 20);
  EXPECT_TRUE(fs::exists(path("out/x.qif")));
  expectNoLeftovers();
}

}  // namespace
