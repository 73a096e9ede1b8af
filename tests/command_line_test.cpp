/*
 * Tests the command-line front end: the usage and help texts, the switch parser, the step that
 * settles switch values into the output's character set, and the splitting of a raw Windows
 * command line into arguments. parseSwitches fills a CommandLine from the arguments after the
 * program name. settleSwitchTexts then converts and checks the symbol and account values, or
 * refuses with a message. The tests call the two in that order and pass the character-set flag as
 * the caller would. Splitting is checked on typed lines and on lines built by quoting argument
 * lists, which must come back unchanged.
 */
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Starts from a default CommandLine, so each test sees only what its own arguments set. The list
// holds switches only, with no program name.
CommandLine parse(const Args& arguments) {
  CommandLine commandLine;
  parseSwitches(arguments, commandLine);
  return commandLine;
}

// The program name passed in appears in the Syntax line and in the Example line.
TEST(UsageText, IsExactlyTheDocumentedText) {
  const std::string expected =
      "\nProgram build date: January 15, 2003.\n\nSyntax:\nqmx.exe\n"
      " [-from <MM/DD/YYYY | DD/MM/YYYY>]\n"
      " [-to <MM/DD/YYYY | DD/MM/YYYY>]\n"
      " [-a \"Account Name\"]\n"
      " [-D decimalSymbol]\n"
      " [-d [day | month]]\n"
      " [-y <2 | 4(default)>]\n"
      " [-s dateSeparatorSymbol]\n"
      " [-h <: | . | ,>]\n"
      " [-c]\n"
      " [-r]\n"
      " [-l \"QMX Database location\"]\n"
      " [-o \"CSVOutputFilename.csv\"]\n"
      " [-q \"QIFOutputFilename.qif\"]\n"
      "\n"
      "Use -a to specify only one account to export (default is all)\n"
      "Use -D to specify the single character decimal symbol\n"
      "Use -d to specify date format:\n"
      "  - day for DD/MM/YYYY\n"
      "  - month for MM/DD/YYYY (default)\n"
      "Use -y to specify using 2 digit or 4 digit (default) for year\n"
      "Use -s to specify the single character date separator symbol\n"
      "Use -h to specify time format\n"
      "  - : for HH:MM\n"
      "  - . for HH.MM\n"
      "  - , for HH,MM\n"
      "Use -c to export only cleared transactions\n"
      "Use -r to export only reconciled transactions\n"
      "\n"
      "Example:\n"
      "qmx.exe -from 28/02/2001 -to 13/04/2001 -d day -D . -c -a \"US Checking\" "
      "-l \"C:\\Program Files\\Palm\\UserId\\Backup\\\"\n";
  // One line each for -u, -t, -d iso and -header follows the documented
  // text, which stays as it is.
  EXPECT_EQ(buildUsageText("qmx.exe"),
            expected +
                "Use -u to write texts as UTF-8 (default is the handheld's own characters)\n"
                "Use -t to write transfers in the QIF file as transfers between two accounts\n"
                "Use -d iso for YYYY-MM-DD dates (also for -from and -to)\n"
                "Use -header to begin the CSV with a line of column names\n"
                "Use -x to write an Excel workbook (.xlsx) with typed cells\n"
                "Use -f to write an OFX file (.ofx) for finance programs, each account in its own\n"
                "  currency; a name ending in .qfx writes Quicken's Web Connect file (QFX)\n"
                "Use -j to write an hledger journal (.journal) that hledger and Ledger read\n");
}

