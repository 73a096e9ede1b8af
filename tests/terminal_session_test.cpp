// The built program on a real pseudo-terminal, where the backup files are not
// in the current directory: the folder and save questions as a user at a
// terminal answers them, and the same program with no terminal to ask on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "scratch_folder.h"

namespace {

// The prompts are the texts the sessions wait for before typing. kWaitMilliseconds bounds each
// wait for text and, separately, the wait for the program to end.
const char kFolderPrompt[] = "Folder (empty to cancel): ";
const char kSavePrompt[] = "(empty for no file): ";
const char kErrorLine[] = "Error: Unable to locate QMX's backup files";
constexpr int kWaitMilliseconds = 10000;

// The program with standard input and standard error on a pseudo-terminal
// and standard output in a file, so that the CSV lines stay apart from the
// questions.
struct TerminalSession {
  // Stays -1 when forkpty fails; in the parent it holds the child's process ID.
  pid_t child = -1;
  // The master side of the pseudo-terminal: reading it gives what the program shows on standard
  // error, and writing it types on standard input.
  int terminal = -1;
  std::string screen;  // everything shown on the terminal so far
};

// Returns false only when forkpty fails. A child that cannot open the output file, change folder
// or start the program ends with status 127, which finish reports as the exit status.
bool start(TerminalSession& session, const std::string& workingFolder,
           const std::vector<std::string>& arguments, const std::string& outputPath) {
  std::vector<std::string> command = {QMX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The char pointers point into command's strings, which are not changed again before execv, so
  // they stay valid in the child.
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  // forkpty gives the child the terminal's other side as its standard input, output and error.
  // Standard output is then moved to the file, so CSV lines never mix with the questions.
  session.child = forkpty(&session.terminal, nullptr, nullptr, nullptr);
  if (session.child == 0) {
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || chdir(workingFolder.c_str()) != 0 || dup2(out, 1) < 0)
      _exit(127);
    execv(argv[0], argv.data());
    // _exit rather than exit or return, so the forked copy runs none of the test process's
    // destructors or handlers.
    _exit(127);
  }
  return session.child > 0;
}

int millisecondsSince(std::chrono::steady_clock::time_point begin) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - begin)
                              .count());
}

// Reads the terminal until `text` appears after `from` (true) or the program
// closes it or the wait runs out (false). An empty text waits for the close.
bool waitFor(TerminalSession& session, const std::string& text, size_t from = 0) {
  // The time limit counts from this call, so each wait gets the full ten seconds.
  const auto begin = std::chrono::steady_clock::now();
  for (;;) {
    // Searching from `from` ignores text shown before the caller's last answer, so a prompt that
    // already appeared cannot match again.
    if (!text.empty() && session.screen.find(text, from) != std::string::npos)
      return true;
    const int left = kWaitMilliseconds - millisecondsSince(begin);
    if (left <= 0)
      return false;
    pollfd ready = {session.terminal, POLLIN, 0};
    // A timeout or an interrupted poll loops back, and the loop ends with false once no time is
    // left.
    if (poll(&ready, 1, left) <= 0)
      continue;
    char buffer[512];
    const ssize_t count = read(session.terminal, buffer, sizeof buffer);
    // End of file and a read error both count as the close.
    if (count <= 0)
      return text.empty();  // closed: the program has ended
    session.screen.append(buffer, static_cast<size_t>(count));
  }
}

