#include "frontend/locate.h"

#include <filesystem>
#include <fstream>
#include <system_error>

const char kListDatabaseFileName[] = "QMXListDB.pdb";
const char kTransactionDatabaseFileName[] = "QMXTransDB.pdb";
const char kBrowseFolderTitle[] =
    "Select the folder where you QMX backup files (QMXListDB.pdb and QMXTransDB.pdb) are "
    "located.";
const char kBackupFilesMissingText[] = "Unable to locate QMX's backup files";
const char kBackupFilesMissingCaption[] = "Error";

namespace {

// True when the file opens for reading. A pipe is not opened, since that
// would wait for a writer: it counts as present, and the database reader
// then refuses it by name.
bool opensForReading(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(fs::u8path(path), error);
  if (fs::is_fifo(status) || fs::is_socket(status))
    return true;
  return std::ifstream(fs::u8path(path), std::ios::binary).is_open();
}

}  // namespace

bool backupFilesPresent(const std::string& databaseFolder) {
  if (!opensForReading(databaseFolder + kListDatabaseFileName))
    return false;
  return opensForReading(databaseFolder + kTransactionDatabaseFileName);
}