// A help request is a single argument holding a question mark anywhere, or exactly --help. A
// second argument of any kind, the empty string, and other spellings of --help do not count.
TEST(HelpRequest, OnlyASingleQuestionArgument) {
  struct Case {
    Args arguments;
    bool help;
  } cases[] = {
      {{"?"}, true},        {{"/?"}, true},
      {{"-?"}, true},       {{"??x"}, true},
      {{"x?yz"}, true},     {{"-c"}, false},
      {{""}, false},        {{"?", "-c"}, false},
      {{"-c", "?"}, false}, {{}, false},
      {{"--"}, false},      {{"a"}, false},
      {{"--help"}, true},   {{"--help", "-c"}, false},
      {{"--Help"}, false},  {{"--version"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isHelpRequest(c.arguments), c.help) << testing::PrintToString(c.arguments);
  }
}

// Only a lone, exact --version counts.
TEST(VersionRequest, OnlyVersionAlone) {
  EXPECT_TRUE(isVersionRequest({"--version"}));
  for (const Args& arguments : {Args{}, Args{"--version", "-c"}, Args{"-c", "--version"},
                                Args{"-version"}, Args{"--Version"}}) {
    EXPECT_FALSE(isVersionRequest(arguments)) << testing::PrintToString(arguments);
  }
}

// The defaults are those of RunOptions, with no folder and no output files chosen.
TEST(ParseSwitches, DefaultsWithoutArguments) {
  CommandLine commandLine = parse({});
  const RunOptions& o = commandLine.options;
  EXPECT_EQ(o.fromDay, 0u);
  EXPECT_EQ(o.toDay, 0xFFFFFFFFu);
  EXPECT_EQ(o.accountName, "All");
  EXPECT_EQ(o.decimalSymbol, ".");
  EXPECT_EQ(o.dateSeparator, "/");
  EXPECT_EQ(o.timeSeparator, ":");
  EXPECT_FALSE(o.twoDigitYear);
  EXPECT_TRUE(o.monthFirst);
  EXPECT_FALSE(o.clearedOnly);
  EXPECT_FALSE(o.reconciledOnly);
  EXPECT_FALSE(o.utf8Output);
  EXPECT_TRUE(commandLine.databaseFolder.empty());
  EXPECT_FALSE(commandLine.writeCsvFile);
  EXPECT_FALSE(commandLine.writeQifFile);
}

// -D, -s and -h keep only the first character of their values (",5" gives ","), and an empty value
// stays empty. -o and -q each set their file name and turn their output on. -from and -to are kept
// as the typed text.
TEST(ParseSwitches, EverySwitchSetsItsValue) {
  CommandLine c =
      parse({"-from", "01/02/2003", "-to", "04/05/2006", "-a", "US Checking", "-D", ",5", "-d",
             "day",   "-y",         "2",   "-s",         ".-", "-h",          "",   "-c", "-r",
             "-o",    "out",        "-q",  "my.qif",     "-l", "/backup/dir", "-u"});
  EXPECT_EQ(c.fromText, "01/02/2003");
  EXPECT_EQ(c.toText, "04/05/2006");
  EXPECT_EQ(c.options.accountName, "US Checking");
  EXPECT_EQ(c.options.decimalSymbol, ",");
  EXPECT_FALSE(c.options.monthFirst);
  EXPECT_TRUE(c.options.twoDigitYear);
  EXPECT_EQ(c.options.dateSeparator, ".");
  EXPECT_EQ(c.options.timeSeparator, "");
  EXPECT_TRUE(c.options.clearedOnly);
  EXPECT_TRUE(c.options.reconciledOnly);
  EXPECT_TRUE(c.options.utf8Output);
  EXPECT_TRUE(c.writeCsvFile);
  EXPECT_EQ(c.csvFileName, "out");
  EXPECT_TRUE(c.writeQifFile);
  EXPECT_EQ(c.qifFileName, "my.qif");
  EXPECT_EQ(c.databaseFolder, "/backup/dir");
}

// The argument after a switch is its value even when it looks like a switch or is empty, so "-a
// -c" leaves the cleared filter off.
TEST(ParseSwitches, ValuesAreTakenWhateverTheyHold) {
  CommandLine c = parse({"-a", "-c"});
  EXPECT_EQ(c.options.accountName, "-c");
  EXPECT_FALSE(c.options.clearedOnly);

  c = parse({"-o", ""});
  EXPECT_TRUE(c.writeCsvFile);
  EXPECT_EQ(c.csvFileName, "");

  c = parse({"-h", "-x", "-D", ""});
  EXPECT_EQ(c.options.timeSeparator, "-");
  EXPECT_EQ(c.options.decimalSymbol, "");
}

// A value switch with nothing after it changes nothing, while the -c before it still takes effect.
TEST(ParseSwitches, ValueSwitchAtTheEndIsSkipped) {
  for (const char* name : {"-D", "-a", "-o", "-q", "-l", "-d", "-y", "-s", "-h", "-from", "-to"}) {
    CommandLine c = parse({"-c", name});
    EXPECT_TRUE(c.options.clearedOnly) << name;
    EXPECT_EQ(c.options.decimalSymbol, ".") << name;
    EXPECT_EQ(c.options.accountName, "All") << name;
    EXPECT_FALSE(c.writeCsvFile) << name;
    EXPECT_FALSE(c.writeQifFile) << name;
    EXPECT_TRUE(c.databaseFolder.empty()) << name;
  }
}

TEST(ParseSwitches, NamesAndKeywordsAreWholeAndCaseSensitive) {
  // -From, /c and -C are not switches, Day is not a -d keyword, 04 is not a -y value, and a ?
  // among other arguments is no help request. None of them changes a default.
  CommandLine c = parse({"-From", "01/01/2003", "/c", "-C", "-d", "Day", "-y", "04", "?"});
  EXPECT_TRUE(c.fromText.empty());
  EXPECT_FALSE(c.options.clearedOnly);
  EXPECT_TRUE(c.options.monthFirst);
  EXPECT_FALSE(c.options.twoDigitYear);

  // The unknown keyword consumes its value: "-c" is not seen as a switch.
  c = parse({"-y", "3", "-c"});
  // -y takes 3 as its value and then ignores it, so the -c after it is still read as a switch.
  EXPECT_TRUE(c.options.clearedOnly);
  c = parse({"-d", "-c"});
  EXPECT_FALSE(c.options.clearedOnly);

  // -u takes no value; -U is unknown.
  c = parse({"-u", "-c"});
  EXPECT_TRUE(c.options.utf8Output);
  EXPECT_TRUE(c.options.clearedOnly);
  EXPECT_FALSE(parse({"-U"}).options.utf8Output);
}

TEST(ParseSwitches, TransfersIsoDatesAndHeader) {
  CommandLine c = parse({});
  EXPECT_FALSE(c.options.qifTransfers);
  EXPECT_FALSE(c.options.isoDates);
  EXPECT_FALSE(c.options.csvHeader);

  // -t and -header take no value.
  c = parse({"-t", "-c", "-header", "-r"});
  EXPECT_TRUE(c.options.qifTransfers);
  EXPECT_TRUE(c.options.csvHeader);
  EXPECT_TRUE(c.options.clearedOnly);
  EXPECT_TRUE(c.options.reconciledOnly);
  // -T and -Header are unknown, and -h takes "eader" as its time separator, so neither flag is
  // set.
  c = parse({"-T", "-Header", "-h", "eader"});
  EXPECT_FALSE(c.options.qifTransfers);
  EXPECT_FALSE(c.options.csvHeader);

  // -d iso keeps the order of day and month; the later -d wins either way;
  // other spellings change nothing.
  c = parse({"-d", "day", "-d", "iso"});
  // iso sets isoDates and leaves monthFirst as the earlier day or month set it. A later day or
  // month clears isoDates again.
  EXPECT_TRUE(c.options.isoDates);
  EXPECT_FALSE(c.options.monthFirst);
  c = parse({"-d", "iso", "-d", "day"});
  EXPECT_FALSE(c.options.isoDates);
  EXPECT_FALSE(c.options.monthFirst);
  c = parse({"-d", "iso", "-d", "month"});
  EXPECT_FALSE(c.options.isoDates);
  EXPECT_TRUE(c.options.monthFirst);
  // Unknown -d values, including other letter cases and the empty string, leave isoDates as it
  // was: still set after -d iso, unset when alone.
  for (const char* value : {"ISO", "Iso", "iso8601", ""}) {
    c = parse({"-d", "iso", "-d", value});
    EXPECT_TRUE(c.options.isoDates) << value;
    EXPECT_FALSE(parse({"-d", value}).options.isoDates) << value;
  }
}

// Each repeat overwrites the earlier one: the last -d, -a and -y win, and a second -c keeps the
// filter on.
TEST(ParseSwitches, RepeatedSwitchesTakeEffectAgain) {
  CommandLine c =
      parse({"-d", "day", "-a", "A", "-c", "-d", "month", "-a", "B", "-y", "2", "-y", "4", "-c"});
  EXPECT_TRUE(c.options.monthFirst);
  EXPECT_EQ(c.options.accountName, "B");
  EXPECT_FALSE(c.options.twoDigitYear);
  EXPECT_TRUE(c.options.clearedOnly);
}

// An empty folder stays empty rather than becoming the root. A folder already ending in the
// separator gets no second one.
TEST(EnsureTrailingSeparator, AppendsThePlatformSeparatorOnce) {
  const std::string sep(1, kPathSeparator);
  struct Case {
    std::string folder;
    std::string completed;
  } cases[] = {
      {"", ""},
      {"data", "data" + sep},
      {"data" + sep, "data" + sep},
      {sep, sep},
  };
  for (const Case& c : cases) {
    std::string folder = c.folder;
    ensureTrailingSeparator(folder);
    EXPECT_EQ(folder, c.completed);
  }
#ifdef _WIN32
  // On Windows, a drive name alone also gets a backslash.
  std::string drive = "C:";
  ensureTrailingSeparator(drive);
  EXPECT_EQ(drive, "C:\\");
#else
  std::string backslashed = "dir\\";  // a backslash is an ordinary file-name character here
  ensureTrailingSeparator(backslashed);
  EXPECT_EQ(backslashed, "dir\\/");
#endif
}

// Switch values typed as text: -D, -s and -h take their first character
// whole, in the output's character set; -a meets the stored Windows-1252
// name. On POSIX without -u a value is text when it is UTF-8; bytes that
// are not stay as the parse took them.
TEST(SettleSwitchTexts, SymbolsBecomeCharactersOfTheOutput) {
  const struct {
    Args arguments;
    bool argumentsAreUtf8;
    std::string decimal, date, time, account;
  } cases[] = {
      // Windows without -u: Windows-1252.
      {{"-s", "\xC3\xA9x", "-D", "\xE2\x82\xAC", "-h", "\xC2\xB7", "-a", "Caf\xC3\xA9"},
       true,
       "\x80",
       "\xE9",
       "\xB7",
       "Caf\xE9"},
      // With -u, wherever it stands: UTF-8, the account as typed.
      {{"-s", "\xC3\xA9x", "-D", "\xE2\x82\xAC", "-h", "\xF0\x9F\x98\x80!", "-a", "Caf\xC3\xA9",
        "-u"},
       true,
       "\xE2\x82\xAC",
       "\xC3\xA9",
       "\xF0\x9F\x98\x80",
       "Caf\xC3\xA9"},
      // POSIX without -u, typed in UTF-8: Windows-1252, as on Windows.
      {{"-s", "\xC3\xA9", "-D", "\xE2\x82\xAC", "-h", "\xC2\xB7", "-a", "Caf\xC3\xA9"},
       false,
       "\x80",
       "\xE9",
       "\xB7",
       "Caf\xE9"},
      // POSIX without -u, not UTF-8: the first byte, the account untouched.
      {{"-s", "\xE9t\xE9", "-D", "\x80x", "-h", "\xB7", "-a", "Caf\xE9 \xC3"},
       false,
       "\x80",
       "\xE9",
       "\xB7",
       "Caf\xE9 \xC3"},
      // ASCII, an account outside Windows-1252: unchanged.
      {{"-s", ".-", "-D", ",", "-a", "\xD0\x94"}, true, ",", ".", ":", "\xD0\x94"},
      {{"-s", "-", "-h", "-", "-a", "\xD0\x94"}, false, ".", "-", "-", "\xD0\x94"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    CommandLine commandLine = parse(c.arguments);
    std::string refusal;
    // The flag is true when the arguments arrive as UTF-8 or when -u is among them, as the caller
    // passes it.
    ASSERT_TRUE(settleSwitchTexts(commandLine, c.argumentsAreUtf8 || commandLine.options.utf8Output,
                                  refusal))
        << refusal;
    EXPECT_EQ(commandLine.options.decimalSymbol, c.decimal);
    EXPECT_EQ(commandLine.options.dateSeparator, c.date);
    EXPECT_EQ(commandLine.options.timeSeparator, c.time);
    EXPECT_EQ(commandLine.options.accountName, c.account);
  }
}

// Without -u, a symbol whose first character Windows-1252 lacks is refused, and the message quotes
// only that character. Under -u, a value that is not UTF-8 is refused, and the message quotes the
// whole value. The arguments are passed as UTF-8 here, so -u alone decides which refusal applies.
TEST(SettleSwitchTexts, RefusesWhatTheOutputCannotHold) {
  const struct {
    Args arguments;
    std::string refusal;
  } cases[] = {
      {{"-h", "\xE2\x98\x85"},
       "Unable to write -h \xE2\x98\x85 in Windows-1252; add -u to write UTF-8"},
      {{"-D", "\xD0\x94\xD0\xB0"},
       "Unable to write -D \xD0\x94 in Windows-1252; add -u to write UTF-8"},
      {{"-s", "\xE9t\xE9", "-u"}, "Unable to read -s \xE9t\xE9 as UTF-8 text"},
      {{"-u", "-s", "\x80"}, "Unable to read -s \x80 as UTF-8 text"},
  };
  for (const auto& c : cases) {
    CommandLine commandLine = parse(c.arguments);
    std::string refusal;
    EXPECT_FALSE(settleSwitchTexts(commandLine, true, refusal));
    EXPECT_EQ(refusal, c.refusal);
  }
}

// Symbols that would make numbers or dates unreadable, whatever the
// character set; a sign only as the decimal symbol.
TEST(SettleSwitchTexts, RefusesSymbolsThatMakeNumbersUnreadable) {
  // One refusal message for each switch. Only -D also refuses + and -.
  const std::string decimal =
      "Refusing -D: the decimal symbol may not be empty, a digit, + or -, a double quote or a "
      "line break (amounts would be unreadable)";
  const std::string date =
      "Refusing -s: the date separator may not be empty, a digit, a double quote or a line break "
      "(dates would be unreadable)";
  const std::string time =
      "Refusing -h: the time separator may not be empty, a digit, a double quote or a line break "
      "(times would be unreadable)";
  const struct {
    Args arguments;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {{"-D", ""}, decimal},
      {{"-D", "0"}, decimal},
      {{"-D", "9,"}, decimal},
      {{"-D", "+"}, decimal},
      {{"-D", "-"}, decimal},
      {{"-D", "\""}, decimal},
      {{"-D", "\r"}, decimal},
      {{"-D", "\n"}, decimal},
      {{"-D", ",", "-D", ""}, decimal},
      {{"-s", ""}, date},
      {{"-s", "5"}, date},
      {{"-s", "\"x"}, date},
      {{"-s", "\n"}, date},
      {{"-h", ""}, time},
      {{"-h", "1"}, time},
      {{"-h", "\r\n"}, time},
      {{"-D", "", "-s", ""}, decimal},
      {{"-D", ","}, ""},
      {{"-D", " "}, ""},
      {{"-s", "-"}, ""},
      {{"-s", "+"}, ""},
      {{"-h", "-"}, ""},
      {{"-D", "\xC2\xB7"}, ""},
      {{"-D", "", "-D", ","}, ""},
  };
  // The verdict does not depend on the flag. Only the last value of a switch counts: "-D , -D"
  // with an empty value is refused, while the reverse order is accepted. A value is judged by its
  // first character, so "9," is refused. When both -D and -s are refused, the -D message is the
  // one given.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    for (const bool argumentsAreUtf8 : {false, true}) {
      CommandLine commandLine = parse(c.arguments);
      std::string refusal;
      EXPECT_EQ(settleSwitchTexts(commandLine, argumentsAreUtf8, refusal), c.refusal.empty());
      EXPECT_EQ(refusal, c.refusal);
    }
  }
}

