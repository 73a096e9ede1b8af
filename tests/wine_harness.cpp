/*
 * Helpers that start the Windows build under Wine and put its results into a form that can be
 * compared with this machine's. wineSetupFromEnvironment fills a WineSetup from the environment,
 * and every other starter takes that setup. runWindowsProgram goes through runProgramIn with the
 * runner passed in QMX_RUNNER. runOnConsole instead starts the program on a pseudo-terminal,
 * answers its "Press Enter to close." prompt once, and turns the console's control sequences back
 * into plain text. holdFile keeps a file open through the hold_file.exe helper until release; the
 * remaining functions convert paths and line ends and compare bytes.
 */
#include "wine_harness.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// Returns false, leaving `setup` untouched, if any of the three variables is unset or empty.
bool wineSetupFromEnvironment(WineSetup& setup) {
  const char* program = std::getenv("QMX_WINDOWS_PROGRAM");
  const char* runner = std::getenv("QMX_WINDOWS_RUNNER");
  const char* prefix = std::getenv("WINEPREFIX");
  if (!program || !*program || !runner || !*runner || !prefix || !*prefix)
    return false;
  setup.program = program;
  setup.runner = runner;
  setup.prefix = prefix;
  return true;
}

ProgramResult runUnderWine(const WineSetup& setup, const std::string& folder,
                           const std::string& program, const std::vector<std::string>& arguments) {
  // runProgramIn receives only the program and its arguments, so the runner reaches it through
  // QMX_RUNNER. The variable is set for this one run and removed afterwards, so it does not carry
  // over to later runs.
  setenv("QMX_RUNNER", setup.runner.c_str(), 1);
  ProgramResult result = runProgramIn(folder, program, arguments);
  unsetenv("QMX_RUNNER");
  return result;
}

ProgramResult runWindowsProgram(const WineSetup& setup, const std::string& folder,
                                const std::vector<std::string>& arguments) {
  return runUnderWine(setup, folder, setup.program, arguments);
}

