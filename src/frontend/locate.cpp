#include "frontend/locate.h"

#include <filesystem>
#include <system_error>

#include "export/output_plan.h"
#include "frontend/platform.h"

const char kListDatabaseFileName[] = "QMXListDB.pdb";
const char kTransactionDatabaseFileName[] = "QMXTransDB.pdb";
const char kBrowseFolderTitle[] =
    "Select the folder where you QMX backup files (QMXListDB.pdb and QMXTransDB.pdb) are "
    "located.";
const char kBackupFilesMissingText[] = "Unable to locate QMX's backup files";
const char kBackupFilesMissingCaption[] = "Error";

bool backupFilesPresent(const std::string& databaseFolder, UnopenedBackup* unopened) {
  for (const char* name : {kListDatabaseFileName, kTransactionDatabaseFileName}) {
    const std::string path = databaseFolder + name;
    std::string reason;
    const OpenResult result = tryOpenForReading(path, reason);
    if (result == OpenResult::kOpened)
      continue;
    if (result == OpenResult::kRefused && unopened != nullptr)
      *unopened = UnopenedBackup{path, reason};
    return false;
  }
  return true;
}

std::string unopenedBackupMessage(const UnopenedBackup& unopened) {
  return "Unable to open PDB file: " + unopened.path + " (" + unopened.reason + ")";
}

std::string missingBackupsLine(const std::string& databaseFolder) {
  std::string folder = databaseFolder;
  if (folder.empty()) {
    std::error_code error;
    folder = std::filesystem::current_path(error).u8string();
    if (error || folder.empty())
      folder = ".";
  }
  std::vector<std::string> missing;
  for (const char* name : {kListDatabaseFileName, kTransactionDatabaseFileName}) {
    std::string reason;
    if (tryOpenForReading(databaseFolder + name, reason) == OpenResult::kMissing)
      missing.push_back(name);
  }
  if (missing.empty())
    return "Looked in " + folder;
  if (missing.size() == 1)
    return "Looked in " + folder + ": " + missing[0] + " is not there";
  return "Looked in " + folder + ": " + missing[0] + " and " + missing[1] + " are not there";
}

int filterOfAnswer(const std::string& answer, const std::vector<FileFilter>& filters,
                   int selected) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  const std::string name = lower(answer);
  for (size_t i = 0; i < filters.size(); ++i) {
    const std::string& pattern = filters[i].pattern;
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
      continue;
    const std::string extension = lower(pattern.substr(1));
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      return static_cast<int>(i + 1);
    }
  }
  return selected;
}

bool isWorkbookFilter(const std::vector<FileFilter>& filters, int index) {
  return index >= 1 && static_cast<size_t>(index) <= filters.size() &&
         filters[static_cast<size_t>(index) - 1].pattern == "*.xlsx";
}

std::string savedFileName(const std::string& answer, const std::vector<FileFilter>& filters,
                          int chosenFilter) {
  std::string name = answer;
  if (isWorkbookFilter(filters, chosenFilter)) {
    completeWorkbookName(name);
  } else {
    completeOutputName(name, ".csv");
  }
  return name;
}
