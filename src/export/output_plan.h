// Where the export goes, settled once before anything is opened: the
// completed names of the CSV and QIF files, and whether the CSV lines go to
// standard output instead of a file.
#ifndef QMX_EXPORT_OUTPUT_PLAN_H_
#define QMX_EXPORT_OUTPUT_PLAN_H_

#include <string>

// Appends the extension (".csv", ".qif") unless the last path component's
// last dot is followed by exactly three characters. Idempotent.
void completeOutputName(std::string& name, const std::string& extension);

struct OutputPlan {
  bool writeCsvFile = false;
  std::string csvFileName;  // completed; empty unless writeCsvFile
  bool writeQifFile = false;
  std::string qifFileName;  // completed; empty unless writeQifFile

  // With neither file requested the CSV lines go to standard output.
  bool csvToStandardOutput() const { return !writeCsvFile && !writeQifFile; }
};

// The plan for the output choices of the command line (and the save
// question): each requested name completed with its extension.
OutputPlan makeOutputPlan(bool writeCsvFile, const std::string& csvFileName, bool writeQifFile,
                          const std::string& qifFileName);

// The two files an export can write, for reporting which one failed.
// (Standard output is checked once, at the end of the run.)
enum class OutputKind { kCsvFile, kQifFile };

#endif  // QMX_EXPORT_OUTPUT_PLAN_H_