bool type(TerminalSession& session, const std::string& text) {
  // A partial write counts as failure. Callers end each answer with a newline so the program reads
  // it as one line.
  return write(session.terminal, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Waits for the end of the program (killing it when it does not end in time)
// and returns its exit status, -1 when it did not exit by itself.
int finish(TerminalSession& session) {
  // Reads to the close first, so the screen holds everything the program showed before the checks
  // read it.
  waitFor(session, "");
  int status = 0;
  pid_t done = 0;
  const auto begin = std::chrono::steady_clock::now();
  // Polls every 10 ms instead of blocking, so a program that hangs is killed after the limit.
  while ((done = waitpid(session.child, &status, WNOHANG)) == 0 &&
         millisecondsSince(begin) < kWaitMilliseconds) {
    usleep(10000);
  }
  if (done == 0) {
    // The blocking waitpid after the kill reaps the child, so no process is left behind between
    // cases.
    kill(session.child, SIGKILL);
    waitpid(session.child, &status, 0);
  }
  close(session.terminal);
  // A kill or a signal gives -1; an exit with status 1 gives 1.
  return done == session.child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TerminalSessionTest : public ::testing::Test {
 protected:
  // The backup and working folders are separate, so a bare run in the working folder never finds
  // the backup files there.
  void SetUp() override {
    backup_ = backupFolder_.path();
    work_ = workFolder_.path();
    ASSERT_FALSE(backup_.empty() || work_.empty());
    fixture::PdbFile list = fixture::listFile();
    list.addRecord(fixture::currencyRecord(true, true, "USD"), 0x10);
    list.addRecord(fixture::accountRecord(0x10, "Checking"), 0x20);
    fixture::PdbFile transactions = fixture::transactionFile();
    fixture::Txn txn;
    txn.day = 14;
    txn.month = 3;
    txn.year = 2004;
    txn.accountId = 0x20;
    txn.currencyId = 0x10;
    txn.amount = 12.5;
    txn.accountAmount = 12.5;
    txn.payee = "Grocer";
    transactions.addRecord(fixture::transactionRecord(txn), 0x30);
    ASSERT_TRUE(fixture::writeFile(backup_ + "/QMXListDB.pdb", list.build()));
    ASSERT_TRUE(fixture::writeFile(backup_ + "/QMXTransDB.pdb", transactions.build()));
    // What the program writes when the command line names the folder.
    const ProgramResult named = runProgramIn(work_, QMX_BINARY, {"-l", backup_});
    ASSERT_EQ(named.exitStatus, 0) << named.out;
    ASSERT_NE(named.out.find("Grocer"), std::string::npos);
    expectedCsv_ = named.out;
  }
  ScratchFolder backupFolder_;
  ScratchFolder workFolder_;
  std::string backup_;
  std::string work_;
  std::string expectedCsv_;
};

TEST_F(TerminalSessionTest, QuestionsOnATerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string folderAnswer;
    bool saveQuestion;  // asked after the folder
    std::string saveAnswer;
    int exitStatus;
    std::string console;  // the program's standard output
    std::string csvFile;  // in the working folder; empty: none is written
    // Whether the missing-backup error line appears on the terminal.
    bool error;
    std::string workbook = "";  // in the working folder, written instead of the CSV
    // False when -x already names a workbook, so the question must not offer another.
    bool workbookOffered = true;
    std::string qifFile = "";  // in the working folder
    // A finance program's file chosen by its name (OFX, QFX, journal), and
    // how it begins.
    std::string financeFile = "";
    std::string financeFileStart = "";
  };
  const std::string lines = expectedCsv_;
  const Case cases[] = {
      {"folder and CSV file chosen", {}, backup_, true, "chosen.csv", 0, "", "chosen.csv", false},
      {"save question cancelled", {}, backup_ + "/", true, "", 0, lines, "", false},
      {"CSV file named on the command line",
       {"-o", "named.csv"},
       backup_,
       false,
       "",
       0,
       "",
       "named.csv",
       false},
      {"folder question cancelled", {}, "", false, "", 1, "", "", false},
      {"folder without the backup files", {}, work_, false, "", 1, "", "", true},
      {"a workbook chosen by its name",
       {},
       backup_,
       true,
       "chosen.XLSX",
       0,
       "",
       "",
       false,
       "chosen.XLSX"},
      {"a workbook named on the command line: the question offers the other formats",
       {"-x", "named"},
       backup_,
       true,
       "also",
       0,
       "",
       "also.csv",
       false,
       "named.xlsx",
       false},
      {"a second workbook refused, then a QIF file by its name",
       {"-x", "named"},
       backup_,
       true,
       "typed.xlsx\ntyped.qif",
       0,
       "",
       "",
       false,
       "named.xlsx",
       false,
       "typed.qif"},
      {"a QFX file chosen by its name",
       {},
       backup_,
       true,
       "bank.QFX",
       0,
       "",
       "",
       false,
       "",
       true,
       "",
       "bank.QFX",
       "OFXHEADER:100\nDATA:OFXSGML\n"},
      {"an OFX file chosen by its name, an OFX file on the command line refusing it",
       {"-f", "named.ofx"},
       backup_,
       true,
       "again.qfx\nbooks.journal",
       0,
       "",
       "",
       false,
       "",
       true,
       "",
       "books.journal",
       "; An hledger journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only a case whose first argument is -f names an OFX file, and then the question must leave
    // out the OFX and QFX choice.
    const bool ofxNamed = !c.arguments.empty() && c.arguments[0] == "-f";
    // The console file sits in the backup folder, so it does not break the final check that the
    // working folder is left empty.
    const std::string outputPath = backup_ + "/console.out";
    TerminalSession session;
    ASSERT_TRUE(start(session, work_, c.arguments, outputPath));
    ASSERT_TRUE(waitFor(session, kFolderPrompt)) << session.screen;
    EXPECT_NE(session.screen.find("Select the folder where you QMX backup files"),
              std::string::npos);
    // Marks the end of the folder question, so later searches see only what followed the answer.
    const size_t afterFolder = session.screen.size();
    ASSERT_TRUE(type(session, c.folderAnswer + "\n"));
    if (c.saveQuestion) {
      ASSERT_TRUE(waitFor(session, kSavePrompt, afterFolder)) << session.screen;
      EXPECT_NE(session.screen.find("Save as CSV for spreadsheets (*.csv)", afterFolder),
                std::string::npos);
      EXPECT_NE(session.screen.find("QIF for finance programs (*.qif)", afterFolder),
                std::string::npos);
      EXPECT_EQ(session.screen.find("Excel workbook (*.xlsx)", afterFolder) != std::string::npos,
                c.workbookOffered)
          << session.screen;
      EXPECT_EQ(session.screen.find("OFX for finance programs (*.ofx), QFX for Quicken (*.qfx) or ",
                                    afterFolder) != std::string::npos,
                !ofxNamed)
          << session.screen;
      EXPECT_NE(session.screen.find("hledger journal (*.journal), chosen by the name's ending",
                                    afterFolder),
                std::string::npos)
          << session.screen;
      ASSERT_TRUE(type(session, c.saveAnswer + "\n"));
    }
    // Waiting for the end first ensures the program has written and closed every file before they
    // are read.
    EXPECT_EQ(finish(session), c.exitStatus) << session.screen;
    EXPECT_EQ(session.screen.find(kSavePrompt, afterFolder) != std::string::npos, c.saveQuestion)
        << session.screen;
    EXPECT_EQ(session.screen.find(kErrorLine) != std::string::npos, c.error) << session.screen;
    EXPECT_EQ(readFileBytes(outputPath), c.console);
    // Each expected file is checked and then deleted, so the emptiness check at the end catches
    // any file a case did not expect.
    if (!c.csvFile.empty()) {
      EXPECT_EQ(readFileBytes(work_ + "/" + c.csvFile), lines);
      unlink((work_ + "/" + c.csvFile).c_str());
    }
    if (!c.qifFile.empty()) {
      EXPECT_NE(readFileBytes(work_ + "/" + c.qifFile).find("Grocer"), std::string::npos);
      // The "\r\n" is the terminal's default translation of the program's newline. The text shows
      // that the refusal is followed directly by the question asked again.
      EXPECT_NE(session.screen.find(
                    "typed.xlsx would be a second workbook: -x names one already.\r\nSave as"),
                std::string::npos)
          << session.screen;
      unlink((work_ + "/" + c.qifFile).c_str());
    }
    if (!c.workbook.empty()) {
      // Every workbook begins with the ZIP local file header signature, "PK" followed by bytes 3
      // and 4.
      EXPECT_EQ(readFileBytes(work_ + "/" + c.workbook).substr(0, 4), std::string("PK\3\4", 4));
      unlink((work_ + "/" + c.workbook).c_str());
    }
    if (!c.financeFile.empty()) {
      const std::string path = work_ + "/" + c.financeFile;
      EXPECT_EQ(readFileBytes(path).substr(0, c.financeFileStart.size()), c.financeFileStart);
      unlink(path.c_str());
    }
    if (ofxNamed) {
      EXPECT_NE(session.screen.find(
                    "again.qfx would be a second QFX file: -f names one already.\r\nSave as"),
                std::string::npos)
          << session.screen;
      const std::string path = work_ + "/named.ofx";
      // The file named by -f is written in addition to the one chosen at the question.
      EXPECT_EQ(readFileBytes(path).substr(0, 13), "OFXHEADER:100");
      unlink(path.c_str());
    }
    EXPECT_EQ(filesIn(work_), std::set<std::string>{}) << "no other file is written";
  }
}

TEST_F(TerminalSessionTest, InputThatIsNotATerminalIsNeverAnAnswer) {
  // The folder path arrives on a pipe rather than a terminal, so it is never read as an answer.
  // The program looks only in the working folder and fails with status 1.
  const ProgramResult result = runProgramIn(work_, QMX_BINARY, {}, backup_ + "\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  // The message is expected to name the canonical path, for example with a symbolic link in the
  // temporary folder resolved, so the expected text uses canonical too.
  EXPECT_EQ(result.err, std::string(kErrorLine) + "\nLooked in " +
                            std::filesystem::canonical(work_).string() +
                            ": QMXListDB.pdb and QMXTransDB.pdb are not there\n");
}

}  // namespace
