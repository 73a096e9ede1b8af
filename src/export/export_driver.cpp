#include "export/export_driver.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "export/csv_writer.h"
#include "export/journal_writer.h"
#include "export/output_file.h"
#include "export/qif_writer.h"
#include "export/workbook_check.h"
#include "render/dates.h"
#include "render/row.h"
#include "render/text_encoding.h"

namespace {

// The QIF name of the pseudo-account of transactions without an account.
std::string qifUnfiledAccountName(const ListDatabase& listDatabase) {
  const std::string name = listDatabase.noAccountName();
  return name == "Unfiled" ? name + " Account" : name;
}

// An account name as the QIF writes it in its account list and headers.
// Under -t the names are QIF-safe, so that the bracketed name in an L line
// is the same text as the account it names.
std::string qifAccountText(const std::string& name, const RunOptions& options) {
  return options.qifTransfers ? qifSafeName(name) : name;
}

void writeQifOpening(std::ostream& qif, const ListDatabase& listDatabase, bool allAccounts,
                     const std::string& unfiledName, const RunOptions& options) {
  if (!allAccounts) {
    writeQifTypeHeader(qif);
    return;
  }
  std::vector<std::string> names;
  names.reserve(listDatabase.accounts().size() + 1);
  for (const AccountRecord& account : listDatabase.accounts())
    names.push_back(
        qifAccountText(outputText(fieldText(account.name), options.utf8Output), options));
  names.push_back(qifAccountText(unfiledName, options));
  writeQifAccountList(qif, names);
}

// Under -t, the account that a transaction's QIF entry names in brackets in
// place of its category, as the account list and headers name it; empty
// when the entry keeps its category. An importer books the two stored
// halves of a transfer as one transaction only when each names the other
// and their amounts agree, and books a bracketed half it cannot match a
// second time in the other account. So a pair qualifies only when both
// accounts are in the list, they are two different accounts, and they are
// kept in the same currency (each half's amount is in its own account's
// currency).
std::string qifTransferAccount(const ListDatabase& listDatabase, const TransactionRecord& record,
                               const std::string& noAccountName, const std::string& unfiledName,
                               const RunOptions& options) {
  const std::vector<AccountRecord>& accounts = listDatabase.accounts();
  if (!options.qifTransfers || record.accountId == 0 || record.transferAccountId == 0)
    return std::string();
  const size_t own = listDatabase.findAccount(record.accountId);
  const size_t other = listDatabase.findAccount(record.transferAccountId);
  if (own == accounts.size() || other == accounts.size() ||
      accounts[own].currencyId != accounts[other].currencyId) {
    return std::string();
  }
  // The names as the account headers write them: the account named like the
  // backup's text for no account is filed under the unfiled pseudo-account.
  auto headerName = [&](size_t index) {
    const std::string name = outputText(fieldText(accounts[index].name), options.utf8Output);
    return qifAccountText(name == noAccountName ? unfiledName : name, options);
  };
  // An account without a name cannot be named in brackets; then neither
  // half of the pair is written as a transfer.
  const std::string ownName = headerName(own);
  const std::string otherName = headerName(other);
  if (ownName.empty() || otherName.empty() || otherName == ownName)
    return std::string();
  return otherName;
}

// The status filters.
bool passesStatusFilters(const TransactionRecord& record, const RunOptions& options) {
  if (options.clearedOnly && record.isCleared == 0)
    return false;
  if (options.reconciledOnly && record.isReconciled == 0)
    return false;
  return true;
}

// Where libxlsxwriter works and writes the workbook: a folder of this
// run's own in the system's temporary folder, for this user alone, that
// holds libxlsxwriter's working files and the file it puts the workbook
// together in. libxlsxwriter opens its files with the C library's narrow
// calls, which on Windows take at most 260 characters in the ANSI code
// page, and a path there is short and has a plain spelling
// (narrowFolderName) whatever the destination's is. The folder and the
// file are created new and remembered as unfinished, so that an interrupt
// removes them, and they go on every way out of the export.
struct StagedWorkbook {
  std::string folder;         // the system's temporary folder, as messages name it
  std::string workingFolder;  // this run's own folder inside it
  std::string path;           // the workbook file libxlsxwriter writes
  ~StagedWorkbook() {
    if (!path.empty())
      removeTemporaryFile(path);
    if (!workingFolder.empty())
      removePrivateFolder(workingFolder);
  }
};

// The reason a step in the temporary folder failed, with the folder named.
std::string inTemporaryFolder(const std::string& reason, const std::string& folder) {
  return reason + ", in the temporary folder " + folder;
}

bool stageWorkbook(StagedWorkbook& staged, std::string* failure) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (error) {
    *failure = "no temporary folder: " + error.message();
    return false;
  }
  // Named without the separator that Windows puts at the end of it.
  if (folder.has_relative_path() && !folder.has_filename())
    folder = folder.parent_path();
  std::string narrow;
  if (!narrowFolderName(folder.u8string(), &narrow)) {
    *failure =
        "the temporary folder " + folder.u8string() + " has no name that libxlsxwriter can open";
    return false;
  }
  staged.folder = narrow;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string candidate = (fs::u8path(narrow) / fs::u8path(temporaryName())).u8string();
    if (createPrivateFolder(candidate)) {
      staged.workingFolder = candidate;
      break;
    }
    if (pathKind(candidate) == PathKind::kMissing) {
      *failure = inTemporaryFolder(lastFileError(), staged.folder);
      return false;
    }
  }
  if (staged.workingFolder.empty()) {
    *failure = inTemporaryFolder("File exists", staged.folder);
    return false;
  }
  const std::string path = (fs::u8path(staged.workingFolder) / "workbook.xlsx").u8string();
  const NativeFile file = createPrivateFile(path);
  if (file == kNoFile) {
    *failure = inTemporaryFolder(lastFileError(), staged.folder);
    return false;
  }
  staged.path = path;
  closeFile(file);
  return true;
}

