// The Windows build never overwrites a backup or mixes its outputs, however
// a Windows user spells the name: another drive letter for the same folder,
// letter case, the short 8.3 name, trailing dots and blanks on a folder,
// the \\?\ and \\.\ prefixes. Its outputs replace files whole, through a temporary file.
//
// Run by scripts/test_windows.sh with QMX_WINDOWS_PROGRAM naming the .exe,
// QMX_WINDOWS_RUNNER the program that starts it (Wine) and WINEPREFIX its
// prefix, where drive B: is made for the test; skipped without them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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

std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// What a command prints on its standard output, without the line end.
std::string outputOf(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return text;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
    text += buffer.data();
  pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

class WindowsSafetyTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    fs::create_directories(folder_ + "/backup");
    ASSERT_TRUE(fixture::writeFile(folder_ + "/backup/QMXListDB.pdb", sample::listFile().build()));
    fixture::PdbFile transactions = fixture::transactionFile();
    fixture::Txn txn;
    txn.day = 15;
    txn.month = 3;
    txn.year = 2004;
    txn.accountId = sample::kChecking;
    txn.currencyId = sample::kUsd;
    txn.amount = txn.accountAmount = 12.5;
    txn.payee = "Grocer";
    transactions.addRecord(fixture::transactionRecord(txn), 1);
    ASSERT_TRUE(fixture::writeFile(folder_ + "/backup/QMXTransDB.pdb", transactions.build()));
    listBytes_ = readFileBytes(folder_ + "/backup/QMXListDB.pdb");
    transactionBytes_ = readFileBytes(folder_ + "/backup/QMXTransDB.pdb");
    // Drive B: is the backup folder under a second name, as subst or a
    // mapped network drive makes it.
    drive_ = wine_.prefix + "/dosdevices/b:";
    fs::remove(drive_);
    fs::create_directory_symlink(folder_ + "/backup", drive_);
  }
  void TearDown() override {
    if (!drive_.empty())
      fs::remove(drive_);
  }

  ProgramResult run(const std::vector<std::string>& arguments) {
    return runWindowsProgram(wine_, folder_, arguments);
  }
  std::string backup() const { return windowsPath(folder_ + "/backup"); }
  void expectBackupUnchanged() {
    EXPECT_EQ(readFileBytes(folder_ + "/backup/QMXListDB.pdb"), listBytes_);
    EXPECT_EQ(readFileBytes(folder_ + "/backup/QMXTransDB.pdb"), transactionBytes_);
  }
  ScratchFolder scratch_;
  std::string folder_ = scratch_.path();
  WineSetup wine_;
  std::string drive_;
  std::string listBytes_;
  std::string transactionBytes_;
};

TEST_F(WindowsSafetyTest, NoSpellingOfABackupIsWritten) {
  const std::string list = backup() + "\\QMXListDB.pdb";
  const std::string transactions = backup() + "\\QMXTransDB.pdb";
  // The short name Wine gives the list database, as a Windows user sees it.
  const std::string shortName =
      outputOf("'" + wine_.runner + "' winepath -s '" + list + "' 2>/dev/null");
  const std::vector<std::string> spellings = {
      "B:\\QMXListDB.pdb",
      "b:\\qmxtransdb.PDB",
      backup() + "\\qmxlistdb.pdb",
      upperCase(transactions),
      backup() + ".\\QMXListDB.pdb",
      "\\\\?\\" + list,
      "\\\\.\\" + transactions,
      backup() + "\\.\\..\\backup\\\\QMXListDB.pdb",
      shortName,
  };
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    if (spelling.empty())
      continue;  // no short name could be had
    const ProgramResult r = run({"-l", backup(), "-o", spelling});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err.rfind("Refusing to write " + spelling + ": it is the backup database ", 0), 0u)
        << r.err;
    expectBackupUnchanged();
  }
  EXPECT_NE(shortName.find('~'), std::string::npos) << "no short name: " << shortName;
}

