#include "export/export_driver.h"

#include <algorithm>
#include <optional>

#include "export/csv_writer.h"
#include "export/output_file.h"
#include "export/qif_writer.h"
#include "render/dates.h"
#include "render/row.h"
#include "render/text_encoding.h"

namespace {

CurrencyRecord homeCurrencyOf(const ListDatabase& listDatabase) {
  const size_t index = listDatabase.findHomeCurrency();
  return index < listDatabase.currencies().size() ? listDatabase.currencies()[index]
                                                  : defaultCurrency();
}

// The QIF name of the pseudo-account of transactions without an account.
std::string qifUnfiledAccountName(const ListDatabase& listDatabase) {
  const std::string name = listDatabase.noAccountName();
  return name == "Unfiled" ? name + " Account" : name;
}

void writeQifOpening(std::ostream& qif, const ListDatabase& listDatabase, bool allAccounts,
                     const std::string& unfiledName, bool utf8Output) {
  if (!allAccounts) {
    writeQifTypeHeader(qif);
    return;
  }
  std::vector<std::string> names;
  names.reserve(listDatabase.accounts().size() + 1);
  for (const AccountRecord& account : listDatabase.accounts())
    names.push_back(outputText(fieldText(account.name), utf8Output));
  names.push_back(unfiledName);
  writeQifAccountList(qif, names);
}

// The date range (both bounds inclusive, day 0 never) and the status filters.
bool passesFilters(const TransactionRecord& record, const RunOptions& options) {
  const uint32_t day = dayNumber(record.month, record.day, record.year);
  if (day == 0 || day < options.fromDay || day > options.toDay)
    return false;
  if (options.clearedOnly && record.isCleared == 0)
    return false;
  if (options.reconciledOnly && record.isReconciled == 0)
    return false;
  return true;
}

// One requested file: its kind and name as the plan gives them.
struct PlannedFile {
  OutputKind kind;
  const std::string& name;
  OutputFile& file;
};

}  // namespace

void writeExport(const ListDatabase& listDatabase, const TransactionDatabase& transactionDatabase,
                 const RunOptions& options, std::ostream* csv, std::ostream* qif) {
  const CurrencyRecord homeCurrency = homeCurrencyOf(listDatabase);
  const std::string defaultCategory = "Unfiled";
  // The texts that rows are compared with take the rows' character set.
  const std::string noAccountName = outputText(listDatabase.noAccountName(), options.utf8Output);
  const std::string unfiledName =
      outputText(qifUnfiledAccountName(listDatabase), options.utf8Output);
  const bool allAccounts = isAllAccounts(options.accountName);
  if (qif != nullptr)
    writeQifOpening(*qif, listDatabase, allAccounts, unfiledName, options.utf8Output);

  // Empty until the first entry, so that the first entry always gets its
  // account header, whatever its account text.
  std::optional<std::string> previousAccount;
  for (const TransactionRecord& record : transactionDatabase.transactions) {
    if (!passesFilters(record, options))
      continue;
    TransactionRow row;
    if (!renderTransactionRow(listDatabase, homeCurrency, defaultCategory, options, record, row)) {
      continue;
    }
    if (csv != nullptr)
      writeCsvLine(*csv, row);
    if (qif != nullptr) {
      if (row.account == noAccountName)
        row.account = unfiledName;
      if (allAccounts && previousAccount != row.account)
        writeQifAccountHeader(*qif, row.account);
      writeQifEntry(*qif, row);
    }
    previousAccount = row.account;
  }
}

ExportOutcome exportTransactions(const ListDatabase& listDatabase,
                                 const TransactionDatabase& transactionDatabase,
                                 const RunOptions& options, const OutputPlan& plan,
                                 std::ostream& console) {
  OutputFile csvFile;
  OutputFile qifFile;
  std::vector<PlannedFile> files;
  if (plan.writeCsvFile)
    files.push_back({OutputKind::kCsvFile, plan.csvFileName, csvFile});
  if (plan.writeQifFile)
    files.push_back({OutputKind::kQifFile, plan.qifFileName, qifFile});

  ExportOutcome outcome;
  for (const PlannedFile& planned : files) {
    if (!planned.file.open(planned.name))
      outcome.failedOutputs.push_back({planned.kind, planned.name});
  }
  if (outcome.complete()) {
    std::ostream* csv = nullptr;
    if (plan.writeCsvFile) {
      csv = &csvFile.stream();
    } else if (plan.csvToStandardOutput()) {
      csv = &console;
    }
    writeExport(listDatabase, transactionDatabase, options, csv,
                plan.writeQifFile ? &qifFile.stream() : nullptr);
    for (const PlannedFile& planned : files) {
      if (!planned.file.finish())
        outcome.failedOutputs.push_back({planned.kind, planned.name});
    }
  }
  // Both moves happen, or an interrupt comes before the first of them.
  std::vector<const PlannedFile*> moved;
  if (outcome.complete()) {
    holdInterrupts();
    for (const PlannedFile& planned : files) {
      if (!planned.file.commit()) {
        outcome.failedOutputs.push_back({planned.kind, planned.name});
        break;
      }
      moved.push_back(&planned);
    }
    releaseInterrupts();
  }
  if (!outcome.complete()) {
    for (const PlannedFile& planned : files) {
      const bool failed =
          std::any_of(outcome.failedOutputs.begin(), outcome.failedOutputs.end(),
                      [&](const FailedOutput& output) { return output.kind == planned.kind; });
      const bool wasMoved = std::find(moved.begin(), moved.end(), &planned) != moved.end();
      if (wasMoved && !planned.file.writesDirectly()) {
        outcome.replacedOutputs.push_back(planned.name);
      } else if (!failed && !planned.file.writesDirectly()) {
        outcome.unchangedOutputs.push_back(planned.name);
      }
    }
  }
  return outcome;
}
