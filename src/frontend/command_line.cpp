/*
 * Builds the usage text, spots help and version requests, and turns the argument list into a
 * CommandLine. parseSwitches walks the arguments once, storing flags and values and keeping only
 * the first byte of -D, -s and -h. settleSwitchTexts must run after the whole parse, because -u
 * may come later: it swaps those bytes for whole characters in the output's character set,
 * converts -a, and refuses unreadable symbols. splitWindowsCommandLine splits a raw Windows
 * command line. It tracks value switches through takesValue and takesPath the same way
 * parseSwitches does, so path values can keep a backslash before a quote.
 */
#include "frontend/command_line.h"

#include <cstdint>

#include "render/text_encoding.h"

#ifdef _WIN32
const char kPathSeparator = '\\';
const bool kArgumentsAreUtf8 = true;
#else
const char kPathSeparator = '/';
const bool kArgumentsAreUtf8 = false;
#endif

// The syntax and help tables come first, then the example, then one appended line for each further
// switch.
std::string buildUsageText(const std::string& programName) {
  static const char* const kSyntaxLines[] = {
      " [-from <MM/DD/YYYY | DD/MM/YYYY>]",
      " [-to <MM/DD/YYYY | DD/MM/YYYY>]",
      " [-a \"Account Name\"]",
      " [-D decimalSymbol]",
      " [-d [day | month]]",
      " [-y <2 | 4(default)>]",
      " [-s dateSeparatorSymbol]",
      " [-h <: | . | ,>]",
      " [-c]",
      " [-r]",
      " [-l \"QMX Database location\"]",
      " [-o \"CSVOutputFilename.csv\"]",
      " [-q \"QIFOutputFilename.qif\"]",
  };
  static const char* const kHelpLines[] = {
      "Use -a to specify only one account to export (default is all)",
      "Use -D to specify the single character decimal symbol",
      "Use -d to specify date format:",
      "  - day for DD/MM/YYYY",
      "  - month for MM/DD/YYYY (default)",
      "Use -y to specify using 2 digit or 4 digit (default) for year",
      "Use -s to specify the single character date separator symbol",
      "Use -h to specify time format",
      "  - : for HH:MM",
      "  - . for HH.MM",
      "  - , for HH,MM",
      "Use -c to export only cleared transactions",
      "Use -r to export only reconciled transactions",
  };
  std::string text = "\nProgram build date: January 15, 2003.\n\nSyntax:\n";
  text += programName;
  text += "\n";
  for (const char* line : kSyntaxLines) {
    text += line;
    text += "\n";
  }
  text += "\n";
  for (const char* line : kHelpLines) {
    text += line;
    text += "\n";
  }
  text += "\n";
  text += "Example:\n";
  text += programName;
  text += " -from 28/02/2001 -to 13/04/2001 -d day -D . -c";
  text += " -a \"US Checking\"";
  // The escapes give -l "C:\Program Files\Palm\UserId\Backup\" with a backslash just before the
  // closing quote, the case splitWindowsCommandLine keeps as typed.
  text += " -l \"C:\\Program Files\\Palm\\UserId\\Backup\\\"\n";
  text += "Use -u to write texts as UTF-8 (default is the handheld's own characters)\n";
  text += "Use -t to write transfers in the QIF file as transfers between two accounts\n";
  text += "Use -d iso for YYYY-MM-DD dates (also for -from and -to)\n";
  text += "Use -header to begin the CSV with a line of column names\n";
  text += "Use -x to write an Excel workbook (.xlsx) with typed cells\n";
  text += "Use -f to write an OFX file (.ofx) for finance programs, each account in its own\n";
  text += "  currency; a name ending in .qfx writes Quicken's Web Connect file (QFX)\n";
  text += "Use -j to write an hledger journal (.journal) that hledger and Ledger read\n";
  return text;
}

// Only a lone argument counts. "?" passes the first test, and "/?" and "-?" pass the second, which
// looks only at the character at index 1, so any text with '?' there matches.
bool isHelpRequest(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1)
    return false;
  const std::string& argument = arguments[0];
  return (!argument.empty() && argument[0] == '?') || (argument.size() > 1 && argument[1] == '?') ||
         argument == "--help";
}

bool isVersionRequest(const std::vector<std::string>& arguments) {
  return arguments.size() == 1 && arguments[0] == "--version";
}

namespace {

// The first byte of a symbol value; an empty value gives empty.
std::string firstByte(const std::string& value) {
  // A multi-byte UTF-8 character keeps only its lead byte here, until settleSwitchTexts replaces
  // it with the whole character.
  return value.substr(0, 1);
}

// The switches that take the next argument as their value.
bool takesValue(const std::string& name) {
  // This list decides what parseSwitches and splitWindowsCommandLine treat as a value switch; a
  // switch missing from it is reported as unknown, and its value then counts as a stray argument.
  static const char* const kValueSwitches[] = {"-from", "-to", "-a", "-D", "-d", "-y", "-s",
                                               "-h",    "-o",  "-q", "-l", "-x", "-f", "-j"};
  for (const char* candidate : kValueSwitches) {
    if (name == candidate)
      return true;
  }
  return false;
}

// The switches whose value is a file or folder name.
bool takesPath(const std::string& name) {
  // Only these switches' values get the quote exception in splitWindowsCommandLine.
  return name == "-l" || name == "-o" || name == "-q" || name == "-x" || name == "-f" ||
         name == "-j";
}

}  // namespace

