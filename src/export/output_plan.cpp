#include "export/output_plan.h"

void completeOutputName(std::string& name, const std::string& extension) {
#ifdef _WIN32
  const char* const separators = "/\\";
#else
  const char* const separators = "/";
#endif
  const size_t lastSeparator = name.find_last_of(separators);
  const size_t componentStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
  const size_t dot = name.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && dot >= componentStart && dot + 4 == name.size();
  if (!hasExtension)
    name += extension;
}

bool isWorkbookName(const std::string& name) {
  static const char kExtension[] = ".xlsx";
  const size_t length = sizeof kExtension - 1;
  if (name.size() < length)
    return false;
  for (size_t i = 0; i < length; ++i) {
    char c = name[name.size() - length + i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i])
      return false;
  }
  return true;
}

void completeWorkbookName(std::string& name) {
  if (!isWorkbookName(name))
    name += ".xlsx";
}

OutputPlan makeOutputPlan(bool writeCsvFile, const std::string& csvFileName, bool writeQifFile,
                          const std::string& qifFileName, bool writeXlsxFile,
                          const std::string& xlsxFileName) {
  OutputPlan plan;
  plan.writeCsvFile = writeCsvFile;
  plan.writeQifFile = writeQifFile;
  if (writeCsvFile) {
    plan.csvFileName = csvFileName;
    completeOutputName(plan.csvFileName, ".csv");
  }
  if (writeQifFile) {
    plan.qifFileName = qifFileName;
    completeOutputName(plan.qifFileName, ".qif");
  }
  plan.writeXlsxFile = writeXlsxFile;
  if (writeXlsxFile) {
    plan.xlsxFileName = xlsxFileName;
    completeWorkbookName(plan.xlsxFileName);
  }
  return plan;
}

void planJournalFile(OutputPlan& plan, const std::string& journalFileName) {
#ifdef _WIN32
  const char* const separators = "/\\";
#else
  const char* const separators = "/";
#endif
  plan.writeJournalFile = true;
  plan.journalFileName = journalFileName;
  const size_t lastSeparator = journalFileName.find_last_of(separators);
  const size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
  if (journalFileName.find('.', nameStart) == std::string::npos)
    plan.journalFileName += ".journal";
}
