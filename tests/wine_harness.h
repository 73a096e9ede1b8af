// Runs the Windows build under Wine for the tests that check it as a Windows
// user meets it: next to this machine's build, with Windows names, through
// cmd, on a console. The scripts that start these tests (test_windows.sh,
// test_windows_user.sh) set QMX_WINDOWS_PROGRAM (the .exe), QMX_WINDOWS_RUNNER
// (wine64) and WINEPREFIX; without them the tests skip.
#ifndef QMX_TESTS_WINE_HARNESS_H_
#define QMX_TESTS_WINE_HARNESS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

struct WineSetup {
  std::string program;  // the .exe, as a path of this machine
  std::string runner;   // the program that starts it
  std::string prefix;   // the Wine prefix; drive C: is its drive_c folder
};

// False when the environment does not name a Windows build to run.
bool wineSetupFromEnvironment(WineSetup& setup);

// Runs `program` (a path of this machine; by default the .exe) under Wine in
// `folder`. Arguments reach it as a Windows command line built by Wine.
ProgramResult runWindowsProgram(const WineSetup& setup, const std::string& folder,
                                const std::vector<std::string>& arguments);
ProgramResult runUnderWine(const WineSetup& setup, const std::string& folder,
                           const std::string& program, const std::vector<std::string>& arguments);

// Runs the .exe under Wine on a pseudo-terminal, which Wine turns into a
// Windows console whose text reaches the terminal in UTF-8. `out` holds what
// the terminal shows, both streams together, lines ended by a line feed;
// `err` stays empty. Gives up after `seconds`. The program is the console's
// only process, as after a double-click in Explorer: when it ends with
// "Press Enter to close.", Enter is pressed (see runOnConsole).
ProgramResult runWindowsProgramOnConsole(const WineSetup& setup, const std::string& folder,
                                         const std::vector<std::string>& arguments,
                                         int seconds = 30);

// A run on a console, and whether it waited for Enter before ending.
struct ConsoleRun {
  // `out`: what the terminal showed, up to the end of the prompt when there
  // was one.
  ProgramResult result;
  // The terminal's text ended with "Press Enter to close." while the program
  // still ran; Enter was then pressed, and only then did the program end.
  bool waitedForEnter = false;
};

// Standard streams of a run on a console that go elsewhere: a file of this
// machine for standard input or standard output (empty: the console).
struct ConsoleRedirects {
  std::string input;
  std::string output;
};

// Runs `program` (a path of this machine, or a Windows program such as cmd)
// under Wine on a pseudo-terminal, as runWindowsProgramOnConsole does. When
// the terminal's text ends with "Press Enter to close.", checks that the
// program still runs and presses Enter; nothing else is ever typed, so a
// program that waits without that prompt runs until `seconds` are up.
ConsoleRun runOnConsole(const WineSetup& setup, const std::string& folder,
                        const std::string& program, const std::vector<std::string>& arguments,
                        const ConsoleRedirects& redirects = ConsoleRedirects(), int seconds = 30);

// A Windows program that keeps a file open without sharing it, as another
// program that has locked a backup file does: hold_file.exe from the
// Windows build folder, running until release().
struct HeldFile {
  int pid = -1;
  int input = -1;  // closing it ends the program
};
// False when the file could not be held.
bool holdFile(const WineSetup& setup, const std::string& windowsName, HeldFile& held);
void release(HeldFile& held);

// A path of this machine as Wine shows it: drive Z: is the root.
std::string windowsPath(const std::string& path);
// The folder of this machine behind a path on drive C: ("C:\Данные" gives
// PREFIX/drive_c/Данные).
std::string driveCPath(const WineSetup& setup, const std::string& windowsName);

// "\n" as a Windows text-mode stream writes it.
std::string withWindowsLineEnds(const std::string& text);
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// Success when the two byte strings are equal; otherwise their lengths and
// where they first differ, with a few bytes of each around it.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected);

// The names in a folder, sorted; empty when it cannot be listed.
std::vector<std::string> folderEntries(const std::string& folder);

#endif  // QMX_TESTS_WINE_HARNESS_H_
