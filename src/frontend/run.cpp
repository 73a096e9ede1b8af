#include "frontend/run.h"

#include <algorithm>
#include <exception>
#include <new>

#include "export/export_driver.h"
#include "export/native_file.h"
#include "export/output_file.h"
#include "export/qif_writer.h"
#include "frontend/account_names.h"
#include "frontend/command_line.h"
#include "frontend/locate.h"
#include "frontend/platform.h"
#include "frontend/version.h"
#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "render/dates.h"
#include "render/text_encoding.h"

namespace {

// Turns a non-empty -from/-to text into its day number, in the notation of
// -d. A text the date parser rejects ends the run: exporting everything (a
// bad -from) or nothing (a bad -to) would both look like success.
bool resolveDate(const std::string& text, const RunOptions& options, uint32_t* day,
                 std::ostream& err) {
  if (text.empty())
    return true;
  const uint32_t parsed =
      options.isoDates ? parseIsoDateText(text) : parseDateText(text, options.monthFirst);
  if (parsed == 0) {
    const char* notation = options.isoDates     ? "YYYY-MM-DD"
                           : options.monthFirst ? "MM/DD/YYYY"
                                                : "DD/MM/YYYY";
    err << "Invalid date: " << text << " (expected " << notation << ")\n";
    return false;
  }
  *day = parsed;
  return true;
}

// The files the plan writes, CSV file first, with what each is called in
// messages.
struct NamedOutput {
  const char* what;
  std::string name;
};
std::vector<NamedOutput> plannedOutputs(const OutputPlan& plan) {
  std::vector<NamedOutput> outputs;
  for (const OutputFormat& format : outputFormats()) {
    // The QFX format is the OFX file's other flavour, listed as the OFX file.
    if (!(plan.*format.write) || format.kind == OutputKind::kQfxFile)
      continue;
    const bool qfx = format.kind == OutputKind::kOfxFile && plan.ofxIsQfx;
    outputs.push_back({qfx ? "QFX" : format.what, plan.*format.fileName});
  }
  return outputs;
}

// A workbook is no text: written to a terminal it would show as noise and
// may leave the terminal in a state of its own.
bool workbookIsSafe(const OutputPlan& plan, std::ostream& err) {
  if (!plan.writeXlsxFile || !isTerminalName(plan.xlsxFileName))
    return true;
  err << "Refusing to write the workbook to " << plan.xlsxFileName
      << ": it is a terminal; give -x a file name, or send it through a pipe\n";
  return false;
}

// Asks where the export goes, offering every format that the command line
// has not named already (the CSV first), and adds the answer to the plan.
// A cancelled question adds nothing.
void askForOutput(OutputPlan& plan) {
  std::vector<OutputKind> offered;
  for (const OutputFormat& format : outputFormats()) {
    if (!(plan.*format.write))
      offered.push_back(format.kind);
  }
  OutputKind chosen = offered.front();
  const std::string name = askOutputFileName(nullptr, offered, &chosen);
  if (!name.empty())
    planOutput(plan, chosen, name);
}

// Refuses outputs that are, or may be, a backup database or each other,
// before anything is opened.
bool outputsAreSafe(const OutputPlan& plan, const std::vector<std::string>& inputs,
                    std::ostream& err) {
  const std::vector<NamedOutput> named = plannedOutputs(plan);
  for (const NamedOutput& planned : named) {
    const std::string& output = planned.name;
    for (const std::string& input : inputs) {
      const Sameness sameness = compareFiles(output, input);
      if (sameness == Sameness::kSame) {
        err << "Refusing to write " << output << ": it is the backup database " << input << "\n";
        return false;
      }
      if (sameness == Sameness::kUnknown) {
        const std::string closed = closedFolderOnTheWay(output);
        if (!closed.empty()) {
          err << "Unable to write output file: " << output << " (the folder " << closed
              << " may not be looked into)\n";
          return false;
        }
        err << "Refusing to write " << output << ": it cannot be told whether it is the backup "
            << "database " << input << "\n";
        return false;
      }
    }
  }
  for (size_t i = 0; i < named.size(); ++i) {
    for (size_t j = i + 1; j < named.size(); ++j) {
      const Sameness sameness = compareFiles(named[i].name, named[j].name);
      const std::string pair = std::string(named[i].what) + " and " + named[j].what;
      if (sameness == Sameness::kSame) {
        err << "Refusing to write " << named[i].name << ": the " << pair
            << " outputs are the same file\n";
        return false;
      }
      if (sameness == Sameness::kUnknown) {
        err << "Refusing to write " << named[i].name << ": it cannot be told whether the " << pair
            << " outputs are the same file\n";
        return false;
      }
    }
  }
  return true;
}

// Standard output sent to a backup file (`qmxexport >> QMXTransDB.pdb`)
// would get the CSV lines or a message added to the backup.
bool standardOutputIsSafe(const std::vector<std::string>& inputs, std::ostream& err) {
  FileIdentity output;
  if (!standardOutputIdentity(&output))
    return true;
  for (const std::string& input : inputs) {
    FileIdentity backup;
    if (fileIdentity(input, &backup) && backup == output) {
      err << "Refusing to write to standard output: it is the backup database " << input << "\n";
      return false;
    }
  }
  return true;
}

void warnIfDamaged(const std::string& path, const DamageReport& damage, std::ostream& err) {
  if (!damage.damaged())
    return;
  err << "Warning: " << path << " is damaged: " << damage.unreadableRecords << " of "
      << damage.recordCount << " records could not be read\n";
}

// A damaged backup exports only what could be read; that never replaces an
// earlier export. When any requested file is there already, no file is
// written (all or nothing), with a line saying how to keep the rest.
bool damagedExportReplacesNothing(const OutputPlan& plan, std::ostream& err) {
  std::vector<std::string> existing;
  std::vector<std::string> fresh;
  for (const NamedOutput& planned : plannedOutputs(plan)) {
    const std::string& output = planned.name;
    const Destination destination = destinationOf(output);
    if (destination == Destination::kExistingFile)
      existing.push_back(output);
    if (destination == Destination::kNewFile)
      fresh.push_back(output);
  }
  if (existing.empty())
    return true;
  for (const std::string& name : existing) {
    err << "Not replaced: " << name << " already exists, and the backup is damaged. "
        << "To keep what could be read, export to a new file name.\n";
  }
  for (const std::string& name : fresh)
    err << "Not written either: " << name << "\n";
  return false;
}

// Names each file that could not be written, and what became of the other.
bool reportOutputs(const ExportOutcome& outcome, const OutputPlan& plan, std::ostream& err) {
  for (const FailedOutput& output : outcome.failedOutputs) {
    err << "Unable to write output file: " << output.name;
    if (!output.reason.empty())
      err << " (" << output.reason << ")";
    err << "\n";
  }
  for (const std::string& name : outcome.unchangedOutputs)
    err << "Not written either, so that "
        << (plannedOutputs(plan).size() > 2 ? "all outputs stay" : "both outputs stay")
        << " as they were: " << name << "\n";
  for (const std::string& name : outcome.replacedOutputs)
    err << "Already replaced with the new export: " << name << "\n";
  return outcome.complete();
}

// Says that -a names no account of the backup, and which names come nearest.
void warnIfUnknownAccount(const ListDatabase& listDatabase, const CommandLine& commandLine,
                          std::ostream& err) {
  const RunOptions& options = commandLine.options;
  if (accountNameIsKnown(listDatabase, options))
    return;
  // As typed: UTF-8 text as it is (also a name Windows-1252 cannot hold),
  // a terminal's Windows-1252 bytes as their characters.
  const std::string& value = commandLine.typedAccountName;
  const std::string typed =
      options.utf8Output || isUtf8Text(value) ? value : windows1252ToUtf8(value);
  err << "Warning: no account in the backup is named \"" << typed << "\"";
  const std::vector<std::string> nearest = nearestAccountNames(listDatabase, options, 3);
  for (size_t i = 0; i < nearest.size(); ++i)
    err << (i == 0 ? "; the nearest names: \"" : ", \"") << nearest[i] << "\"";
  if (nearest.empty())
    err << "; it holds no accounts";
  err << "\n";
}

// Says how many transactions were left out for want of a date.
void reportUndated(const ExportOutcome& outcome, std::ostream& err) {
  const size_t count = outcome.counts.undatedTransactions;
  if (count == 0)
    return;
  err << "Warning: " << count << (count == 1 ? " transaction" : " transactions")
      << " not exported: " << (count == 1 ? "its" : "their")
      << " stored date is not a date (a month outside 1-12 or a year before 1904)\n";
}

// Says how many entries the QIF file, the OFX file and the journal lack
// because an importer could not book their amount (all three leave out the
// same transactions), which transactions the OFX file lacks for their date,
// and which OFX statements have no currency.
void reportUnbookable(const ExportOutcome& outcome, const OutputPlan& plan,
                      const RunOptions& options, std::ostream& err) {
  const ExportCounts& counts = outcome.counts;
  if (!outcome.complete())
    return;
  const size_t count = std::max(
      {counts.unbookableQifEntries, counts.unbookableOfxEntries, counts.unbookableJournalEntries});
  const bool keptAsStored = plan.writeCsvFile || plan.csvToStandardOutput();
  const char* const ofxName = plan.ofxIsQfx ? "the QFX file" : "the OFX file";
  if (count != 0) {
    std::vector<const char*> files;
    if (counts.unbookableQifEntries != 0)
      files.push_back("the QIF file");
    if (counts.unbookableOfxEntries != 0)
      files.push_back(ofxName);
    if (counts.unbookableJournalEntries != 0)
      files.push_back("the journal");
    const bool one = count == 1;
    err << "Warning: " << count << (one ? " transaction" : " transactions") << " left out of ";
    for (size_t i = 0; i < files.size(); ++i)
      err << (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") << files[i];
    err << ": " << (one ? "its" : "their")
        << " amount is not a number, or too large for an importer ("
        << kMaxBookableIntegerDigits + 1 << " or more whole digits)";
    if (keptAsStored)
      err << "; the CSV has " << (one ? "it" : "them") << " as stored";
    err << "\n";
  }
  const size_t undatable = counts.undatableOfxEntries;
  if (undatable != 0) {
    const bool one = undatable == 1;
    err << "Warning: " << undatable << (one ? " transaction" : " transactions") << " left out of "
        << ofxName << ": " << (one ? "its" : "their")
        << " date is no calendar date (such as 45 January)";
    if (keptAsStored)
      err << "; the CSV has " << (one ? "it" : "them") << " as stored";
    err << "\n";
  }
  for (const auto& [account, code] : counts.ofxUnknownCurrencies) {
    // Messages are UTF-8; the texts are in the outputs' character set.
    auto message = [&](const std::string& text) {
      return options.utf8Output ? text : windows1252ToUtf8(text);
    };
    err << "Warning: the account " << message(account) << " is kept in " << message(code)
        << ", which is no ISO 4217 currency code: its " << (plan.ofxIsQfx ? "QFX" : "OFX")
        << " statement says XXX (no currency); choose its currency in the finance program\n";
  }
}

// The run from the command line to its exit status.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        RunSummary& summary) {
  const std::string programName = arguments.empty() ? std::string() : arguments[0];
  const std::string usageText = buildUsageText(programName);
  const std::vector<std::string> switches(arguments.begin() + (arguments.empty() ? 0 : 1),
                                          arguments.end());
  if (isHelpRequest(switches)) {
    out << usageText;
    out.flush();
    return 1;
  }
  if (isVersionRequest(switches)) {
    out << versionText() << "\n";
    out.flush();
    return 0;
  }
  CommandLine commandLine;
  parseSwitches(switches, commandLine);
  for (const std::string& argument : commandLine.unknownArguments)
    err << "Warning: ignored unknown argument " << argument << "\n";
  if (!commandLine.switchWithoutValue.empty()) {
    err << "Warning: ignored " << commandLine.switchWithoutValue
        << " at the end of the command line: no value follows it\n";
  }
  RunOptions& options = commandLine.options;
  std::string refusal;
  if (!settleSwitchTexts(commandLine, kArgumentsAreUtf8 || options.utf8Output, refusal)) {
    err << refusal << "\n";
    return 1;
  }

  if (!resolveDate(commandLine.fromText, options, &options.fromDay, err) ||
      !resolveDate(commandLine.toText, options, &options.toDay, err)) {
    return 1;
  }

  OutputPlan plan =
      makeOutputPlan(commandLine.writeCsvFile, commandLine.csvFileName, commandLine.writeQifFile,
                     commandLine.qifFileName, commandLine.writeXlsxFile, commandLine.xlsxFileName,
                     commandLine.writeOfxFile, commandLine.ofxFileName,
                     commandLine.writeJournalFile, commandLine.journalFileName);
  if (!plan.refusal.empty()) {
    err << plan.refusal << "\n";
    return 1;
  }

  ensureTrailingSeparator(commandLine.databaseFolder);
  UnopenedBackup unopened;
  if (!backupFilesPresent(commandLine.databaseFolder, &unopened)) {
    if (!unopened.path.empty()) {
      err << unopenedBackupMessage(unopened) << "\n";
      return 1;
    }
    if (!browseForBackupFolder(nullptr, commandLine.databaseFolder)) {
      summary.noFolderChosen = true;
      return 1;
    }
    if (!plan.writeCsvFile)
      askForOutput(plan);
  } else if (plan.csvToStandardOutput() && consoleClosesWithProgram()) {
    // Started by a double-click beside the backups: CSV lines in a window
    // that closes would be lost, so the export is given a file instead.
    askForOutput(plan);
  }

  const std::string listPath = commandLine.databaseFolder + kListDatabaseFileName;
  const std::string transactionPath = commandLine.databaseFolder + kTransactionDatabaseFileName;
  if (!plan.refusal.empty()) {
    err << plan.refusal << "\n";
    return 1;
  }
  if (!standardOutputIsSafe({listPath, transactionPath}, err) ||
      !outputsAreSafe(plan, {listPath, transactionPath}, err) || !workbookIsSafe(plan, err)) {
    return 1;
  }

  ListDatabase listDatabase;
  if (!listDatabase.read(listPath)) {
    out << "Unable to find PDB file: " << listPath << "\n";
    out.flush();
    return 1;
  }
  warnIfDamaged(listPath, listDatabase.damage, err);
  TransactionDatabase transactionDatabase;
  if (!transactionDatabase.read(transactionPath)) {
    out << "Unable to find PDB file: " << transactionPath << "\n";
    out.flush();
    return 1;
  }
  warnIfDamaged(transactionPath, transactionDatabase.damage, err);
  warnIfUnknownAccount(listDatabase, commandLine, err);
  const bool damaged = listDatabase.damage.damaged() || transactionDatabase.damage.damaged();
  if (damaged && !damagedExportReplacesNothing(plan, err))
    return 1;

  const ExportOutcome outcome =
      exportTransactions(listDatabase, transactionDatabase, options, plan, out);
  const bool whole = reportOutputs(outcome, plan, err);
  summary.exportedTransactions = outcome.counts.exportedTransactions;
  summary.csvToStandardOutput = plan.csvToStandardOutput();
  if (whole) {
    for (const NamedOutput& output : plannedOutputs(plan))
      summary.writtenFiles.push_back(output.name);
  }
  reportUndated(outcome, err);
  reportUnbookable(outcome, plan, options, err);
  return whole && !damaged ? 0 : 1;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               RunSummary* summary) {
  installInterruptCleanup();
  RunSummary ignored;
  RunSummary& filled = summary != nullptr ? *summary : ignored;
  filled = RunSummary();
  int status = 1;
  try {
    status = run(arguments, out, err, filled);
  } catch (const std::bad_alloc&) {
    err << "Error: not enough memory to finish the export\n";
    status = 1;
  } catch (const std::exception& error) {
    err << "Error: " << error.what() << "\n";
    status = 1;
  }
  // Every answer counts only when it reached standard output whole: the
  // CSV lines, the usage text, the version, the messages printed there.
  out.flush();
  if (!out) {
    err << "Unable to write to standard output\n";
    status = 1;
  }
  return status;
}

std::string closingText(const RunSummary& summary, int status) {
  std::string text = "\n";
  if (summary.noFolderChosen) {
    text += "Nothing was exported: no folder holding both backup files was chosen.\n";
  } else if (status != 0) {
    text += "Ended with a problem: the messages above say what happened.\n";
  } else if (!summary.writtenFiles.empty() || summary.csvToStandardOutput) {
    const size_t count = summary.exportedTransactions;
    text += "Done: " + std::to_string(count) + (count == 1 ? " transaction" : " transactions");
    if (summary.writtenFiles.empty()) {
      text += " shown above; no file was written.\n";
    } else {
      text += " exported to " + summary.writtenFiles[0];
      const size_t last = summary.writtenFiles.size() - 1;
      for (size_t i = 1; i <= last; ++i)
        text += (i == last ? " and " : ", ") + summary.writtenFiles[i];
      text += ".\n";
    }
  }
  return text + "Press Enter to close.";
}
