/*
 * Exercises the terminal forms of the program's two questions: where the backup folder is, and
 * where to save an output. Each question reads answers from one stream, writes prompts and
 * messages to another, and takes a flag telling whether a terminal is there. Without one, the
 * folder question only reports the error and the save question asks nothing. answeredPath and
 * answeredFolder turn a typed answer into a full path by dropping surrounding blanks and quotes
 * and resolving "~" and relative names. The fixture points both the home folder and the current
 * folder at a fresh scratch folder.
 */
#include "frontend/dialogs_terminal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "scratch_folder.h"

namespace {

// All three formats. Offering every one makes the save question name the workbook as well, which
// SaveQuestion checks.
const std::vector<OutputKind> kEveryFormat = {OutputKind::kCsvFile, OutputKind::kQifFile,
                                              OutputKind::kXlsxFile};
// The line that ends the folder question's output whenever it fails for a reason other than
// cancelling.
const char kErrorLine[] = "Error: Unable to locate QMX's backup files\n";

// Each test works in a fresh folder that is also the current directory and
// the home folder, so that relative names and "~" land inside it.
class TerminalDialogsTest : public ::testing::Test {
 protected:
  // Saves the current directory and HOME before moving both into the scratch folder, so TearDown
  // can put the process back as it was for later tests.
  void SetUp() override {
    folder_ = scratch_.path();
    ASSERT_FALSE(folder_.empty());
    // 4096 bytes. If the current path is longer, getcwd returns null and the test fails rather
    // than keeping a cut-off path.
    std::vector<char> buffer(4096);
    ASSERT_NE(getcwd(buffer.data(), buffer.size()), nullptr);
    previousFolder_ = buffer.data();
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    const char* home = std::getenv("HOME");
    // An unset HOME is remembered as empty, because TearDown always restores it with setenv.
    previousHome_ = home ? home : "";
    setenv("HOME", folder_.c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", previousHome_.c_str(), 1);
    ASSERT_EQ(chdir(previousFolder_.c_str()), 0);
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // Fails the test if the folder already exists or cannot be made.
  void makeFolder(const std::string& name) const { ASSERT_EQ(mkdir(path(name).c_str(), 0700), 0); }
  void makeFile(const std::string& name) const {
    // A one-byte file holding "x". SaveQuestion checks afterwards that the existing files still
    // hold just this byte.
    ASSERT_TRUE(fixture::writeFile(path(name), {'x'}));
  }

  ScratchFolder scratch_;
  std::string folder_;
  std::string previousFolder_;
  std::string previousHome_;
};

TEST_F(TerminalDialogsTest, AnswersBecomeFullPaths) {
  makeFolder("sub");
  struct Case {
    const char* answer;
    std::string path;
    std::string folder;
  } cases[] = {
      {"", "", ""},
      {"  \t\r", "", ""},
      {"/", "/", "/"},
      {"/data", "/data", "/data/"},
      {"/data/\r", "/data/", "/data/"},
      {" '/my data' ", "/my data", "/my data/"},
      {"\"/my data\"", "/my data", "/my data/"},
      {"~", folder_, folder_ + "/"},
      {"~/sub", path("sub"), path("sub") + "/"},
      {"sub", path("sub"), path("sub") + "/"},
      {"~other", path("~other"), path("~other") + "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answeredPath(c.answer), c.path) << "answer: " << c.answer;
    EXPECT_EQ(answeredFolder(c.answer), c.folder) << "answer: " << c.answer;
  }
}

TEST_F(TerminalDialogsTest, FolderQuestion) {
  makeFolder("both");
  makeFile("both/QMXListDB.pdb");
  makeFile("both/QMXTransDB.pdb");
  makeFolder("listOnly");
  makeFile("listOnly/QMXListDB.pdb");
  struct Case {
    const char* name;
    bool interactive;
    std::string input;
    bool chosen;
    std::string folder;  // databaseFolder afterwards
    bool error;
  } cases[] = {
      {"cancelled with an empty answer", true, "\n", false, "given/", false},
      {"cancelled at the end of input", true, "", false, "given/", false},
      {"folder without both files", true, path("listOnly") + "\n", false, "given/", true},
      {"missing folder", true, path("none") + "\n", false, "given/", true},
      {"good folder", true, path("both") + "\n", true, path("both") + "/", false},
      {"good folder with separator", true, path("both") + "/\n", true, path("both") + "/", false},
      {"good folder, relative", true, "both\n", true, path("both") + "/", false},
      {"good folder below home", true, "~/both\n", true, path("both") + "/", false},
      {"no terminal", false, path("both") + "\n", false, "given/", true},
  };
  // databaseFolder starts as "given/" and changes only when the answer names a folder holding both
  // backup files. Otherwise it keeps that value, which the no-terminal error then names.
  for (const Case& c : cases) {
    std::istringstream answers(c.input);
    std::ostringstream prompts;
    std::string databaseFolder = "given/";
    // The braces give, in order, the answer stream, the prompt stream and the terminal flag.
    const bool chosen = askBackupFolder({answers, prompts, c.interactive}, databaseFolder);
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(databaseFolder, c.folder) << c.name;
    const std::string shown = prompts.str();
    // The browse title is shown only when there is a terminal.
    EXPECT_EQ(shown.find(kBrowseFolderTitle) != std::string::npos, c.interactive) << c.name;
    // Without a terminal the error names the folder looked in and what is
    // missing there.
    const std::string ending =
        std::string(kErrorLine) +
        (c.interactive ? "" : "Looked in given/: QMXListDB.pdb and QMXTransDB.pdb are not there\n");
    // The output must end with exactly the error text. Cancelling, by an empty answer or by the
    // end of input, shows no error.
    const bool endsWithError =
        shown.size() >= ending.size() &&
        shown.compare(shown.size() - ending.size(), ending.size(), ending) == 0;
    EXPECT_EQ(endsWithError, c.error) << c.name << ": " << shown;
  }
}

// A chosen folder whose backup file is there but cannot be opened names the
// file and the reason instead of saying that nothing was found. A symbolic
// link to itself cannot be opened even by root.
TEST_F(TerminalDialogsTest, FolderWithAnUnopenableFileSaysWhy) {
  makeFolder("looped");
  makeFile("looped/QMXListDB.pdb");
  // A symbolic link named QMXTransDB.pdb that points at itself: the file appears present, but
  // opening it fails.
  ASSERT_EQ(symlink("QMXTransDB.pdb", path("looped/QMXTransDB.pdb").c_str()), 0);
  std::istringstream answers(path("looped") + "\n");
  std::ostringstream prompts;
  std::string databaseFolder = "given/";
  // The failed choice leaves databaseFolder unchanged. The message ends with the file's full path
  // and the system's reason.
  EXPECT_FALSE(askBackupFolder({answers, prompts, true}, databaseFolder));
  EXPECT_EQ(databaseFolder, "given/");
  const std::string shown = prompts.str();
  const std::string reason = "Unable to open PDB file: " + path("looped/QMXTransDB.pdb") +
                             " (too many levels of symbolic links)\n";
  ASSERT_GE(shown.size(), reason.size());
  EXPECT_EQ(shown.substr(shown.size() - reason.size()), reason);
}

TEST_F(TerminalDialogsTest, SaveQuestion) {
  makeFile("old.csv");
  makeFile("old.xlsx");
  makeFolder("data.old");
  makeFolder("folder.csv");
  const OutputKind csv = OutputKind::kCsvFile;
  const OutputKind qif = OutputKind::kQifFile;
  const OutputKind workbook = OutputKind::kXlsxFile;
  const std::vector<OutputKind> noWorkbook = {csv, qif};
  struct Case {
    const char* name;
    std::string input;
    std::string result;
    OutputKind chosen;
    int replaceQuestions;
    std::vector<OutputKind> offered = kEveryFormat;
    const char* said = "";  // a line said before the question is asked again
  } cases[] = {
      {"cancelled with an empty answer", "\n", "", csv, 0},
      {"cancelled at the end of input", "", "", csv, 0},
      {"relative name", "new.csv\n", path("new.csv"), csv, 0},
      {"name without extension, as typed", "new\n", path("new"), csv, 0},
      {"full path", path("new.csv") + "\n", path("new.csv"), csv, 0},
      {"a workbook by its ending", "new.XLSX\n", path("new.XLSX"), workbook, 0},
      {"a QIF file by its ending", "new.qif\n", path("new.qif"), qif, 0},
      {"existing file replaced", "old.csv\ny\n", path("old.csv"), csv, 1},
      {"existing file replaced, long yes", "old.csv\n YES\r\n", path("old.csv"), csv, 1},
      {"existing file kept, then another name", "old.csv\nn\nnew.csv\n", path("new.csv"), csv, 1},
      {"existing file kept by default", "old.csv\n\nnew.csv\n", path("new.csv"), csv, 1},
      {"existing file of the completed name", "old\nn\n\n", "", csv, 1},
      {"existing workbook", "old.xlsx\ny\n", path("old.xlsx"), workbook, 1},
      {"end of input at the replace question", "old.csv\n", "", csv, 1},
      {"folder, then a name", "data.old\nnew.csv\n", path("new.csv"), csv, 0, kEveryFormat,
       "data.old is a folder.\n"},
      {"name ending in a separator", "sub/\nnew.csv\n", path("new.csv"), csv, 0, kEveryFormat,
       "sub/ is a folder.\n"},
      {"completed name that is a folder", "folder\n\n", "", csv, 0, kEveryFormat,
       "folder.csv is a folder.\n"},
      {"a device, as it is", "/dev/null\n", "/dev/null", csv, 0},
      {"a workbook named already", "book.xlsx\nbook.qif\n", path("book.qif"), qif, 0, noWorkbook,
       " would be a second workbook: -x names one already.\n"},
  };
  for (const Case& c : cases) {
    std::istringstream answers(c.input);
    std::ostringstream prompts;
    // chosen starts as CSV and is compared only when a name came back, so a cancelled question
    // need not set it.
    OutputKind chosen = csv;
    EXPECT_EQ(askOutputFile({answers, prompts, true}, c.offered, &chosen), c.result) << c.name;
    if (!c.result.empty()) {
      EXPECT_EQ(chosen, c.chosen) << c.name;
    }
    const std::string shown = prompts.str();
    EXPECT_NE(shown.find("Save as CSV for spreadsheets (*.csv)"), std::string::npos)
        << c.name << ": " << shown;
    // The workbook format appears in the question only when all three formats are offered.
    EXPECT_EQ(shown.find("Excel workbook (*.xlsx), chosen by the name's ending (empty for no "
                         "file): ") != std::string::npos,
              c.offered.size() == 3)
        << c.name << ": " << shown;
    EXPECT_NE(shown.find(c.said), std::string::npos) << c.name << ": " << shown;
    // Counts every "replace it?" in the output, to match how many times the overwrite question was
    // asked.
    size_t questions = 0;
    for (size_t at = shown.find("replace it?"); at != std::string::npos;
         at = shown.find("replace it?", at + 1)) {
      ++questions;
    }
    EXPECT_EQ(questions, static_cast<size_t>(c.replaceQuestions)) << c.name << ": " << shown;
    if (c.replaceQuestions > 0) {
      EXPECT_NE(shown.find(path("old.")), std::string::npos) << c.name;
    }
  }
  // After all cases both existing files still hold "x": answering yes only returns the name and
  // writes nothing.
  EXPECT_EQ(readFileBytes(path("old.csv")), "x");
  EXPECT_EQ(readFileBytes(path("old.xlsx")), "x");
}

TEST_F(TerminalDialogsTest, SaveQuestionWithoutTerminalAsksNothing) {
  std::istringstream answers("new.csv\n");
  std::ostringstream prompts;
  OutputKind chosen = OutputKind::kCsvFile;
  // With no terminal, an answer is waiting in the stream, yet no prompt is written and the name
  // comes back empty.
  EXPECT_EQ(askOutputFile({answers, prompts, false}, kEveryFormat, &chosen), "");
  EXPECT_EQ(prompts.str(), "");
}

// One format on offer (the others named on the command line): the question
// names it alone.
TEST_F(TerminalDialogsTest, SaveQuestionWithOneFormat) {
  std::istringstream answers("\n");
  std::ostringstream prompts;
  OutputKind chosen = OutputKind::kCsvFile;
  askOutputFile({answers, prompts, true}, {OutputKind::kCsvFile}, &chosen);
  EXPECT_EQ(prompts.str(), "Save as CSV for spreadsheets (*.csv) (empty for no file): ");
}

}  // namespace
