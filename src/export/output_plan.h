// Where the export goes, settled once before anything is opened: the
// completed names of the CSV and QIF files and of the workbook, and whether
// the CSV lines go to standard output instead of a file.
#ifndef QMX_EXPORT_OUTPUT_PLAN_H_
#define QMX_EXPORT_OUTPUT_PLAN_H_

#include <string>

// Appends the extension (".csv", ".qif") unless the last path component's
// last dot is followed by exactly three characters. Idempotent.
void completeOutputName(std::string& name, const std::string& extension);

// True when the name ends in ".xlsx", in any letter case.
bool isWorkbookName(const std::string& name);

// Appends ".xlsx" unless the name ends in it (in any letter case): a
// workbook under any other extension would not open in a spreadsheet.
// Idempotent.
void completeWorkbookName(std::string& name);

// True when the name ends in ".qfx", in any letter case: the OFX file is
// then written as Quicken's Web Connect file.
bool isQfxName(const std::string& name);

// Appends ".ofx" when the last path component has no extension at all.
// Idempotent.
void completeOfxName(std::string& name);

struct OutputPlan {
  bool writeCsvFile = false;
  std::string csvFileName;  // completed; empty unless writeCsvFile
  bool writeQifFile = false;
  std::string qifFileName;  // completed; empty unless writeQifFile
  bool writeXlsxFile = false;
  std::string xlsxFileName;  // completed; empty unless writeXlsxFile
  bool writeOfxFile = false;
  std::string ofxFileName;  // completed; empty unless writeOfxFile
  bool ofxIsQfx = false;    // the name ends in .qfx

  bool writeJournalFile = false;
  std::string journalFileName;  // completed; empty unless writeJournalFile

  // With no file requested the CSV lines go to standard output.
  bool csvToStandardOutput() const {
    return !writeCsvFile && !writeQifFile && !writeXlsxFile && !writeOfxFile && !writeJournalFile;
  }
};

// The plan for the output choices of the command line (and the save
// question): each requested name completed with its extension.
OutputPlan makeOutputPlan(bool writeCsvFile, const std::string& csvFileName, bool writeQifFile,
                          const std::string& qifFileName, bool writeXlsxFile = false,
                          const std::string& xlsxFileName = std::string(),
                          bool writeOfxFile = false,
                          const std::string& ofxFileName = std::string());

// Adds the journal to the plan, its name completed: ".journal" is appended
// when the file name (after the last folder separator) has no dot.
void planJournalFile(OutputPlan& plan, const std::string& journalFileName);

// The files an export can write, for reporting which one failed.
// (Standard output is checked once, at the end of the run.)
enum class OutputKind { kCsvFile, kQifFile, kXlsxFile, kOfxFile, kJournalFile };

#endif  // QMX_EXPORT_OUTPUT_PLAN_H_