namespace {

// The command line that starts `program` under Wine, for execvp.
std::vector<std::string> wineCommand(const WineSetup& setup, const std::string& program,
                                     const std::vector<std::string>& arguments) {
  // The runner comes first so that execvp finds it, with the Windows program as its first
  // argument.
  std::vector<std::string> command = {setup.runner, program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// The text a terminal shows for what Wine's console wrote: its control
// sequences left out, a cursor moved right (how it writes blanks) as blanks,
// and each line ended by a line feed alone.
std::string shownText(const std::string& written) {
  // Carriage returns are dropped. Any byte outside an ESC [ sequence is copied as it is, including
  // an ESC at the very end.
  std::string shown;
  for (size_t at = 0; at < written.size(); ++at) {
    if (written[at] == '\r')
      continue;
    if (written[at] != '\x1b' || at + 1 >= written.size() || written[at + 1] != '[') {
      shown += written[at];
      continue;
    }
    // A sequence runs up to its final byte in '@'..'~'. For "\x1b[3C", end stops at 'C' with the
    // count "3", and three blanks are appended. "\x1b[C" gives one blank; any other sequence, such
    // as one ending in 'm', gives nothing.
    size_t end = at + 2;
    while (end < written.size() && !(written[end] >= '@' && written[end] <= '~'))
      ++end;
    if (end < written.size() && written[end] == 'C') {
      const std::string count = written.substr(at + 2, end - at - 2);
      shown.append(count.empty() ? 1 : std::stoul(count), ' ');
    }
    // The loop's ++at then steps past the final byte. A sequence that never ends takes the rest of
    // the text with it.
    at = end;
  }
  return shown;
}

// `command` is taken by value so that the char pointers into its strings stay valid up to execvp.
// If the runner cannot be started, the child ends with 127 and never returns into the test.
[[noreturn]] void execute(std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace

// If forkpty fails, the returned ConsoleRun is the default one. Otherwise reading stops at the
// deadline, on a read of nothing, or after `seconds` pass. Enter is sent only the first time the
// shown text ends with the prompt.
ConsoleRun runOnConsole(const WineSetup& setup, const std::string& folder,
                        const std::string& program, const std::vector<std::string>& arguments,
                        const ConsoleRedirects& redirects, int seconds) {
  static const std::string kPrompt = "Press Enter to close.";
  ConsoleRun run;
  int terminal = -1;
  // Wide enough that no line of a test is wrapped.
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 4000;
  // Raw from the start: Wine puts the terminal into raw mode only once the
  // program reads, and an Enter typed before that would arrive as a line
  // feed, which the console does not take for Enter.
  termios raw{};
  cfmakeraw(&raw);
  const pid_t child = forkpty(&terminal, nullptr, &raw, &size);
  if (child < 0)
    return run;
  if (child == 0) {
    if (chdir(folder.c_str()) != 0)
      _exit(127);
    // The redirects apply to the child alone, before Wine starts. Failing to open either one ends
    // the child with 127.
    if (!redirects.input.empty() && !freopen(redirects.input.c_str(), "rb", stdin))
      _exit(127);
    if (!redirects.output.empty() && !freopen(redirects.output.c_str(), "wb", stdout))
      _exit(127);
    execute(wineCommand(setup, program, arguments));
  }
  std::string written;
  std::string shownAtPrompt;
  bool prompted = false;
  // One deadline covers both the reading and the wait for the program to end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready = {terminal, POLLIN, 0};
    // The poll waits only for the time left: with seconds = 10 and 3.2 s gone, it waits at most
    // 6800 ms.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
      break;
    char buffer[4096];
    const ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count <= 0)
      break;  // the program and Wine's console have ended
    written.append(buffer, static_cast<size_t>(count));
    if (prompted)
      continue;
    // The whole output so far is converted again on each read, so a prompt split across two reads
    // is still found.
    const std::string shown = shownText(written);
    if (shown.size() >= kPrompt.size() &&
        shown.compare(shown.size() - kPrompt.size(), kPrompt.size(), kPrompt) == 0) {
      // The program flushed its console input before the prompt showed, so
      // this Enter is the one it waits for.
      prompted = true;
      shownAtPrompt = shown;
      // WNOHANG returns 0 while the child still runs, so this is true only if the program was
      // still waiting when the prompt showed.
      run.waitedForEnter = waitpid(child, nullptr, WNOHANG) == 0;
      // In raw mode a carriage return is what the console takes for Enter.
      if (write(terminal, "\r", 1) != 1)
        run.waitedForEnter = false;
    }
  }
  close(terminal);
  // The terminal ends a moment before the program is gone.
  int status = 0;
  pid_t ended = 0;
  // Polls every 10 ms until the child is reaped or the deadline passes. A child still running then
  // is killed with SIGKILL and reaped, and the default exit status is left in place.
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    poll(nullptr, 0, 10);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else if (ended == child && WIFEXITED(status)) {
    run.result.exitStatus = WEXITSTATUS(status);
  }
  // After a prompt, only the text up to it is kept, so whatever the console wrote after Enter is
  // left out.
  run.result.out = prompted ? shownAtPrompt : shownText(written);
  return run;
}

ProgramResult runWindowsProgramOnConsole(const WineSetup& setup, const std::string& folder,
                                         const std::vector<std::string>& arguments, int seconds) {
  // Used without redirects, with only the result kept.
  return runOnConsole(setup, folder, setup.program, arguments, ConsoleRedirects(), seconds).result;
}

// The helper is looked for beside the Windows program. Its standard input comes from toHelper and
// its standard output goes to fromHelper.
bool holdFile(const WineSetup& setup, const std::string& windowsName, HeldFile& held) {
  const std::string helper =
      std::filesystem::path(setup.program).parent_path().string() + "/hold_file.exe";
  int toHelper[2], fromHelper[2];
  if (pipe(toHelper) != 0)
    return false;
  if (pipe(fromHelper) != 0) {
    close(toHelper[0]);
    close(toHelper[1]);
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(toHelper[0], 0);
    dup2(fromHelper[1], 1);
    close(toHelper[1]);
    close(fromHelper[0]);
    execute(wineCommand(setup, helper, {windowsName}));
  }
  close(toHelper[0]);
  close(fromHelper[1]);
  // This end is kept open in `held`; release closes it and then waits for the helper to end.
  held.pid = child;
  held.input = toHelper[1];
  // The helper says "held" once it has the file open.
  std::string said;
  char c = 0;
  pollfd ready = {fromHelper[0], POLLIN, 0};
  // Reads one byte at a time until a line feed, the end of the output, or 30 seconds of silence.
  while (said.find('\n') == std::string::npos && poll(&ready, 1, 30000) > 0 &&
         read(fromHelper[0], &c, 1) == 1) {
    said += c;
  }
  close(fromHelper[0]);
  // Anything not starting with "held" counts as failure, and the helper is released at once.
  if (child < 0 || said.rfind("held", 0) != 0) {
    release(held);
    return false;
  }
  return true;
}

// Closes the helper's input first, then reaps it, then resets `held` to a default-constructed
// HeldFile.
void release(HeldFile& held) {
  if (held.input >= 0)
    close(held.input);
  if (held.pid > 0)
    waitpid(held.pid, nullptr, 0);
  held = HeldFile();
}

// Prefixes "Z:" and turns slashes into backslashes: "/tmp/a/b" becomes "Z:\tmp\a\b".
std::string windowsPath(const std::string& path) {
  std::string converted = "Z:";
  for (char c : path)
    converted += c == '/' ? '\\' : c;
  return converted;
}

std::string driveCPath(const WineSetup& setup, const std::string& windowsName) {
  std::string path = setup.prefix + "/drive_c";
  for (char c : windowsName.substr(2))  // after "C:"
    path += c == '\\' ? '/' : c;
  return path;
}

// Every line feed gets a carriage return, so text that already has "\r\n" comes out with "\r\r\n".
std::string withWindowsLineEnds(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n')
      converted += '\r';
    converted += c;
  }
  return converted;
}

// The search resumes after the inserted text, so a replacement is never searched again: replacing
// "a" with "aa" in "aa" gives "aaaa".
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  // On a mismatch, `at` is the first differing index, or the shorter length if one text starts the
  // other. Up to 60 bytes from 20 before it are shown, so a difference at 100 shows bytes 80 to
  // 139.
  if (actual == expected)
    return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    ++at;
  const size_t from = at < 20 ? 0 : at - 20;
  return ::testing::AssertionFailure()
         << actual.size() << " bytes, expected " << expected.size() << "; first difference at "
         << at << ":\n  actual:   " << ::testing::PrintToString(actual.substr(from, 60))
         << "\n  expected: " << ::testing::PrintToString(expected.substr(from, 60));
}

// Only the names are kept, sorted so that listings compare equal whatever the order. A folder that
// cannot be read leaves the error_code set and gives an empty list.
std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
