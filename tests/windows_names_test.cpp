// The Windows build under Wine with the names a Windows user types: folders
// and files in Cyrillic, CJK, Greek and Polish and with emoji, a folder whose
// name has an ASCII look-alike, messages that show such paths (redirected and
// on a console), a missing, a locked and a broken backup, an accented -a, and
// symbols outside ASCII for -D, -s and -h. Run by scripts/test_windows.sh.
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

class WindowsNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    ASSERT_FALSE(scratch_.path().empty());
  }
  void TearDown() override {
    for (const std::string& folder : onDriveC_)
      fs::remove_all(driveCPath(wine_, folder));
  }

  // A generated backup in a folder on drive C:, removed after the test.
  std::string backupOnDriveC(const std::string& windowsFolder, uint32_t seed = 7) {
    const std::string folder = driveCPath(wine_, windowsFolder);
    fs::remove_all(folder);
    fs::create_directories(folder);
    onDriveC_.push_back(windowsFolder.substr(0, windowsFolder.find('\\', 3)));
    EXPECT_TRUE(writeGeneratedBackup(folder, seed, 80));
    return folder;
  }

  // A generated backup in `windowsFolder` on drive C:, and in its subfolder
  // 壊 ("broken") two files named like a backup that are not one.
  bool backupWithBrokenOneInside(const std::string& windowsFolder) {
    backupOnDriveC(windowsFolder);
    const std::string broken = driveCPath(wine_, windowsFolder) + "/\xe5\xa3\x8a";
    fs::create_directories(broken);
    return fixture::writeFile(broken + "/QMXListDB.pdb", {'n', 'o'}) &&
           fixture::writeFile(broken + "/QMXTransDB.pdb", {'n', 'o'});
  }

  // A fresh folder of this machine, below the test's scratch folder.
  std::string freshFolder(const std::string& name) {
    const std::string folder = scratch_ / name;
    fs::create_directories(folder);
    return folder;
  }

  // What this machine's build writes into a fresh folder for the arguments.
  std::string linuxOutput(const std::vector<std::string>& arguments, const std::string& file) {
    const std::string folder = freshFolder("linux-" + std::to_string(++runs_));
    const ProgramResult result = runProgramIn(folder, QMX_BINARY, arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return withWindowsLineEnds(readFileBytes(folder + "/" + file));
  }

  WineSetup wine_;
  ScratchFolder scratch_;
  std::vector<std::string> onDriveC_;
  int runs_ = 0;
};

