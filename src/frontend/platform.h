// What the front end needs from the operating system besides the questions:
// the arguments as UTF-8 text, standard streams that show every character of
// a message, a console window that stays until its outcome is read, and why
// a file cannot be opened. One implementation per
// platform: platform_posix.cpp and platform_win32.cpp.
#ifndef QMX_FRONTEND_PLATFORM_H_
#define QMX_FRONTEND_PLATFORM_H_

#include <string>
#include <vector>

// The arguments, the program name first. POSIX: argv as it is. Windows: the
// UTF-16 command line, converted to UTF-8 once and split by
// splitWindowsCommandLine; argv is not used.
std::vector<std::string> programArguments(int argc, char** argv);

// From begin to end, standard output and standard error that are a Windows
// console show UTF-8 text character for character through the console's
// wide interface; a byte that is not part of UTF-8 shows as its
// Windows-1252 character (the handheld's texts without -u). Redirected
// streams, and every stream elsewhere, carry the bytes unchanged. end
// flushes both streams.
void beginConsoleText();
void endConsoleText();

// True when the console window closes with the program and nobody could read
// what it wrote: Windows made the console for this process alone (a
// double-click in Explorer, a shortcut), all three standard streams are that
// console, and the desktop is one that someone sees. Started from cmd,
// PowerShell or a batch file the console is shared; a redirected stream means
// a script or another program is reading. Always false elsewhere.
bool consoleClosesWithProgram();

// Writes `prompt` to standard error and waits until Enter is pressed on the
// console (keys pressed before the prompt shows do not count), or the
// console is gone.
void waitForEnter(const std::string& prompt);

// False in a window station that nobody sees (a service, a task run while
// nobody is logged on), where a dialog or a wait would last forever. Always
// true elsewhere.
bool desktopIsVisible();

// True when the name is a terminal or console (/dev/tty, /dev/stdout on a
// terminal, CON), which shows text to a person.
bool isTerminalName(const std::string& path);

enum class OpenResult {
  kOpened,   // it can be opened for reading
  kMissing,  // nothing of that name (or a folder on the way is missing)
  kRefused,  // it is there but cannot be opened
};

// Opens the file of that name (UTF-8) for reading and closes it again at
// once, without waiting on it. With kRefused, `reason` says why, as a phrase
// to follow the name: "access is denied", "the file is in use by another
// program", or the system's own words.
OpenResult tryOpenForReading(const std::string& path, std::string& reason);

#endif  // QMX_FRONTEND_PLATFORM_H_
