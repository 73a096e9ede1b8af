// The run of the program from its command line to its exit status: the date
// range, locating and reading the databases, the export, and every message
// and early end.
#ifndef QMX_FRONTEND_RUN_H_
#define QMX_FRONTEND_RUN_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// How a run ended, for the closing lines of a console window that closes
// with the program (closingText).
struct RunSummary {
  // The backup files were not found and the folder question brought none:
  // cancelled, a folder without them, or no desktop to ask on.
  bool noFolderChosen = false;
  // Set after an export: the transactions exported and where they went.
  size_t exportedTransactions = 0;
  std::vector<std::string> writtenFiles;  // the CSV file first
  bool csvToStandardOutput = false;
};

// arguments[0] is the program name. Returns the exit status: 0 after a
// complete export, 1 after the usage text and after every failure. Fills
// `summary` when one is given.
int runProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               RunSummary* summary = nullptr);

// The lines that end a run whose console window closes with the program
// (started by a double-click), ending in "Press Enter to close." without a
// line end: after a complete export how many transactions went into which
// files; after a failure, that the messages above say why, or that no
// folder was chosen.
std::string closingText(const RunSummary& summary, int status);

#endif  // QMX_FRONTEND_RUN_H_
