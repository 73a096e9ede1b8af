// The Windows build against this machine's build on generated backups: every
// switch, alone and combined, must give the same exit status, messages and
// files on both, with carriage return and line feed line ends and Windows
// paths on Windows. Run under Wine by scripts/test_windows.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generated_backup.h"
#include "program_runner.h"
#include "scratch_folder.h"
#include "wine_harness.h"

namespace {

// One command line and what it must leave behind. In `arguments`, each "@" becomes the backup
// folder: the plain path for this machine's build, the windowsPath form for the Windows build.
// `files` names the outputs that are compared byte for byte once both runs are over.
struct Case {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the backup folder
  std::vector<std::string> files;      // written by the run, compared afterwards
};

// Each case runs once per generated backup, in folders of its own. Even a case with no listed
// files has its folder listings compared, so a file written by only one build still fails it.
// Cases marked "refused" compare just the exit status and messages.
const Case kCases[] = {
    {"defaults", {"-l", "@"}, {}},
    {"both files", {"-l", "@", "-o", "all.csv", "-q", "all.qif"}, {"all.csv", "all.qif"}},
    {"names completed",
     {"-l", "@", "-o", "report", "-q", "money.v2"},
     {"report.csv", "money.v2.qif"}},
    {"date range, month first", {"-l", "@", "-from", "02/28/2001", "-to", "04/13/2001"}, {}},
    {"date range, day first after the dates",
     {"-l", "@", "-from", "28/02/2001", "-to", "13/04/2001", "-d", "day"},
     {}},
    {"open start", {"-l", "@", "-to", "02/29/2000", "-q", "early.qif"}, {"early.qif"}},
    {"open end", {"-l", "@", "-from", "03/01/2004"}, {}},
    {"date outside every year", {"-l", "@", "-from", "13/45/2001"}, {}},
    {"each account: US Checking", {"-l", "@", "-a", "US Checking", "-q", "a.qif"}, {"a.qif"}},
    {"each account: quotes and comma",
     {"-l", "@", "-a", "Savings, \"joint\"", "-o", "a.csv", "-q", "a.qif"},
     {"a.csv", "a.qif"}},
    {"all accounts by name", {"-l", "@", "-a", "ALL", "-q", "all.qif"}, {"all.qif"}},
    {"no such account", {"-l", "@", "-a", "Nobody", "-q", "none.qif"}, {"none.qif"}},
    {"decimal comma", {"-l", "@", "-D", ","}, {}},
    {"decimal symbol from a longer value", {"-l", "@", "-D", ",5"}, {}},
    {"empty decimal symbol, refused", {"-l", "@", "-D", ""}, {}},
    {"day first, two-digit years", {"-l", "@", "-d", "day", "-y", "2"}, {}},
    {"values that change nothing", {"-l", "@", "-d", "Day", "-y", "3"}, {}},
    {"date separator", {"-l", "@", "-s", "."}, {}},
    {"empty date separator, refused", {"-l", "@", "-s", "", "-q", "nosep.qif"}, {}},
    {"time separators", {"-l", "@", "-h", "."}, {}},
    {"time separator comma", {"-l", "@", "-h", ","}, {}},
    {"cleared only", {"-l", "@", "-c", "-q", "c.qif"}, {"c.qif"}},
    {"reconciled only", {"-l", "@", "-r"}, {}},
    {"cleared and reconciled", {"-l", "@", "-c", "-r", "-o", "cr.csv"}, {"cr.csv"}},
    {"UTF-8", {"-l", "@", "-u", "-o", "u.csv", "-q", "u.qif"}, {"u.csv", "u.qif"}},
    {"UTF-8, one accented account",
     {"-u", "-l", "@", "-a", "Caf\xc3\xa9 Tokyo", "-q", "cafe.qif"},
     {"cafe.qif"}},
    {"everything at once",
     {"-l", "@",  "-from", "01.01.1999", "-to", "31.12.2005", "-d", "day", "-y",    "2",  "-D",
      ",",  "-s", "-",     "-h",         ".",   "-c",         "-u", "-o",  "e.csv", "-q", "e.qif"},
     {"e.csv", "e.qif"}},
    {"transfers in the QIF", {"-l", "@", "-t", "-q", "t.qif"}, {"t.qif"}},
    {"transfers, one account", {"-l", "@", "-t", "-a", "US Checking", "-q", "t.qif"}, {"t.qif"}},
    {"header line", {"-l", "@", "-header", "-o", "h.csv"}, {"h.csv"}},
    {"journal", {"-l", "@", "-j", "books"}, {"books.journal"}},
    {"journal of one account in a range, with the CSV",
     {"-l", "@", "-u", "-a", "US Checking", "-from", "01/01/2000", "-to", "12/31/2004", "-j",
      "a.journal", "-o", "a.csv"},
     {"a.journal", "a.csv"}},
    {"OFX and QFX files", {"-l", "@", "-f", "o", "-o", "o.csv"}, {"o.ofx", "o.csv"}},
    {"QFX file in UTF-8 with transfers", {"-l", "@", "-u", "-t", "-f", "q.QFX"}, {"q.QFX"}},
    {"header line on standard output", {"-l", "@", "-header", "-u"}, {}},
    {"ISO dates and range",
     {"-l", "@", "-d", "iso", "-from", "2000-02-29", "-to", "2004-03-01", "-q", "iso.qif"},
     {"iso.qif"}},
    {"ISO dates undone by a later -d", {"-l", "@", "-d", "iso", "-d", "day", "-y", "2"}, {}},
    {"switch given twice", {"-l", "@", "-s", ".", "-s", "-", "-c", "-c"}, {}},
    {"unknown switches and a value switch at the end", {"-l", "@", "-From", "/c", "?", "-D"}, {}},
    {"help request", {"-?"}, {}},
    {"version", {"--version"}, {}},
};

class WindowsSwitches : public ::testing::Test {
 protected:
  // The test is skipped unless all three variables are set. Every run folder and backup is made
  // under the scratch folder, so it must have a path.
  void SetUp() override {
    if (!wineSetupFromEnvironment(wine_))
      GTEST_SKIP() << "QMX_WINDOWS_PROGRAM, QMX_WINDOWS_RUNNER and WINEPREFIX are not set";
    ASSERT_FALSE(scratch_.path().empty());
  }
  // Runs every case on the backup in `backup` with both builds.
  void compareOn(const std::string& backup) {
    // runs_ goes up only after naming the Windows folder, so both folders of a case share a
    // number. The numbering goes on across calls, so the second backup never reuses a folder: the
    // first case on the first backup runs in linux-0 and windows-0.
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      const std::string here = scratch_ / ("linux-" + std::to_string(runs_));
      const std::string there = scratch_ / ("windows-" + std::to_string(runs_++));
      std::filesystem::create_directory(here);
      std::filesystem::create_directory(there);
      std::vector<std::string> linuxArguments, windowsArguments;
      for (const std::string& argument : c.arguments) {
        // A backup at /tmp/s/backup-1 is passed to the Windows build as Z:\tmp\s\backup-1.
        linuxArguments.push_back(argument == "@" ? backup : argument);
        windowsArguments.push_back(argument == "@" ? windowsPath(backup) : argument);
      }
      // Each build runs in its own empty folder, so output names given without a folder land
      // there.
      const ProgramResult expected = runProgramIn(here, QMX_BINARY, linuxArguments);
      const ProgramResult actual = runWindowsProgram(wine_, there, windowsArguments);
      // Turns this machine's expected text into the Windows form. The program's own path becomes
      // the .exe's Windows path, and the backup folder plus "/" becomes its Windows form plus "\",
      // so file names after it stay as they are. Then each line feed gets a carriage return before
      // it.
      auto inWindowsForm = [&](const std::string& text) {
        std::string converted = replaceAll(text, QMX_BINARY, windowsPath(wine_.program));
        converted = replaceAll(converted, backup + "/", windowsPath(backup) + "\\");
        return withWindowsLineEnds(converted);
      };
      // Both error texts are printed, so a differing status shows why each build ended.
      EXPECT_EQ(actual.exitStatus, expected.exitStatus) << expected.err << actual.err;
      // sameBytes reports the first differing byte with the text around it, not the whole output.
      EXPECT_TRUE(sameBytes(actual.out, inWindowsForm(expected.out)));
      EXPECT_TRUE(sameBytes(actual.err, inWindowsForm(expected.err)));
      EXPECT_EQ(folderEntries(there), folderEntries(here));
      for (const std::string& file : c.files) {
        // This machine's build must have written every listed file, so that the comparison below
        // is against a real output.
        EXPECT_TRUE(fileExists(here + "/" + file)) << file;
        // The Windows file must equal this machine's file with every line feed preceded by a
        // carriage return, and differ in nothing else.
        EXPECT_TRUE(sameBytes(readFileBytes(there + "/" + file),
                              withWindowsLineEnds(readFileBytes(here + "/" + file))))
            << file;
      }
    }
  }

  // Filled in by SetUp from the environment.
  WineSetup wine_;
  // Holds the generated backups and every run folder.
  ScratchFolder scratch_;
  // Number of the next pair of run folders.
  int runs_ = 0;
};

// Two generated backups, one of 600 transactions and one of 60, are each written to backup-<seed>,
// and every case is compared on each of them.
TEST_F(WindowsSwitches, SameResultsOnGeneratedBackups) {
  const struct {
    uint32_t seed;
    int transactions;
  } backups[] = {{1, 600}, {20030115, 60}};
  for (const auto& b : backups) {
    SCOPED_TRACE("seed " + std::to_string(b.seed));
    const std::string backup = scratch_ / ("backup-" + std::to_string(b.seed));
    std::filesystem::create_directory(backup);
    ASSERT_TRUE(writeGeneratedBackup(backup, b.seed, b.transactions));
    compareOn(backup);
  }
}

}  // namespace
