// Finding the two backup databases: the test whether both open in a folder,
// and the questions asked when they do not (the folder, then the CSV file).
// The questions are the platform's: dialogs on Windows, a terminal elsewhere.
#ifndef QMX_FRONTEND_LOCATE_H_
#define QMX_FRONTEND_LOCATE_H_

#include <string>
#include <vector>

extern const char kListDatabaseFileName[];         // "QMXListDB.pdb"
extern const char kTransactionDatabaseFileName[];  // "QMXTransDB.pdb"

// The texts of the questions and of the error after a wrong folder.
extern const char kBrowseFolderTitle[];
extern const char kBackupFilesMissingText[];     // "Unable to locate QMX's backup files"
extern const char kBackupFilesMissingCaption[];  // "Error"

// The owner window of a dialog; the run passes none.
using WindowHandle = void*;

struct FileFilter {
  std::string description;  // "Excel CSV File (*.csv)"
  std::string pattern;      // "*.csv"
};

// A backup file that is there but cannot be opened, and why.
struct UnopenedBackup {
  std::string path;    // empty when there is none
  std::string reason;  // "access is denied", "the file is in use by another program", ...
};

// True when both database files can be opened for reading in the folder
// (empty, or ending in the path separator). Nothing is read. When a file is
// there but cannot be opened (locked by another program, not readable),
// false with `unopened` naming it; asking for another folder would not help.
// The list database is tried first.
bool backupFilesPresent(const std::string& databaseFolder, UnopenedBackup* unopened = nullptr);

// "Unable to open PDB file: PATH (REASON)".
std::string unopenedBackupMessage(const UnopenedBackup& unopened);

// The line that follows the error when no question can be asked: the folder
// looked in (the current folder when empty) and the files missing there,
// "Looked in /home/me/backup/: QMXListDB.pdb is not there".
std::string missingBackupsLine(const std::string& databaseFolder);

// Asks for the folder. True when a folder holding both files was chosen:
// databaseFolder then holds it, completed with the separator. Otherwise
// false with databaseFolder unchanged; a chosen folder without both files
// gets the error message first (the reason instead, for a file that is there
// but cannot be opened). When the question cannot be asked at all (no
// terminal, no desktop), "Error: Unable to locate QMX's backup files" goes to
// standard error, followed by missingBackupsLine.
bool browseForBackupFolder(WindowHandle owner, std::string& databaseFolder);

// Asks for the CSV file. The full path of the chosen file, or empty when the
// question was cancelled. `chosenFilter`, when given, gets the filter the
// answer stands for (1-based, see filterOfAnswer).
std::string askCsvFileName(WindowHandle owner, const std::vector<FileFilter>& filters,
                           int filterIndex, int* chosenFilter = nullptr);

// The filter (1-based) an answer to the save question stands for: the
// first whose extension ("*.xlsx") the name ends in, in any letter case;
// else the one selected.
int filterOfAnswer(const std::string& answer, const std::vector<FileFilter>& filters, int selected);

// True when the filter (1-based) is the workbook's ("*.xlsx").
bool isWorkbookFilter(const std::vector<FileFilter>& filters, int index);

// The name the export writes for an answer to the save question: completed
// as a workbook under a workbook filter, else as a CSV file.
std::string savedFileName(const std::string& answer, const std::vector<FileFilter>& filters,
                          int chosenFilter);

#endif  // QMX_FRONTEND_LOCATE_H_
