// Finding the two backup databases: the test whether both open in a folder,
// and the questions asked when they do not (the folder, then the CSV file).
// The questions are the platform's: dialogs on Windows, a terminal elsewhere.
#ifndef QMX_FRONTEND_LOCATE_H_
#define QMX_FRONTEND_LOCATE_H_

#include <string>
#include <vector>

#include "export/output_plan.h"

extern const char kListDatabaseFileName[];         // "QMXListDB.pdb"
extern const char kTransactionDatabaseFileName[];  // "QMXTransDB.pdb"

// The texts of the questions and of the error after a wrong folder.
extern const char kBrowseFolderTitle[];
extern const char kBackupFilesMissingText[];     // "Unable to locate QMX's backup files"
extern const char kBackupFilesMissingCaption[];  // "Error"

// The owner window of a dialog; the run passes none.
using WindowHandle = void*;

struct FileFilter {
  std::string description;  // "CSV for spreadsheets (*.csv)"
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

// Asks where the export goes (the save question), offering the formats
// `offered`, the first selected. The full path of the chosen file as given
// (the export completes it), or empty when the question was cancelled;
// `chosen` then holds the format it stands for (savedFile).
std::string askOutputFileName(WindowHandle owner, const std::vector<OutputKind>& offered,
                              OutputKind* chosen);

// The filters of the save question for the formats on offer:
// "CSV for spreadsheets (*.csv)" with "*.csv", ...
std::vector<FileFilter> offeredFilters(const std::vector<OutputKind>& offered);

// What an answer to the save question writes: the format whose extension
// the name ends in (in any letter case), else the one selected, and the
// name the export gives the file (plannedFileName). An extension of a
// format that is not on offer, because the command line names that file
// already, gets `refusal` instead: "NAME would be a second workbook: -x
// names one already".
struct SavedFile {
  OutputKind kind = OutputKind::kCsvFile;
  std::string name;
  std::string refusal;
};
SavedFile savedFile(const std::string& answer, const std::vector<OutputKind>& offered,
                    OutputKind selected);

#endif  // QMX_FRONTEND_LOCATE_H_
