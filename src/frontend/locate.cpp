#include "frontend/locate.h"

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
