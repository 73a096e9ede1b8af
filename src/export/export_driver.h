// The export: walks the regular transactions in stored order, applies the
// date range and the cleared/reconciled filters, renders each row and hands
// it to the CSV, QIF and workbook writers; opens, checks and closes the
// output files.
#ifndef QMX_EXPORT_EXPORT_DRIVER_H_
#define QMX_EXPORT_EXPORT_DRIVER_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "export/ofx_writer.h"
#include "export/output_plan.h"
#include "export/xlsx_writer.h"
#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "render/run_options.h"

// The transactions an export passed over, for the run to report.
struct ExportCounts {
  // Exported: in the date range and the account, past the status filters,
  // with a date; one CSV line each (the QIF file may lack a few, below).
  size_t exportedTransactions = 0;
  // Never exported because their stored date is no date (a month outside
  // 1-12, a year before 1904), though the other filters let them through.
  size_t undatedTransactions = 0;
  // Left out of the QIF because their amount is not a number an importer can
  // book (isBookableAmount); the CSV has them as stored.
  size_t unbookableQifEntries = 0;
  // Left out of the journal for the same reason.
  size_t unbookableJournalEntries = 0;
  // The same for the OFX file, which also leaves out a transaction whose
  // date is no calendar date (a day such as 45 January, which the handheld
  // stores and counts on from).
  size_t unbookableOfxEntries = 0;
  size_t undatableOfxEntries = 0;
  // The OFX statements whose account's currency code is no ISO code (they
  // say XXX): the account's name and its stored code, in the CSV's texts.
  std::vector<std::pair<std::string, std::string>> ofxUnknownCurrencies;
};

// Writes the export to the given streams; a null stream gets nothing. The
// QIF stream gets its opening block first. The CSV stream is flushed after
// every line unless flushCsvLines is false (a file nobody reads before it is
// complete). A workbook (begun, not closed) gets a row per CSV line. The OFX
// stream gets the whole OFX file (a QFX file with `ofxIsQfx`) and the
// journal stream the whole journal (writeJournal) after the last
// transaction. Used by exportTransactions and
// wherever the output goes to memory.
ExportCounts writeExport(const ListDatabase& listDatabase,
                         const TransactionDatabase& transactionDatabase, const RunOptions& options,
                         std::ostream* csv, std::ostream* qif, bool flushCsvLines = true,
                         Workbook* workbook = nullptr, std::ostream* ofx = nullptr,
                         bool ofxIsQfx = false, std::ostream* journal = nullptr);

// An output the export could not write completely.
struct FailedOutput {
  OutputKind kind;
  std::string name;    // completed, as the plan gives it
  std::string reason;  // "Permission denied", "No space left on device", ...
};

// What became of the files: CSV file, QIF file, OFX file, workbook, journal. Standard output is the
// caller's to check: it carries the run's messages too.
struct ExportOutcome {
  std::vector<FailedOutput> failedOutputs;
  // Written whole, but left unchanged because another output failed.
  std::vector<std::string> unchangedOutputs;
  // Already replaced when the move of the other output failed.
  std::vector<std::string> replacedOutputs;
  ExportCounts counts;

  bool complete() const { return failedOutputs.empty(); }
};

// Writes the files the plan names all or nothing: each into a temporary
// file beside it, and only when every one is whole are they moved over
// their destinations, CSV first, then QIF, OFX, the workbook and the journal (see OutputFile). The
// workbook is put together by libxlsxwriter in a file of its own in the
// system's temporary folder (see stageWorkbook) and then copied. When the plan sends the
// CSV lines to standard output they go to `console`, a line at a time.
ExportOutcome exportTransactions(const ListDatabase& listDatabase,
                                 const TransactionDatabase& transactionDatabase,
                                 const RunOptions& options, const OutputPlan& plan,
                                 std::ostream& console);

#endif  // QMX_EXPORT_EXPORT_DRIVER_H_
