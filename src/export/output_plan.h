// Where the export goes, settled once before anything is opened: the
// completed names of the CSV, QIF and OFX files, the workbook and the
// journal, and whether
// the CSV lines go to standard output instead of a file. The one table of
// output formats (outputFormats) says, for each file the export can write,
// its switch, extension, what the save question calls it and how its name
// is completed.
#ifndef QMX_EXPORT_OUTPUT_PLAN_H_
#define QMX_EXPORT_OUTPUT_PLAN_H_

#include <string>
#include <vector>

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
// written as Quicken's Web Connect file.
bool isQfxName(const std::string& name);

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
  // Why the plan cannot be carried out, for the run to print: a name that is
  // a folder, or a name in /dev that leads to no device. Empty when it can.
  std::string refusal;

  // With no file requested the CSV lines go to standard output.
  bool csvToStandardOutput() const {
    return !writeCsvFile && !writeQifFile && !writeXlsxFile && !writeOfxFile && !writeJournalFile;
  }
};

// The formats of the files an export can write, for the save question and
// for reporting which file failed. (Standard output is checked once, at the
// end of the run.) A QFX file is the OFX file written for Quicken: it takes
// the plan's OFX fields, and its failures are the OFX file's.
enum class OutputKind { kCsvFile, kQifFile, kXlsxFile, kOfxFile, kQfxFile, kJournalFile };

// How a name given for a format gets its extension.
enum class Completion {
  kUnlessThreeCharacterExtension,  // any extension of three characters stays (CSV, QIF)
  kUnlessOwnExtension,             // only the format's own extension stays (workbook)
  kUnlessAnyExtension,             // a name with a dot in its last part stays (OFX, journal)
};

// One file format of the export: everything that tells the formats apart
// outside their writers.
struct OutputFormat {
  OutputKind kind;
  const char* what;        // in messages: "CSV", "QIF", "workbook"
  const char* noun;        // "CSV file", "QIF file", "workbook"
  const char* switchName;  // "-o"
  const char* extension;   // ".csv"
  const char* filter;      // the save question's text: "CSV for spreadsheets (*.csv)"
  Completion completion;
  bool OutputPlan::*write;  // the plan's fields for it
  std::string OutputPlan::*fileName;
};

// Every format, in the order of the messages and of the save question (the
// first is its default): CSV, QIF, workbook, OFX, QFX, journal. Formats that
// share the plan's fields (OFX and QFX) are one output.
const std::vector<OutputFormat>& outputFormats();
const OutputFormat& outputFormat(OutputKind kind);

// The format whose extension the name ends in, in any letter case; null
// when there is none.
const OutputFormat* formatOfName(const std::string& name);

// The name completed with the format's extension (see Completion).
std::string completedFileName(const std::string& name, const OutputFormat& format);

// What a name given for an output is, before an extension is added.
enum class OutputName {
  kFile,    // a file's name, new or existing (links followed): it gets its extension
  kDevice,  // a device, pipe or terminal (/dev/null, NUL): written as it is
  kFolder,  // an existing folder, or a name that ends in a separator
  // A name in /dev (or /dev/fd, /proc/self/fd) that leads to no device:
  // nothing there, or an ordinary file (standard output sent to a file).
  kNoDevice,
  // Windows: the console (CON, CONOUT$, also with an extension), which
  // shows the CSV lines anyway when no file is named.
  kConsole,
};
OutputName classifyOutputName(const std::string& name);

// The name the plan gives an output of that kind named so: a file's name
// completed with its extension, a device's as it is.
std::string plannedFileName(const std::string& name, OutputKind kind);

// Adds the output of that kind to the plan under the name as given: a
// file's name completed with its extension, a device's kept as it is. A
// folder, or a name in /dev without a device, sets the plan's refusal.
void planOutput(OutputPlan& plan, OutputKind kind, const std::string& name);

// The plan for the output choices of the command line (and the save
// question): each requested name completed with its extension.
OutputPlan makeOutputPlan(bool writeCsvFile, const std::string& csvFileName, bool writeQifFile,
                          const std::string& qifFileName, bool writeXlsxFile = false,
                          const std::string& xlsxFileName = std::string(),
                          bool writeOfxFile = false, const std::string& ofxFileName = std::string(),
                          bool writeJournalFile = false,
                          const std::string& journalFileName = std::string());

#endif  // QMX_EXPORT_OUTPUT_PLAN_H_