void parseSwitches(const std::vector<std::string>& arguments, CommandLine& commandLine) {
  RunOptions& options = commandLine.options;
  // An index rather than a range loop, because a value switch consumes its own argument and the
  // next one.
  size_t i = 0;
  while (i < arguments.size()) {
    const std::string& name = arguments[i];
    if (name == "-c") {
      options.clearedOnly = true;
      ++i;
      continue;
    }
    if (name == "-r") {
      options.reconciledOnly = true;
      ++i;
      continue;
    }
    if (name == "-u") {
      options.utf8Output = true;
      ++i;
      continue;
    }
    if (name == "-t") {
      options.qifTransfers = true;
      ++i;
      continue;
    }
    if (name == "-header") {
      options.csvHeader = true;
      ++i;
      continue;
    }
    // Reached by any text that is neither a flag nor a value switch, for example a value whose
    // switch was mistyped; the walk moves on by one.
    if (!takesValue(name)) {
      commandLine.unknownArguments.push_back(name);  // an unrecognised switch or a stray value
      ++i;
      continue;
    }
    // A value switch with nothing after it is recorded and ends the walk, since it is the last
    // argument.
    if (i + 1 >= arguments.size()) {
      commandLine.switchWithoutValue = name;  // a value switch at the end has no value
      break;
    }
    const std::string& value = arguments[i + 1];
    if (name == "-from") {
      commandLine.fromText = value;
    } else if (name == "-to") {
      commandLine.toText = value;
    } else if (name == "-a") {
      options.accountName = value;
      commandLine.typedAccountName = value;
    } else if (name == "-D") {
      // The whole value is saved as well, so settleSwitchTexts can later take its first character
      // instead of its first byte.
      options.decimalSymbol = firstByte(value);
      commandLine.decimalSymbolValue = value;
    } else if (name == "-d") {
      // The later -d wins: day and month also undo an earlier iso.
      if (value == "day") {
        options.monthFirst = false;
        options.isoDates = false;
      }
      if (value == "month") {
        options.monthFirst = true;
        options.isoDates = false;
      }
      // "iso" leaves monthFirst as it was, so "-d day -d iso" then "-d month" ends month first and
      // not ISO; any other -d value changes nothing.
      if (value == "iso")
        options.isoDates = true;
    } else if (name == "-y") {
      // Any -y value other than "2" or "4" is ignored.
      if (value == "2")
        options.twoDigitYear = true;
      if (value == "4")
        options.twoDigitYear = false;
    } else if (name == "-s") {
      options.dateSeparator = firstByte(value);
      commandLine.dateSeparatorValue = value;
    } else if (name == "-h") {
      options.timeSeparator = firstByte(value);
      commandLine.timeSeparatorValue = value;
    } else if (name == "-o") {
      commandLine.csvFileName = value;
      commandLine.writeCsvFile = true;
    } else if (name == "-q") {
      commandLine.qifFileName = value;
      commandLine.writeQifFile = true;
    } else if (name == "-x") {
      commandLine.xlsxFileName = value;
      commandLine.writeXlsxFile = true;
    } else if (name == "-f") {
      commandLine.ofxFileName = value;
      commandLine.writeOfxFile = true;
    } else if (name == "-j") {
      commandLine.journalFileName = value;
      commandLine.writeJournalFile = true;
    } else if (name == "-l") {
      commandLine.databaseFolder = value;
    }
    // Skips the switch and its value together.
    i += 2;
  }
}

namespace {

// A symbol that would make the outputs' numbers or dates unreadable: empty
// (3200.00 would read 320000), a digit, a double quote (the CSV's quote), a
// carriage return or a line feed (a line break), and for the decimal symbol
// also a sign. A date separator '-' (01-15-2004) reads well.
bool isUnreadableSymbol(const std::string& symbol, bool decimal) {
  if (symbol.empty())
    return true;
  const char c = symbol[0];
  // Only the first byte is tested; '-' is refused only for the decimal symbol, so it stays allowed
  // as a date separator.
  return (c >= '0' && c <= '9') || c == '"' || c == '\r' || c == '\n' ||
         (decimal && (c == '+' || c == '-'));
}

}  // namespace