TEST_F(WindowsSafetyTest, OneFileForBothOutputsIsRefused) {
  fs::create_directories(folder_ + "/out");
  const std::string out = windowsPath(folder_ + "/out");
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {out + "\\case.csv", out + "\\CASE.CSV"},
      {out + "\\both.txt", out + ". \\BOTH.TXT"},
      {"B:\\both.csv", backup() + "\\BOTH.csv"},
  };
  for (const auto& [csv, qif] : pairs) {
    SCOPED_TRACE(csv + " and " + qif);
    const ProgramResult r = run({"-l", backup(), "-o", csv, "-q", qif});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err,
              "Refusing to write " + csv + ": the CSV and QIF outputs are the same file\r\n");
  }
  EXPECT_TRUE(folderEntries(folder_ + "/out").empty());
  EXPECT_EQ(folderEntries(folder_ + "/backup"),
            (std::vector<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb"}));

  // A workbook's name always ends in .xlsx, a CSV file's never does; but
  // the short name of workbook.xlsx (WORKBO~1.XLS) names the same file.
  std::ofstream(folder_ + "/out/workbook.xlsx") << "the previous workbook";
  const std::string shortName =
      outputOf("'" + wine_.runner + "' winepath -s '" + out + "\\workbook.xlsx' 2>/dev/null");
  ASSERT_NE(shortName.find('~'), std::string::npos) << "no short name: " << shortName;
  const ProgramResult r = run({"-l", backup(), "-o", shortName, "-x", out + "\\workbook.xlsx"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, "Refusing to write " + shortName +
                       ": the CSV and workbook outputs are the same file\r\n");
  EXPECT_EQ(readFileBytes(folder_ + "/out/workbook.xlsx"), "the previous workbook");
  EXPECT_EQ(folderEntries(folder_ + "/out"), std::vector<std::string>{"workbook.xlsx"});
}

// Through the second drive letter an output is written where it belongs,
// replacing the old file whole, with no temporary file left.
TEST_F(WindowsSafetyTest, OutputsReplaceFilesWhole) {
  std::ofstream(folder_ + "/backup/old.csv") << "the previous export\n";
  const ProgramResult r = run({"-l", "B:\\", "-o", "B:\\old.csv", "-q", "B:\\new"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string csv = readFileBytes(folder_ + "/backup/old.csv");
  EXPECT_NE(csv.find("\"Grocer\""), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n"), std::string::npos);
  EXPECT_NE(readFileBytes(folder_ + "/backup/new.qif").find("PGrocer\r\n"), std::string::npos);
  EXPECT_EQ(folderEntries(folder_ + "/backup"),
            (std::vector<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb", "new.qif", "old.csv"}));
  expectBackupUnchanged();

  // A QIF file that cannot be made: the CSV file stays as it was.
  const ProgramResult failed = run({"-l", "B:\\", "-o", "B:\\old.csv", "-q", "B:\\missing\\x.qif"});
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_EQ(failed.err,
            "Unable to write output file: B:\\missing\\x.qif (No such file or directory)\r\n"
            "Not written either, so that both outputs stay as they were: B:\\old.csv\r\n");
  EXPECT_EQ(readFileBytes(folder_ + "/backup/old.csv"), csv);
  EXPECT_EQ(folderEntries(folder_ + "/backup"),
            (std::vector<std::string>{"QMXListDB.pdb", "QMXTransDB.pdb", "new.qif", "old.csv"}));
}

// The null device takes an output like any file, and is never replaced.
TEST_F(WindowsSafetyTest, NullDeviceTakesTheOutputs) {
  const ProgramResult r = run({"-l", backup(), "-o", "NUL", "-q", "nul"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(folderEntries(folder_), std::vector<std::string>{"backup"});
  expectBackupUnchanged();
}

// Waits until a temporary file in `folder` has grown past 1 MiB, so that an
// export is stopped while it writes, never after a delay. False when
// `child` ended or the export into out.csv and out.qif was complete first.
bool temporaryFileGrows(const std::string& folder, pid_t child) {
  for (;;) {
    if (fs::exists(folder + "/out.qif"))
      return false;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::error_code error;
      if (entry.path().filename().string().rfind(".qmxexport-", 0) == 0 &&
          fs::file_size(entry.path(), error) > (1u << 20) && !error) {
        return true;
      }
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child)
      return false;
  }
}

// A line from a helper's standard output, without its line end; empty if
// it ends or says nothing for a minute.
std::string lineFrom(int output) {
  std::string line;
  char c = 0;
  pollfd ready = {output, POLLIN, 0};
  while (poll(&ready, 1, 60000) > 0 && read(output, &c, 1) == 1 && c != '\n')
    line += c;
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

// Ctrl-C while the files are written (Wine passes SIGINT to the program as
// Ctrl-C): the temporary files are gone by the time the program has ended,
// every destination stays as it was, and the program ends with the status
// of a program stopped by Ctrl-C. The folder is looked at as soon as the
// program has ended.
TEST_F(WindowsSafetyTest, CtrlCLeavesEveryDestinationAsItWas) {
  ASSERT_TRUE(fixture::writeFile(folder_ + "/backup/QMXTransDB.pdb",
                                 sample::transactionFile(65535, 90, 300)));
  std::ofstream(folder_ + "/backup/out.csv") << "the previous export\n";
  const std::vector<std::string> before = folderEntries(folder_ + "/backup");

  const pid_t child = fork();
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    if (chdir((folder_ + "/backup").c_str()) != 0)
      _exit(127);
    execl(wine_.runner.c_str(), wine_.runner.c_str(), wine_.program.c_str(), "-o", "out.csv", "-q",
          "out.qif", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(temporaryFileGrows(folder_ + "/backup", child))
      << "the export ended before it could be interrupted";
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0xC000013A & 0xFF);
  EXPECT_EQ(folderEntries(folder_ + "/backup"), before);
  EXPECT_EQ(readFileBytes(folder_ + "/backup/out.csv"), "the previous export\n");
}

// The run's own folders for the workbook in the Windows user's temporary
// folders of the prefix (".qmxexport-..."), and every file in them:
// libxlsxwriter's working files and the workbook it puts together.
std::vector<std::string> workbookWorkingFiles(const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(prefix + "/drive_c/users", error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    if (path.filename().string().rfind(".qmxexport-", 0) == 0 ||
        path.parent_path().filename().string().rfind(".qmxexport-", 0) == 0) {
      found.push_back(path.string());
    }
  }
  return found;
}

// Ctrl-C while libxlsxwriter puts the workbook together in the temporary
// folder: it waits until that file is closed, then every working file goes
// and every destination stays as it was.
TEST_F(WindowsSafetyTest, CtrlCWhileTheWorkbookIsPutTogether) {
  ASSERT_TRUE(fixture::writeFile(folder_ + "/backup/QMXTransDB.pdb",
                                 sample::transactionFile(65535, 90, 300)));
  std::ofstream(folder_ + "/backup/out.csv") << "the previous export\n";
  std::ofstream(folder_ + "/backup/out.xlsx") << "the previous workbook";
  const std::vector<std::string> before = folderEntries(folder_ + "/backup");
  ASSERT_EQ(workbookWorkingFiles(wine_.prefix), std::vector<std::string>{});

  const pid_t child = fork();
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    if (chdir((folder_ + "/backup").c_str()) != 0)
      _exit(127);
    execl(wine_.runner.c_str(), wine_.runner.c_str(), wine_.program.c_str(), "-o", "out.csv", "-x",
          "out", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  // The workbook in the run's folder has bytes: libxlsxwriter is putting it
  // together (the rows' working file beside it has had bytes for a while).
  bool writing = false;
  int status = 0;
  fs::path folder;
  while (!writing) {
    for (const std::string& file : workbookWorkingFiles(wine_.prefix)) {
      std::error_code error;
      if (fs::path(file).filename() == "workbook.xlsx" && fs::file_size(file, error) > 0 &&
          !error) {
        writing = true;
        folder = fs::path(file).parent_path();
      }
    }
    if (waitpid(child, &status, WNOHANG) == child)
      break;
  }
  ASSERT_TRUE(writing) << "the export ended before it could be interrupted";
  // The run's folder is its user's alone: Wine shows a folder made with
  // the security of the temporary folder above it as open to every user.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::others_all, fs::perms::none);
  kill(child, SIGINT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0xC000013A & 0xFF);
  EXPECT_EQ(folderEntries(folder_ + "/backup"), before);
  EXPECT_EQ(readFileBytes(folder_ + "/backup/out.xlsx"), "the previous workbook");
  EXPECT_EQ(workbookWorkingFiles(wine_.prefix), std::vector<std::string>{});
}

// Ended from outside while the files are written, as the task manager or a
// crash ends it, the program runs none of its own code: Windows itself
// removes the temporary files with the program's handles. end_process.exe
// ends it with TerminateProcess and says so once Windows reports the
// program gone.
TEST_F(WindowsSafetyTest, EndedProgramLeavesEveryDestinationAsItWas) {
  ASSERT_TRUE(fixture::writeFile(folder_ + "/backup/QMXTransDB.pdb",
                                 sample::transactionFile(65535, 90, 300)));
  std::ofstream(folder_ + "/backup/out.csv") << "the previous export\n";
  const std::vector<std::string> before = folderEntries(folder_ + "/backup");
  const std::string helper = fs::path(wine_.program).parent_path().string() + "/end_process.exe";
  ASSERT_TRUE(fs::exists(helper)) << helper;

  int toHelper[2];
  int fromHelper[2];
  ASSERT_EQ(pipe(toHelper), 0);
  ASSERT_EQ(pipe(fromHelper), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(toHelper[0], 0);
    dup2(fromHelper[1], 1);
    close(toHelper[1]);
    close(fromHelper[0]);
    if (chdir((folder_ + "/backup").c_str()) != 0)
      _exit(127);
    execl(wine_.runner.c_str(), wine_.runner.c_str(), helper.c_str(),
          windowsPath(wine_.program).c_str(), "-o", "out.csv", "-q", "out.qif",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toHelper[0]);
  close(fromHelper[1]);
  ASSERT_GT(child, 0);
  EXPECT_EQ(lineFrom(fromHelper[0]), "started");
  const bool grown = temporaryFileGrows(folder_ + "/backup", child);
  EXPECT_EQ(write(toHelper[1], "\n", 1), 1);
  EXPECT_EQ(lineFrom(fromHelper[0]), "ended");
  close(toHelper[1]);
  close(fromHelper[0]);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(grown) << "the export ended before it could be ended from outside";
  EXPECT_EQ(folderEntries(folder_ + "/backup"), before);
  EXPECT_EQ(readFileBytes(folder_ + "/backup/out.csv"), "the previous export\n");
}

}  // namespace
