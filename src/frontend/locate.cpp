/*
 * Tests whether the two backup databases open in a folder, words the errors when they do not, and
 * turns the save answer into a format and a file name. The platform's tryOpenForReading decides
 * every open; nothing is read. The dialogs call offeredFilters to build the choices and savedFile
 * on each answer.
 */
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

// Stops at the first file that does not open. Only a refused file fills `unopened`; a missing one
// leaves it as the caller had it.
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
  // The files are still tried under the empty prefix, so the current folder is only the name
  // shown; "." stands in when even that cannot be had.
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
  // Both there, or a file refused: only the folder is named.
  if (missing.empty())
    return "Looked in " + folder;
  if (missing.size() == 1)
    return "Looked in " + folder + ": " + missing[0] + " is not there";
  return "Looked in " + folder + ": " + missing[0] + " and " + missing[1] + " are not there";
}

std::vector<FileFilter> offeredFilters(const std::vector<OutputKind>& offered) {
  std::vector<FileFilter> filters;
  for (OutputKind kind : offered) {
    const OutputFormat& format = outputFormat(kind);
    // The pattern is "*" followed by the format's extension.
    filters.push_back({format.filter, std::string("*") + format.extension});
  }
  return filters;
}

SavedFile savedFile(const std::string& answer, const std::vector<OutputKind>& offered,
                    OutputKind selected) {
  SavedFile saved;
  saved.kind = selected;
  const OutputFormat* named = formatOfName(answer);
  if (named != nullptr) {
    bool onOffer = false;
    for (OutputKind kind : offered)
      onOffer = onOffer || kind == named->kind;
    // A refusal leaves `name` empty and `kind` at the selected format.
    if (!onOffer) {
      saved.refusal = answer + " would be a second " + named->noun + ": " + named->switchName +
                      " names one already";
      return saved;
    }
    saved.kind = named->kind;
  }
  // With no format in the name, the selected format completes it.
  saved.name = plannedFileName(answer, saved.kind);
  return saved;
}
