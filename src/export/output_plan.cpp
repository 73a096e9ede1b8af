#include "export/output_plan.h"

namespace {

// Where the last path component of the name starts.
size_t lastComponentStart(const std::string& name) {
#ifdef _WIN32
  const char* const separators = "/\\";
#else
  const char* const separators = "/";
#endif
  const size_t lastSeparator = name.find_last_of(separators);
  return lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
}

// True when the name ends in the extension (".xlsx"), in any letter case.
bool endsWithExtension(const std::string& name, const char* extension) {
  const size_t length = std::char_traits<char>::length(extension);
  if (name.size() < length)
    return false;
  for (size_t i = 0; i < length; ++i) {
    char c = name[name.size() - length + i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != extension[i])
      return false;
  }
  return true;
}

}  // namespace

void completeOutputName(std::string& name, const std::string& extension) {
  const size_t componentStart = lastComponentStart(name);
  const size_t dot = name.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && dot >= componentStart && dot + 4 == name.size();
  if (!hasExtension)
    name += extension;
}

bool isWorkbookName(const std::string& name) {
  return endsWithExtension(name, ".xlsx");
}

bool isQfxName(const std::string& name) {
  return endsWithExtension(name, ".qfx");
}

void completeOfxName(std::string& name) {
  if (name.find('.', lastComponentStart(name)) == std::string::npos)
    name += ".ofx";
}

void completeWorkbookName(std::string& name) {
  if (!isWorkbookName(name))
    name += ".xlsx";
}

OutputPlan makeOutputPlan(bool writeCsvFile, const std::string& csvFileName, bool writeQifFile,
                          const std::string& qifFileName, bool writeXlsxFile,
                          const std::string& xlsxFileName, bool writeOfxFile,
                          const std::string& ofxFileName) {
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
  plan.writeOfxFile = writeOfxFile;
  if (writeOfxFile) {
    plan.ofxFileName = ofxFileName;
    completeOfxName(plan.ofxFileName);
    plan.ofxIsQfx = isQfxName(plan.ofxFileName);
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
