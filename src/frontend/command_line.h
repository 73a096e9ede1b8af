// The command line: the usage text, the help request, the parse of the
// switches into the run options, the date texts, the database folder and
// the output choices, and the split of a Windows command line into
// arguments.
#ifndef QMX_FRONTEND_COMMAND_LINE_H_
#define QMX_FRONTEND_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "render/run_options.h"

struct CommandLine {
  RunOptions options;
  std::string fromText;
  std::string toText;
  std::string databaseFolder;
  std::string csvFileName;
  bool writeCsvFile = false;
  std::string qifFileName;
  bool writeQifFile = false;
  std::string xlsxFileName;
  bool writeXlsxFile = false;
  std::string ofxFileName;
  bool writeOfxFile = false;
  std::string journalFileName;
  bool writeJournalFile = false;
  // The whole values given to -D, -s and -h (empty when not given). The
  // parse keeps their first byte in `options`; settleSwitchTexts takes their
  // first character where the values are text.
  std::string decimalSymbolValue;
  std::string dateSeparatorValue;
  std::string timeSeparatorValue;
  // The arguments that name no switch and are no switch's value, in order.
  std::vector<std::string> unknownArguments;
  // A switch that takes a value given as the last argument, with no value
  // after it (`-x "$BOOK"` with BOOK unset); empty when there is none.
  std::string switchWithoutValue;
  // The value of -a as it was typed, before settleSwitchTexts makes it the
  // stored names' character set.
  std::string typedAccountName;
};

// The separator that folder completion appends: '\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// True on Windows, where the arguments arrive as UTF-16 and are kept as
// UTF-8. Elsewhere they are the terminal's bytes, taken as UTF-8 only with -u.
extern const bool kArgumentsAreUtf8;

// The usage text: the syntax, the help lines and the example, then one line
// each for -u, -t, -d iso, -header, -x and -j.
std::string buildUsageText(const std::string& programName);

// True for exactly one argument (after the program name) whose first
// character is '?' or whose second character is '?': ?, /? and -?; and for
// --help alone.
bool isHelpRequest(const std::vector<std::string>& arguments);

// True for --version alone.
bool isVersionRequest(const std::vector<std::string>& arguments);

// Walks the arguments after the program name; unknown ones are skipped and
// kept in unknownArguments, a value switch at the end in switchWithoutValue.
void parseSwitches(const std::vector<std::string>& arguments, CommandLine& commandLine);

// Makes the switch values text in the output's character set, once the whole
// command line is parsed, and checks the symbols. `argumentsAreUtf8` says
// whether the values are UTF-8 text for certain (kArgumentsAreUtf8, or -u);
// otherwise a value is taken as UTF-8 text when it is well-formed UTF-8 (any
// terminal today) and as bytes, as the parse took them, when it is not.
// From text, -D, -s and -h take the first character, in UTF-8 with -u and in
// Windows-1252 without; -a becomes Windows-1252 without -u where it can, so
// that it matches the stored name. False, with the message in `refusal`, for
// a symbol the output's character set cannot hold, and for one that would
// make numbers or dates unreadable (empty, a digit, a double quote, a line
// break; a sign as the decimal symbol).
bool settleSwitchTexts(CommandLine& commandLine, bool argumentsAreUtf8, std::string& refusal);

// True when the whole text is well-formed UTF-8.
bool isUtf8Text(const std::string& text);

// Splits a Windows command line (in UTF-8) into its arguments, the program
// name first, by the C runtime's rules, with one exception: in the value of
// -l, -o, -q, -x and -j a double quote is never part of the value, since no Windows
// path holds one, so backslashes before it stay as typed. The usage text's
// own -l "C:\...\Backup\" followed by further switches thus keeps its
// trailing backslash and swallows nothing.
std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine);

// Appends kPathSeparator to a non-empty folder that does not end in one.
void ensureTrailingSeparator(std::string& folder);

#endif  // QMX_FRONTEND_COMMAND_LINE_H_
