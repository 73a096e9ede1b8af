/*
 * Starts a program as a child process and collects what it produced. runProgramWith writes the
 * standard input into a scratch folder and builds the command: an optional runner from QMX_RUNNER,
 * then the program, then the arguments. It then forks. The child sends its streams to files in
 * that folder, applies the limits, TMPDIR, umask and user, changes into the working folder and
 * execs. The parent waits, then reads the two output files back. runProgramIn and runToolIn only
 * fill in RunSettings for runProgramWith, and reachableBy and copyExecutable serve a run as
 * another user.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "scratch_folder.h"

// A missing or unreadable file yields an empty string, since the stream then has nothing to copy
// into content.
std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Only existence is checked (F_OK), not whether the caller may read the file.
bool fileExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

namespace {

bool writeText(const std::string& path, const std::string& text) {
  // The result is the stream's state after writing, so a file that could not be opened or written
  // reports false; an empty text still creates an empty file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Sets the group and user of the calling (child) process; false on failure.
bool becomeUser(int userId) {
  // Supplementary groups are dropped first and the user ID is set last, because once setuid has
  // made the process non-root it could no longer change its group.
  return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(userId)) == 0 &&
         setuid(static_cast<uid_t>(userId)) == 0;
}

// Copies an executable into `folder` for everyone to run; the copy's name,
// or empty when it could not be made.
std::string copyExecutable(const std::string& program, const std::string& folder) {
  namespace fs = std::filesystem;
  // Both steps report into the same error_code, so a failed copy skips the permissions and returns
  // an empty name; copy_file with default options also fails when a file of that name already
  // exists in the folder.
  std::error_code error;
  const fs::path copy = fs::path(folder) / fs::path(program).filename();
  fs::copy_file(program, copy, error);
  if (!error)
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
  return error ? std::string() : copy.string();
}

// True when the user may use `path` as `mode` (access(2)'s bits) says.
bool reachableBy(int userId, const std::string& path, int mode) {
  // The check runs in a forked child so that becoming the other user leaves the test process
  // unchanged; the child's exit code (0 for allowed) is the answer, and a failed fork or wait
  // counts as not reachable.
  const pid_t child = fork();
  if (child == 0)
    _exit(becomeUser(userId) && access(path.c_str(), mode) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace

bool temporaryFolderReachableBy(int userId) {
  std::error_code error;
  const std::string folder = std::filesystem::temp_directory_path(error).string();
  // Write and search permission (W_OK | X_OK) are what making a folder inside needs; a temporary
  // folder that cannot be found counts as unreachable.
  return !error && reachableBy(userId, folder, W_OK | X_OK);
}

ProgramResult runProgramIn(const std::string& workingFolder, const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::string& standardInput) {
  RunSettings settings;
  settings.standardInput = standardInput;
  return runProgramWith(workingFolder, program, arguments, settings);
}

ProgramResult runToolIn(const std::string& workingFolder, const std::string& tool,
                        const std::vector<std::string>& arguments) {
  RunSettings settings;
  // With throughRunner false, runProgramWith never looks at QMX_RUNNER, so the tool is started
  // directly.
  settings.throughRunner = false;
  return runProgramWith(workingFolder, tool, arguments, settings);
}

ProgramResult runProgramWith(const std::string& workingFolder, const std::string& program,
                             const std::vector<std::string>& arguments,
                             const RunSettings& settings) {
  const std::string& standardInput = settings.standardInput;
  ProgramResult result;
  // This folder holds the three stream files and lives until the function returns, after the
  // outputs are read back; if it cannot be made, the default result (exitStatus -1) comes back
  // without anything being run.
  const ScratchFolder streams;
  const std::string& scratch = streams.path();
  if (scratch.empty())
    return result;
  const std::string inPath = scratch + "/stdin";
  const std::string outPath = scratch + "/stdout";
  const std::string errPath = scratch + "/stderr";
  // The input goes into a file rather than a pipe, so the child opens it as its standard input and
  // the parent never has to write while it waits.
  if (!writeText(inPath, standardInput))
    return result;

  std::vector<std::string> command;
  // An unset or empty QMX_RUNNER adds nothing; otherwise the runner becomes argv[0] and the
  // program its first argument.
  const char* runner = settings.throughRunner ? std::getenv("QMX_RUNNER") : nullptr;
  if (runner && *runner)
    command.emplace_back(runner);
  command.push_back(program);
  // Another user may not reach the build (a checkout in a private folder):
  // what they cannot run, the program or a runner script beside it, runs
  // from a copy in a folder that everyone may enter.
  std::optional<ScratchFolder> copies;
  // The copies folder is made 0755 so the other user can enter it, and it must outlive the child,
  // which is why the optional is declared at function scope.
  if (settings.userId >= 0) {
    copies.emplace();
    if (copies->path().empty() || chmod(copies->path().c_str(), 0755) != 0)
      return result;
    for (std::string& word : command) {
      // A word without a slash is left for execvp to find on PATH, and a path the user can already
      // execute stays as it is; at this point only the runner and the program are in command, so
      // arguments are never copied.
      if (word.find('/') == std::string::npos || reachableBy(settings.userId, word, X_OK))
        continue;
      word = copyExecutable(word, copies->path());
      if (word.empty())
        return result;
    }
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of command, so command must not change between here and execvp.
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  // In the child every failing step ends with exit code 127, so a setup failure looks like a
  // command that could not be run.
  if (child == 0) {
    // The stream files are opened before the user switch, so whether the other user could reach
    // the scratch folder does not matter.
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0)
      _exit(127);
    if (settings.fileSizeLimit >= 0) {
      // Soft and hard limits are set to the same value, so the program cannot raise its own limit
      // again.
      const rlimit limit = {static_cast<rlim_t>(settings.fileSizeLimit),
                            static_cast<rlim_t>(settings.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(127);
    }
    if (settings.memoryLimit >= 0) {
      const rlimit limit = {static_cast<rlim_t>(settings.memoryLimit),
                            static_cast<rlim_t>(settings.memoryLimit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(127);
    }
    if (!settings.temporaryFolder.empty() &&
        setenv("TMPDIR", settings.temporaryFolder.c_str(), 1) != 0) {
      _exit(127);
    }
    // The umask is set in the child and carries over exec to the program; -1 leaves the inherited
    // one.
    if (settings.fileCreationMask >= 0)
      umask(static_cast<mode_t>(settings.fileCreationMask));
    if (settings.userId >= 0 && !becomeUser(settings.userId))
      _exit(127);
    // chdir comes after the user switch, so the other user must be able to enter the working
    // folder, and a relative standardOutputFile is then resolved inside it.
    if (chdir(workingFolder.c_str()) != 0)
      _exit(127);
    if (!settings.standardOutputFile.empty()) {
      close(out);
      // This file is created 0644 under the umask just set, owned by the user the program runs as,
      // and it takes the place of the stdout capture, which therefore stays empty.
      out = open(settings.standardOutputFile.c_str(),
                 O_WRONLY | O_CREAT | (settings.appendStandardOutput ? O_APPEND : O_TRUNC), 0644);
      if (out < 0)
        _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // execvp searches PATH for a bare name; if it returns at all, the exec failed.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // exitStatus stays -1 when a signal ended the child, and the signal is recorded instead; a
  // failed fork or wait leaves both defaults.
  if (child > 0 && waitpid(child, &status, 0) == child) {
    if (WIFEXITED(status))
      result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
      result.signal = WTERMSIG(status);
  }
  // The streams are read only after the child has ended, so the whole output is kept without
  // reading while the program runs.
  result.out = readFileBytes(outPath);
  result.err = readFileBytes(errPath);
  return result;
}