// Interrupts wait while a scope runs; see finishWorkbook.
struct InterruptsHeld {
  InterruptsHeld() { holdInterrupts(); }
  ~InterruptsHeld() { releaseInterrupts(); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// Has libxlsxwriter write the whole workbook to the staged file, reads it
// back whole and copies it into the output. Interrupts wait until the
// staged file is closed again, by libxlsxwriter and by the reads that
// follow: on Windows an open file cannot be removed, and an interrupt that
// came while it was open would leave it and its folder behind.
bool finishWorkbook(Workbook& workbook, StagedWorkbook& staged, std::ostream& output,
                    std::string* failure) {
  // The rows' working file is the largest that libxlsxwriter writes, and
  // the sheet put together from it a little larger; it needs both at once,
  // besides the workbook itself.
  const uint64_t rowBytes = workbookRowBytes(workbook);
  const uint32_t rows = workbook.nextRow;
  const InterruptsHeld held;
  // libxlsxwriter's own messages name its zip library's error codes and the
  // working files; the failure is said below, with the folder and reason.
  const int standardError = quietStandardError();
  std::string libraryFailure;
  const bool written = closeWorkbook(workbook, &libraryFailure);
  restoreStandardError(standardError);
  std::string fault;
  if (!written || !workbookIsWhole(staged.path, rows, &fault)) {
    constexpr uint64_t kSheetFrame = 64 * 1024;  // the sheet's parts besides its rows
    const std::string shortage =
        roomShortage(staged.workingFolder, rowBytes + kSheetFrame, 3 * rowBytes + 2 * kSheetFrame);
    if (!shortage.empty()) {
      *failure = inTemporaryFolder(shortage, staged.folder);
    } else if (!written) {
      *failure = inTemporaryFolder("libxlsxwriter: " + libraryFailure, staged.folder);
    } else {
      *failure = inTemporaryFolder("the workbook came out damaged: " + fault, staged.folder);
    }
    return false;
  }
  std::ifstream bytes(std::filesystem::u8path(staged.path), std::ios::binary);
  if (!bytes || !(output << bytes.rdbuf()) || bytes.bad()) {
    *failure = inTemporaryFolder("the workbook could not be read back", staged.folder);
    return false;
  }
  return true;
}

// One requested file: its kind and name as the plan gives them.
struct PlannedFile {
  OutputKind kind;
  const std::string& name;
  OutputFile& file;
};

}  // namespace

ExportCounts writeExport(const ListDatabase& listDatabase,
                         const TransactionDatabase& transactionDatabase, const RunOptions& options,
                         std::ostream* csv, std::ostream* qif, bool flushCsvLines,
                         Workbook* workbook, std::ostream* ofx, bool ofxIsQfx,
                         std::ostream* journal) {
  ExportCounts counts;
  // The texts that rows are compared with take the rows' character set.
  const std::string noAccountName = outputText(listDatabase.noAccountName(), options.utf8Output);
  const std::string unfiledName =
      outputText(qifUnfiledAccountName(listDatabase), options.utf8Output);
  const bool allAccounts = isAllAccounts(options.accountName);
  if (csv != nullptr && options.csvHeader)
    writeCsvHeader(*csv);
  if (qif != nullptr)
    writeQifOpening(*qif, listDatabase, allAccounts, unfiledName, options);

  // The renderer, row, line and entry serve the whole run: their strings keep their
  // memory from one transaction to the next.
  RowRenderer renderer(listDatabase, options);
  TransactionRow row;
  // The row's values, for the writers that format their own; only a run
  // with such a writer has them filled.
  TransactionValues values;
  TransactionValues* const wantedValues =
      workbook != nullptr || ofx != nullptr || journal != nullptr ? &values : nullptr;
  // The OFX file's statements, written after the walk.
  OfxDocument ofxDocument;
  if (ofx != nullptr) {
    ofxDocument = beginOfxDocument(listDatabase, transactionDatabase.transactions.size(),
                                   options.utf8Output, ofxIsQfx);
  }
  // The journal's transactions, written after the walk: transfers are
  // paired and balances asserted over all of them.
  std::optional<JournalBook> journalBook;
  if (journal != nullptr) {
    journalBook = beginJournalBook(listDatabase, transactionDatabase,
                                   transactionDatabase.transactions.size());
  }
  std::string csvLine;
  std::string qifEntry;
  // Empty until the first entry, so that the first entry always gets its
  // account header, whatever its account text.
  std::optional<std::string> previousAccount;
  for (const TransactionRecord& record : transactionDatabase.transactions) {
    // The date range, both bounds inclusive; day 0 (no date) never.
    const uint32_t day = dayNumber(record.month, record.day, record.year);
    const bool inRange = day != 0 && day >= options.fromDay && day <= options.toDay;
    if ((!inRange && day != 0) || !passesStatusFilters(record, options))
      continue;
    if (!renderer.render(record, row, wantedValues))
      continue;
    if (day == 0) {
      ++counts.undatedTransactions;  // in the chosen account, but without a date
      continue;
    }
    ++counts.exportedTransactions;
    if (csv != nullptr) {
      const size_t length = putCsvLine(csvLine, row);
      csv->write(csvLine.data(), static_cast<std::streamsize>(length));
      if (flushCsvLines)
        csv->flush();
    }
    if (workbook != nullptr)
      appendWorkbookRow(*workbook, values, row, options.utf8Output);
    // The bracketed account of a transfer pair (-t); empty for every other
    // entry.
    const std::string transferAccount =
        options.qifTransfers
            ? qifTransferAccount(listDatabase, record, noAccountName, unfiledName, options)
            : std::string();
    if (ofx != nullptr) {
      const OfxEntryResult added =
          addOfxEntry(ofxDocument, record, values, row, !transferAccount.empty());
      if (added == OfxEntryResult::kUnbookable)
        ++counts.unbookableOfxEntries;
      if (added == OfxEntryResult::kUndatable)
        ++counts.undatableOfxEntries;
    }
    if (journalBook && !addJournalEntry(*journalBook, record, row, values, options.utf8Output))
      ++counts.unbookableJournalEntries;
    if (qif == nullptr)
      continue;
    // An amount an importer cannot book would make it reject the whole file.
    if (!isBookableAmount(row.accountAmount)) {
      ++counts.unbookableQifEntries;
      continue;
    }
    if (row.account == noAccountName)
      row.account = unfiledName;
    if (options.qifTransfers)
      row.account = qifSafeName(row.account);
    qifEntry.clear();
    if (allAccounts && previousAccount != row.account)
      appendQifAccountHeader(qifEntry, row.account);
    appendQifEntry(qifEntry, row, transferAccount);
    qif->write(qifEntry.data(), static_cast<std::streamsize>(qifEntry.size()));
    if (previousAccount != row.account)
      previousAccount = row.account;
  }
  // Written while the renderer, whose default currency a transaction may
  // point to, is still there.
  if (ofx != nullptr) {
    writeOfxDocument(*ofx, ofxDocument);
    counts.ofxUnknownCurrencies = std::move(ofxDocument.unknownCurrencies);
  }
  if (journalBook)
    writeJournal(*journal, *journalBook);
  return counts;
}

ExportOutcome exportTransactions(const ListDatabase& listDatabase,
                                 const TransactionDatabase& transactionDatabase,
                                 const RunOptions& options, const OutputPlan& plan,
                                 std::ostream& console) {
  OutputFile csvFile;
  OutputFile qifFile;
  OutputFile xlsxFile;
  OutputFile journalFile;
  OutputFile ofxFile;
  std::vector<PlannedFile> files;
  if (plan.writeCsvFile)
    files.push_back({OutputKind::kCsvFile, plan.csvFileName, csvFile});
  if (plan.writeQifFile)
    files.push_back({OutputKind::kQifFile, plan.qifFileName, qifFile});
  if (plan.writeOfxFile)
    files.push_back({OutputKind::kOfxFile, plan.ofxFileName, ofxFile});
  if (plan.writeXlsxFile)
    files.push_back({OutputKind::kXlsxFile, plan.xlsxFileName, xlsxFile});
  if (plan.writeJournalFile)
    files.push_back({OutputKind::kJournalFile, plan.journalFileName, journalFile});

  ExportOutcome outcome;
  for (const PlannedFile& planned : files) {
    if (!planned.file.open(planned.name, planned.kind != OutputKind::kXlsxFile))
      outcome.failedOutputs.push_back({planned.kind, planned.name, planned.file.failure()});
  }
  StagedWorkbook staged;
  Workbook workbook;
  if (outcome.complete() && plan.writeXlsxFile) {
    std::string failure;
    if (!stageWorkbook(staged, &failure)) {
      outcome.failedOutputs.push_back({OutputKind::kXlsxFile, plan.xlsxFileName, failure});
    } else if (!beginWorkbook(workbook, staged.path, staged.workingFolder, options)) {
      outcome.failedOutputs.push_back(
          {OutputKind::kXlsxFile, plan.xlsxFileName, "libxlsxwriter could not start a workbook"});
    }
  }
  if (outcome.complete()) {
    std::ostream* csv = nullptr;
    if (plan.writeCsvFile) {
      csv = &csvFile.stream();
    } else if (plan.csvToStandardOutput()) {
      csv = &console;
    }
    // A reader of standard output gets each line as soon as it is complete;
    // a temporary file, which nobody reads before it is whole, is written
    // in large pieces.
    outcome.counts = writeExport(listDatabase, transactionDatabase, options, csv,
                                 plan.writeQifFile ? &qifFile.stream() : nullptr,
                                 !plan.writeCsvFile, plan.writeXlsxFile ? &workbook : nullptr,
                                 plan.writeOfxFile ? &ofxFile.stream() : nullptr, plan.ofxIsQfx,
                                 plan.writeJournalFile ? &journalFile.stream() : nullptr);
    std::string failure;
    if (plan.writeXlsxFile && !finishWorkbook(workbook, staged, xlsxFile.stream(), &failure))
      outcome.failedOutputs.push_back({OutputKind::kXlsxFile, plan.xlsxFileName, failure});
    for (const PlannedFile& planned : files) {
      const bool failed =
          std::any_of(outcome.failedOutputs.begin(), outcome.failedOutputs.end(),
                      [&](const FailedOutput& output) { return output.kind == planned.kind; });
      if (!failed && !planned.file.finish())
        outcome.failedOutputs.push_back({planned.kind, planned.name, planned.file.failure()});
    }
  }
  // All moves happen, or an interrupt comes before the first of them.
  std::vector<const PlannedFile*> moved;
  if (outcome.complete()) {
    holdInterrupts();
    for (const PlannedFile& planned : files) {
      if (!planned.file.commit()) {
        outcome.failedOutputs.push_back({planned.kind, planned.name, planned.file.failure()});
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
