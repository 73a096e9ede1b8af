#include "frontend/run.h"

#include <filesystem>
#include <system_error>

#include "export/export_driver.h"
#include "frontend/command_line.h"
#include "frontend/locate.h"
#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "render/dates.h"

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

// True when both names denote one file: the same file on disk (device and
// inode, whatever the spelling), or the same path when it does not exist yet.
bool sameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::equivalent(a, b, error))
    return true;
  fs::path pathA = fs::absolute(a, error).lexically_normal();
  if (error)
    return false;
  fs::path pathB = fs::absolute(b, error).lexically_normal();
  return !error && pathA == pathB;
}

// Refuses outputs that would overwrite a backup database or each other.
bool outputsAreSafe(const OutputPlan& plan, const std::vector<std::string>& inputs,
                    std::ostream& err) {
  std::vector<std::string> outputs;
  if (plan.writeCsvFile)
    outputs.push_back(plan.csvFileName);
  if (plan.writeQifFile)
    outputs.push_back(plan.qifFileName);
  for (const std::string& output : outputs) {
    for (const std::string& input : inputs) {
      if (sameFile(output, input)) {
        err << "Refusing to write " << output << ": it is the backup database " << input << "\n";
        return false;
      }
    }
  }
  if (outputs.size() == 2 && sameFile(outputs[0], outputs[1])) {
    err << "Refusing to write " << outputs[0] << ": the CSV and QIF outputs are the same file\n";
    return false;
  }
  return true;
}

void warnIfDamaged(const std::string& path, const DamageReport& damage, std::ostream& err) {
  if (!damage.damaged())
    return;
  err << "Warning: " << path << " is damaged: " << damage.unreadableRecords << " of "
      << damage.recordCount << " records could not be read\n";
}

// Names each output that could not be written; standard output counts as
// failed when anything written to it was lost, also on its last flush.
// True when every output is whole.
bool reportOutputs(const ExportOutcome& outcome, std::ostream& out, std::ostream& err) {
  std::vector<FailedOutput> failed = outcome.failedOutputs;
  out.flush();
  if (!out)
    failed.push_back({OutputKind::kStandardOutput, std::string()});
  for (const FailedOutput& output : failed) {
    if (output.kind == OutputKind::kStandardOutput) {
      err << "Unable to write to standard output\n";
    } else {
      err << "Unable to write output file: " << output.name << "\n";
    }
  }
  return failed.empty();
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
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
    out << "qmxexport " << QMX_VERSION << "\n";
    out.flush();
    return 0;
  }
  CommandLine commandLine;
  parseSwitches(switches, commandLine);
  RunOptions& options = commandLine.options;

  if (!resolveDate(commandLine.fromText, options, &options.fromDay, err) ||
      !resolveDate(commandLine.toText, options, &options.toDay, err)) {
    return 1;
  }

  ensureTrailingSeparator(commandLine.databaseFolder);
  if (!backupFilesPresent(commandLine.databaseFolder)) {
    if (!browseForBackupFolder(nullptr, commandLine.databaseFolder))
      return 1;
    if (!commandLine.writeCsvFile) {
      commandLine.csvFileName = askCsvFileName(nullptr, {{"Excel CSV File (*.csv)", "*.csv"}}, 1);
      commandLine.writeCsvFile = !commandLine.csvFileName.empty();
    }
  }

  const std::string listPath = commandLine.databaseFolder + kListDatabaseFileName;
  const std::string transactionPath = commandLine.databaseFolder + kTransactionDatabaseFileName;
  const OutputPlan plan = makeOutputPlan(commandLine.writeCsvFile, commandLine.csvFileName,
                                         commandLine.writeQifFile, commandLine.qifFileName);
  if (!outputsAreSafe(plan, {listPath, transactionPath}, err))
    return 1;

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

  const ExportOutcome outcome =
      exportTransactions(listDatabase, transactionDatabase, options, plan, out);
  const bool whole = reportOutputs(outcome, out, err);
  const bool damaged = listDatabase.damage.damaged() || transactionDatabase.damage.damaged();
  return whole && !damaged ? 0 : 1;
}