bool settleSwitchTexts(CommandLine& commandLine, bool argumentsAreUtf8, std::string& refusal) {
  RunOptions& options = commandLine.options;
  // The members are references into the CommandLine, so assigning s.symbol updates options
  // directly.
  const struct {
    const char* name;
    const std::string& value;
    std::string& symbol;
  } symbols[] = {
      {"-D", commandLine.decimalSymbolValue, options.decimalSymbol},
      {"-s", commandLine.dateSeparatorValue, options.dateSeparator},
      {"-h", commandLine.timeSeparatorValue, options.timeSeparator},
  };
  for (const auto& s : symbols) {
    if (s.value.empty())
      continue;  // not given, or given empty: the parse has settled it
    if (!argumentsAreUtf8 && !isUtf8Text(s.value))
      continue;  // bytes: the first byte, as the parse took it
    // Takes only the first character: for a UTF-8 value "€x" this is the three bytes of €, which
    // without -u become one Windows-1252 byte. A character Windows-1252 lacks is refused below.
    const size_t length = utf8CharacterLength(s.value);
    // Zero means the value does not start with a well-formed UTF-8 character; this is reachable
    // only when argumentsAreUtf8 is true, since otherwise such values were skipped above.
    if (length == 0) {
      refusal = std::string("Unable to read ") + s.name + " " + s.value + " as UTF-8 text";
      return false;
    }
    std::string character = s.value.substr(0, length);
    if (!options.utf8Output && !utf8ToWindows1252(character, character)) {
      refusal = std::string("Unable to write ") + s.name + " " + character +
                " in Windows-1252; add -u to write UTF-8";
      return false;
    }
    s.symbol = character;
  }
  // The account name is matched against the stored Windows-1252 names; with
  // -u the account filter takes either spelling itself. A name that is not
  // UTF-8, or holds a character Windows-1252 lacks, stays as typed.
  if (!options.utf8Output)
    utf8ToWindows1252(options.accountName, options.accountName);

  // Runs after the conversion so it judges the final symbols, including defaults of switches never
  // given. A -D given as an empty value leaves an empty symbol from firstByte and is refused here.
  const struct {
    const char* name;
    const std::string& symbol;
    bool decimal;
    const char* what;
    const char* unreadable;
  } checks[] = {
      {"-D", options.decimalSymbol, true, "decimal symbol", "amounts"},
      {"-s", options.dateSeparator, false, "date separator", "dates"},
      {"-h", options.timeSeparator, false, "time separator", "times"},
  };
  for (const auto& c : checks) {
    if (isUnreadableSymbol(c.symbol, c.decimal)) {
      refusal = std::string("Refusing ") + c.name + ": the " + c.what + " may not be empty, " +
                (c.decimal ? "a digit, + or -" : "a digit") + ", a double quote or a line break (" +
                c.unreadable + " would be unreadable)";
      return false;
    }
  }
  return true;
}

// Steps by each decoded character's length; empty text passes, since the loop never runs.
bool isUtf8Text(const std::string& text) {
  uint32_t codePoint = 0;
  size_t length = 0;
  for (size_t at = 0; at < text.size(); at += length) {
    if (!decodeUtf8(text, at, codePoint, length))
      return false;
  }
  return true;
}

std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine) {
  const std::string& line = commandLine;
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::string> arguments;
  size_t at = 0;
  // The program name: quotes group, backslashes are ordinary characters.
  std::string programName;
  bool quoted = false;
  for (; at < line.size() && (quoted || !isBlank(line[at])); ++at) {
    if (line[at] == '"') {
      quoted = !quoted;
    } else {
      programName += line[at];
    }
  }
  arguments.push_back(programName);
  // Walks the switches as parseSwitches does, to know a path value when it
  // comes.
  bool valueNext = false;
  bool pathNext = false;
  for (;;) {
    while (at < line.size() && isBlank(line[at]))
      ++at;
    if (at == line.size())
      break;
    // Decided before the argument is read, because the backslash handling below depends on it.
    const bool path = valueNext && pathNext;
    std::string argument;
    bool inQuotes = false;
    while (at < line.size() && (inQuotes || !isBlank(line[at]))) {
      // Outside a path value, 2n backslashes before a quote give n backslashes and the quote
      // toggles quoting, while 2n+1 give n plus a literal quote. In a path value an odd run stays
      // whole, so "C:\Backup\" ends with its backslash and the quote closes.
      if (line[at] == '\\') {
        size_t run = 0;
        for (; at < line.size() && line[at] == '\\'; ++at)
          ++run;
        const bool beforeQuote = at < line.size() && line[at] == '"';
        if (!beforeQuote || (path && run % 2 == 1)) {
          argument.append(run, '\\');  // as typed; a quote after them opens or closes
        } else {
          argument.append(run / 2, '\\');
          if (run % 2 == 1) {
            argument += '"';  // an escaped quote
            ++at;
          }
        }
      } else if (line[at] == '"') {
        // Two quotes inside a quoted part give one literal quote and keep the part open.
        if (inQuotes && at + 1 < line.size() && line[at + 1] == '"') {
          argument += '"';  // "" inside quotes
          ++at;
        } else {
          inQuotes = !inQuotes;
        }
        ++at;
      } else {
        argument += line[at++];
      }
    }
    // A value is never itself taken as a switch, so "-a -l" makes "-l" the account name, matching
    // parseSwitches.
    if (valueNext) {
      valueNext = false;
    } else if (takesValue(argument)) {
      valueNext = true;
      pathNext = takesPath(argument);
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// An empty folder stays empty rather than becoming a bare separator.
void ensureTrailingSeparator(std::string& folder) {
  if (!folder.empty() && folder.back() != kPathSeparator)
    folder += kPathSeparator;
}
