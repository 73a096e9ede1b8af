// Runs the built qmxexport as a user would: in a chosen folder, with given
// arguments and standard input, capturing standard output, standard error
// and the exit status.
#ifndef QMX_TESTS_PROGRAM_RUNNER_H_
#define QMX_TESTS_PROGRAM_RUNNER_H_

#include <string>
#include <vector>

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// How the program is started, besides its folder and arguments.
struct RunSettings {
  std::string standardInput;
  long long fileSizeLimit = -1;  // in bytes; -1 for none
  long long memoryLimit = -1;    // address space in bytes; -1 for none
  int userId = -1;               // run as this user (and group) ID; needs root.
                                 // The program (and a runner given by its path)
                                 // then runs from a copy the user can reach.
  int fileCreationMask = -1;     // the umask; -1 keeps the test's own
  // Standard output sent to this file (in the working folder when relative),
  // as a shell's `>` (emptied first) or `>>` (appended to) does; the result's
  // `out` then stays empty.
  std::string standardOutputFile;
  bool appendStandardOutput = false;
  // The program's temporary folder (TMPDIR), when not the test's own; the
  // runner keeps its own files in the test's.
  std::string temporaryFolder;
  // False for a tool the test uses (a shell, hledger), which QMX_RUNNER
  // (Wine, memcheck) is not for.
  bool throughRunner = true;
};

// Runs `program` with `arguments` in `workingFolder`. When the environment
// variable QMX_RUNNER is set (for example to "wine"), the program is started
// through it.
ProgramResult runProgramIn(const std::string& workingFolder, const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::string& standardInput = "");
ProgramResult runProgramWith(const std::string& workingFolder, const std::string& program,
                             const std::vector<std::string>& arguments,
                             const RunSettings& settings);
// Runs a tool of the test's own, never through QMX_RUNNER.
ProgramResult runToolIn(const std::string& workingFolder, const std::string& tool,
                        const std::vector<std::string>& arguments);

// True when the user may enter and write the system's temporary folder,
// where the tests make the folders of a run as that user.
bool temporaryFolderReachableBy(int userId);

std::string readFileBytes(const std::string& path);
bool fileExists(const std::string& path);

#endif  // QMX_TESTS_PROGRAM_RUNNER_H_
