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

OutputPlan makeOutputPlan(bool writeCsvFile, const std::string& csvFileName, bool writeQifFile,
                          const std::string& qifFileName) {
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
  return plan;
}