// The Windows command line as cmd and PowerShell pass it: the C runtime's
// rules, except that a path value keeps a backslash before its closing quote.
TEST(SplitWindowsCommandLine, RuntimeRulesWithPathValuesKept) {
  // Path switches (-l, -o, -q, -j) keep a backslash before the closing quote as part of the path,
  // and a doubled backslash there collapses to one. Everywhere else a backslash escapes a quote, a
  // doubled quote inside quotes is a literal quote, and backslashes not before a quote stay
  // literal.
  const struct {
    const char* line;
    Args arguments;
  } cases[] = {
      {"qmx.exe", {"qmx.exe"}},
      {"\"C:\\Program Files\\qmx.exe\" -c", {"C:\\Program Files\\qmx.exe", "-c"}},
      {"qmx  -a \"US Checking\"\t-c ", {"qmx", "-a", "US Checking", "-c"}},
      // The usage text's example, typed in cmd or PowerShell 5.
      {"qmx -l \"C:\\some folder\\backup\\\" -o \"C:\\out dir\\t.csv\"",
       {"qmx", "-l", "C:\\some folder\\backup\\", "-o", "C:\\out dir\\t.csv"}},
      // PowerShell 7 doubles the backslash before the closing quote.
      {"qmx -l \"C:\\some folder\\backup\\\\\" -c",
       {"qmx", "-l", "C:\\some folder\\backup\\", "-c"}},
      {"qmx -q \"C:\\x\\\"", {"qmx", "-q", "C:\\x\\"}},
      {"qmx -j \"C:\\my books\\\" -c", {"qmx", "-j", "C:\\my books\\", "-c"}},
      {"qmx -o C:\\out\\ -c", {"qmx", "-o", "C:\\out\\", "-c"}},
      {"qmx -l \\\\server\\share\\ -c", {"qmx", "-l", "\\\\server\\share\\", "-c"}},
      // Elsewhere a backslash escapes a quote, as the runtime has it.
      {"qmx -a \"Savings, \\\"joint\\\"\" -c", {"qmx", "-a", "Savings, \"joint\"", "-c"}},
      {"qmx -a \"say \"\"hi\"\"\"", {"qmx", "-a", "say \"hi\""}},
      {"qmx -a a\\\\\\\"b", {"qmx", "-a", "a\\\"b"}},
      {"qmx -a a\\\\b", {"qmx", "-a", "a\\\\b"}},
      {"qmx -o \"\" -c", {"qmx", "-o", "", "-c"}},
      // Only a value in a path's place is a path: here -l is the value of -a.
      {"qmx -a -l \"x\\\" -c\"", {"qmx", "-a", "-l", "x\" -c"}},
      {"qmx -a -l -l \"C:\\x\\\" -c", {"qmx", "-a", "-l", "-l", "C:\\x\\", "-c"}},
      {"qmx \xD0\x94 -o \"\xE5\xB8\xB3\xE7\xB0\xBF\\\"",
       {"qmx", "\xD0\x94", "-o", "\xE5\xB8\xB3\xE7\xB0\xBF\\"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitWindowsCommandLine(c.line), c.arguments) << c.line;
  }
}

// Arguments quoted as programs that start other programs quote them (Wine,
// PowerShell 7, scripting languages) come back as they were, paths included.
TEST(SplitWindowsCommandLine, QuotedArgumentsComeBackWhole) {
  auto quoted = [](const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
      return argument;
    std::string text = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // 2n+1 backslashes before a quote give back n backslashes and the quote itself.
      text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      text += c;
    }
    return text + std::string(2 * backslashes, '\\') + "\"";
  };
  // The lists mix path values that end in backslashes, which the quoting doubles before the
  // closing quote, with non-path values, such as the values of -a, that end in a backslash and a
  // quote.
  const Args lists[] = {
      {"qmx.exe", "-l", "C:\\Program Files\\Palm\\UserId\\Backup\\", "-o", "C:\\out dir\\t.csv"},
      {"qmx.exe", "-l", "\\\\server\\share\\backup\\\\", "-q", "", "-c"},
      {"qmx.exe", "-a", "Savings, \"joint\"", "-s", "\"", "-D", "\\"},
      {"qmx.exe", "-a", "trailing\\", "-a", "\\\"", "-from", "\t"},
      {"qmx.exe", "-a", "-l", "not a path\\\"", "-l", "C:\\\xD0\x94\xD0\xB0\\ \\"},
  };
  for (const Args& arguments : lists) {
    // The program name goes first, unquoted, and each argument follows after a single space.
    std::string line = arguments[0];
    for (size_t i = 1; i < arguments.size(); ++i)
      line += " " + quoted(arguments[i]);
    EXPECT_EQ(splitWindowsCommandLine(line), arguments) << line;
  }
}

}  // namespace