// Every name keeps every character: a folder, the two outputs, completed
// names, absolute outputs in other scripts' folders.
TEST_F(WindowsNames, ExportsWithNamesInEveryScript) {
  const std::string backup = backupOnDriveC("C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5");
  const std::string expectedCsv = linuxOutput({"-l", backup, "-o", "x.csv"}, "x.csv");
  const std::string expectedQif = linuxOutput({"-l", backup, "-q", "x.qif"}, "x.qif");
  const std::string greek =
      freshFolder("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string folder;  // where the files appear
    std::vector<std::string> csvFiles;
    std::vector<std::string> qifFiles;
  } cases[] = {
      {"Cyrillic folder, Cyrillic CSV, CJK QIF",
       {"-l", "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5", "-o",
        "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.csv", "-q", "\xe5\xb8\xb3\xe7\xb0\xbf.qif"},
       "",
       {"\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.csv"},
       {"\xe5\xb8\xb3\xe7\xb0\xbf.qif"}},
      {"Polish name with a best-fit look-alike",
       {"-l", "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5\\", "-o",
        "\xc5\x81\xc3\xb3\x64\xc5\xba.csv"},
       "",
       {"\xc5\x81\xc3\xb3\x64\xc5\xba.csv"},
       {}},
      {"names completed",
       {"-l", "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5", "-o",
        "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82", "-q", "\xe5\xb8\xb3\xe7\xb0\xbf"},
       "",
       {"\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.csv"},
       {"\xe5\xb8\xb3\xe7\xb0\xbf.qif"}},
      {"absolute names in a Greek folder, emoji",
       {"-l", "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5", "-o",
        windowsPath(greek) + "\\\xce\xb1\xce\xbd\xce\xb1\xcf\x86\xce\xbf\xcf\x81\xce\xac.csv", "-q",
        windowsPath(greek) + "\\\xf0\x9f\x92\xb0 money.qif"},
       greek,
       {"\xce\xb1\xce\xbd\xce\xb1\xcf\x86\xce\xbf\xcf\x81\xce\xac.csv"},
       {"\xf0\x9f\x92\xb0 money.qif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string here = freshFolder("windows-" + std::to_string(++runs_));
    const std::string folder = c.folder.empty() ? here : c.folder;
    const ProgramResult result = runWindowsProgram(wine_, here, c.arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.out + result.err, "");
    std::vector<std::string> expectedNames = c.csvFiles;
    expectedNames.insert(expectedNames.end(), c.qifFiles.begin(), c.qifFiles.end());
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(folderEntries(folder), expectedNames);
    for (const std::string& name : c.csvFiles)
      EXPECT_TRUE(sameBytes(readFileBytes(folder + "/" + name), expectedCsv)) << name;
    for (const std::string& name : c.qifFiles)
      EXPECT_TRUE(sameBytes(readFileBytes(folder + "/" + name), expectedQif)) << name;
    fs::remove_all(folder);
  }
}

// Paths beyond 260 characters, with and without the \\?\ prefix: nothing in
// the program cuts them. (Wine does not enforce the limit; on Windows the
// manifest's longPathAware lets the unprefixed form through.)
TEST_F(WindowsNames, LongAndPrefixedPaths) {
  std::string deep = scratch_.path();
  while (deep.size() < 300)
    deep +=
        "/\xd0\xb3\xd0\xbb\xd1\x83\xd0\xb1\xd0\xbe\xd0\xba\xd0\xbe-" + std::to_string(deep.size());
  fs::create_directories(deep);
  ASSERT_TRUE(writeGeneratedBackup(deep, 5, 40));
  const std::string expected = linuxOutput({"-l", deep, "-o", "x.csv"}, "x.csv");
  for (const std::string& prefix : {std::string(), std::string("\\\\?\\")}) {
    SCOPED_TRACE(prefix);
    const std::string here = freshFolder("windows-" + std::to_string(++runs_));
    const std::string output =
        prefix + windowsPath(deep) + "\\\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.csv";
    const ProgramResult result =
        runWindowsProgram(wine_, here, {"-l", prefix + windowsPath(deep) + "\\", "-o", output});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(
        sameBytes(readFileBytes(deep + "/\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.csv"), expected));
    fs::remove(deep + "/\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.csv");
  }
  // The workbook too: libxlsxwriter puts it together in the temporary
  // folder, whatever the destination's path, and it is the same bytes as
  // this machine's.
  const std::string linuxFolder = freshFolder("linux-book");
  ASSERT_EQ(runProgramIn(linuxFolder, QMX_BINARY, {"-l", deep, "-x", "book"}).exitStatus, 0);
  const std::string book = "\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0";  // книга
  const ProgramResult result =
      runWindowsProgram(wine_, freshFolder("windows-book"),
                        {"-l", windowsPath(deep), "-x", windowsPath(deep) + "\\" + book});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(sameBytes(readFileBytes(deep + "/" + book + ".xlsx"),
                        readFileBytes(linuxFolder + "/book.xlsx")));
}

// C:\Łodz is read, not C:\Lodz, the folder the ANSI code page maps it to.
TEST_F(WindowsNames, FolderWithLookAlikeIsTheOneRead) {
  const std::string polish = backupOnDriveC("C:\\\xc5\x81odz", 1);
  backupOnDriveC("C:\\Lodz", 2);
  const std::string expected = linuxOutput({"-l", polish, "-q", "x.qif"}, "x.qif");
  const std::string here = freshFolder("here");
  const ProgramResult result =
      runWindowsProgram(wine_, here, {"-l", "C:\\\xc5\x81odz", "-q", "out.qif"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(sameBytes(readFileBytes(here + "/out.qif"), expected));
}

// Messages name the paths as given, in UTF-8 when redirected.
TEST_F(WindowsNames, RedirectedMessagesKeepPaths) {
  const std::string cyrillic = "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5";
  ASSERT_TRUE(backupWithBrokenOneInside(cyrillic));
  const std::string here = freshFolder("here");

  ProgramResult result = runWindowsProgram(wine_, here, {"-l", cyrillic + "\\\xe5\xa3\x8a"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "Unable to find PDB file: " + cyrillic + "\\\xe5\xa3\x8a\\QMXListDB.pdb\r\n");

  const std::string missingFolder = cyrillic + "\\\xd0\xbd\xd0\xb5\xd1\x82";
  result = runWindowsProgram(wine_, here, {"-l", cyrillic, "-o", missingFolder + "\\x.csv"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "Unable to write output file: " + missingFolder +
                            "\\x.csv (No such file or directory)\r\n");

  result = runWindowsProgram(wine_, here,
                             {"-l", cyrillic, "-from", "\xd0\xb2\xd1\x87\xd0\xb5\xd1\x80\xd0\xb0"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "Invalid date: \xd0\xb2\xd1\x87\xd0\xb5\xd1\x80\xd0\xb0 (expected MM/DD/YYYY)\r\n");

  // The usage text names the program as it was started.
  const std::string programs = "C:\\\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb3";
  fs::create_directories(driveCPath(wine_, programs));
  onDriveC_.push_back(programs);
  fs::copy_file(wine_.program, driveCPath(wine_, programs) + "/qmxexport.exe");
  result = runUnderWine(wine_, here, driveCPath(wine_, programs) + "/qmxexport.exe", {"/?"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find("Syntax:\r\n" + programs + "\\qmxexport.exe\r\n"), std::string::npos)
      << result.out;
}

// The console is the program's own there, so a failed run ends with these
// lines and waits for Enter.
const char kClosingAfterFailure[] =
    "\nEnded with a problem: the messages above say what happened.\nPress Enter to close.";

// On a console the same messages show every character, and the CSV lines
// show the handheld's texts as the characters they are, with or without -u.
TEST_F(WindowsNames, ConsoleShowsEveryCharacter) {
  const std::string cyrillic = "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5";
  ASSERT_TRUE(backupWithBrokenOneInside(cyrillic));
  const std::string here = freshFolder("here");

  ProgramResult result =
      runWindowsProgramOnConsole(wine_, here, {"-l", cyrillic + "\\\xe5\xa3\x8a"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "Unable to find PDB file: " + cyrillic + "\\\xe5\xa3\x8a\\QMXListDB.pdb\n" +
                            kClosingAfterFailure);

  result = runWindowsProgramOnConsole(
      wine_, here, {"-l", cyrillic, "-o", "\xc5\x81\xc3\xb3\x64\xc5\xba\\x.csv"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            "Unable to write output file: \xc5\x81\xc3\xb3\x64\xc5\xba\\x.csv (No such file or "
            "directory)\n" +
                std::string(kClosingAfterFailure));

  for (const char* utf8 : {"-c", "-u"}) {
    SCOPED_TRACE(utf8);
    result = runWindowsProgramOnConsole(
        wine_, here, {"-l", cyrillic, "-a", "Z\xc3\xbcrich \xe2\x82\xac Konto", utf8});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("\"Z\xc3\xbcrich \xe2\x82\xac Konto\""), std::string::npos)
        << result.out;
  }
}

// Without a desktop the folder question cannot be asked: the run says why it
// stops, on standard error, as it does without a terminal on POSIX.
TEST_F(WindowsNames, MissingBackupWithoutDisplaySaysWhy) {
  const std::string here = freshFolder("here");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"-l", "C:\\\xd0\xbd\xd0\xb5\xd1\x82"}}) {
    const ProgramResult result = runWindowsProgram(wine_, here, arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    // The folder looked in follows: the current one, or the one of -l.
    const std::string folder = arguments.empty() ? std::string() : arguments[1] + "\\";
    const std::string start = "Error: Unable to locate QMX's backup files\r\nLooked in " + folder;
    const std::string end = ": QMXListDB.pdb and QMXTransDB.pdb are not there\r\n";
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
    EXPECT_TRUE(result.err.size() >= start.size() + end.size() &&
                result.err.compare(result.err.size() - end.size(), end.size(), end) == 0)
        << result.err;
  }
  EXPECT_TRUE(folderEntries(here).empty());
}

// A backup file that another program keeps locked is named with the reason;
// the run does not ask for another folder.
TEST_F(WindowsNames, LockedBackupFileIsNamedWithItsReason) {
  const std::string cyrillic = "C:\\\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5";
  backupOnDriveC(cyrillic);
  const std::string here = freshFolder("here");
  for (const char* file : {"QMXListDB.pdb", "QMXTransDB.pdb"}) {
    SCOPED_TRACE(file);
    const std::string path = cyrillic + "\\" + file;
    HeldFile held;
    ASSERT_TRUE(holdFile(wine_, path, held));
    const ProgramResult result = runWindowsProgram(wine_, here, {"-l", cyrillic, "-o", "x.csv"});
    release(held);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Unable to open PDB file: " + path + " (the file is in use by another program)\r\n");
    EXPECT_TRUE(folderEntries(here).empty());
  }
}

// An account name typed in a console is text: "Café" matches the stored
// Windows-1252 name with and without -u.
TEST_F(WindowsNames, AccentedAccountTypedInAConsole) {
  const std::string backup = backupOnDriveC("C:\\konto");
  const std::string typed = "Caf\xc3\xa9 Tokyo";
  const std::string stored = kGeneratedAccounts[1];
  ASSERT_EQ(stored, "Caf\xe9 Tokyo");
  const struct {
    std::vector<std::string> onLinux;
    std::vector<std::string> windows;
  } cases[] = {
      {{"-a", stored}, {"-a", typed}},
      {{"-u", "-a", typed}, {"-u", "-a", typed}},
      {{"-a", "Z\xfcrich \x80 Konto"}, {"-a", "Z\xc3\xbcrich \xe2\x82\xac Konto"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows[c.windows.size() - 1]);
    std::vector<std::string> onLinux = {"-l", backup, "-q", "a.qif", "-o", "a.csv"};
    onLinux.insert(onLinux.end(), c.onLinux.begin(), c.onLinux.end());
    const std::string expectedQif = linuxOutput(onLinux, "a.qif");
    const std::string expectedCsv = linuxOutput(onLinux, "a.csv");
    ASSERT_NE(expectedCsv, "");
    std::vector<std::string> windows = {"-l", "C:\\konto", "-q", "a.qif", "-o", "a.csv"};
    windows.insert(windows.end(), c.windows.begin(), c.windows.end());
    const std::string here = freshFolder("windows-" + std::to_string(++runs_));
    const ProgramResult result = runWindowsProgram(wine_, here, windows);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(sameBytes(readFileBytes(here + "/a.qif"), expectedQif));
    EXPECT_TRUE(sameBytes(readFileBytes(here + "/a.csv"), expectedCsv));
  }
}

// -D, -s and -h take their first character, written in the output's
// character set: Windows-1252 by default, UTF-8 with -u. A symbol that
// Windows-1252 cannot hold is refused.
TEST_F(WindowsNames, SymbolsAreCharactersOfTheOutput) {
  const std::string backup = backupOnDriveC("C:\\symbols");
  const struct {
    std::vector<std::string> windows;  // typed on Windows
    std::vector<std::string> onLinux;  // the same result on this machine
  } cases[] = {
      {{"-s", "\xc3\xa9"}, {"-s", "\xe9"}},
      {{"-D", "\xe2\x82\xac"}, {"-D", "\x80"}},
      {{"-h", "\xc2\xb7x"}, {"-h", "\xb7"}},
      {{"-u", "-s", "\xc3\xa9"}, {"-u", "-s", "\xc3\xa9"}},
      {{"-s", "\xc2\xb7", "-u"}, {"-s", "\xc2\xb7", "-u"}},
      {{"-u", "-D", "\xe2\x82\xac"}, {"-u", "-D", "\xe2\x82\xac"}},
      {{"-u", "-h", "\xe2\x98\x85"}, {"-u", "-h", "\xe2\x98\x85"}},
      {{"-u", "-s", "\xf0\x9f\x98\x80"}, {"-u", "-s", "\xf0\x9f\x98\x80"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows[1]);
    std::vector<std::string> onLinux = {"-l", backup, "-o", "s.csv", "-q", "s.qif"};
    onLinux.insert(onLinux.end(), c.onLinux.begin(), c.onLinux.end());
    std::vector<std::string> windows = {"-l", "C:\\symbols", "-o", "s.csv", "-q", "s.qif"};
    windows.insert(windows.end(), c.windows.begin(), c.windows.end());
    const std::string here = freshFolder("windows-" + std::to_string(++runs_));
    const ProgramResult result = runWindowsProgram(wine_, here, windows);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(sameBytes(readFileBytes(here + "/s.csv"), linuxOutput(onLinux, "s.csv")));
    EXPECT_TRUE(sameBytes(readFileBytes(here + "/s.qif"), linuxOutput(onLinux, "s.qif")));
  }

  // Outside Windows-1252: refused before anything is written.
  for (const char* symbol : {"-s", "-D", "-h"}) {
    SCOPED_TRACE(symbol);
    const std::string here = freshFolder("windows-" + std::to_string(++runs_));
    const ProgramResult result = runWindowsProgram(
        wine_, here, {"-l", "C:\\symbols", "-o", "s.csv", symbol, "\xe2\x98\x85"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("\xe2\x98\x85"), std::string::npos) << result.err;
    EXPECT_TRUE(folderEntries(here).empty());
  }
}

}  // namespace
