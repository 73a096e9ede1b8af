/*
 * Turns the output names chosen on the command line into one plan. Each requested name is
 * classified as a folder, device, console, name in a device folder without a device, or file. A
 * file's name is completed by its format's rule from the single format table and stored in the
 * plan's fields through that format's member pointers. The first problem any name raises becomes
 * the plan's refusal. Formats are planned in a fixed order, so an earlier format's refusal wins
 * over a later one's.
 */
#include "export/output_plan.h"

#include <filesystem>
#include <system_error>

#include "export/native_file.h"
#include "export/output_file.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// On Windows either slash ends a folder name, so components and trailing separators are found by
// both.
const char kSeparators[] = "/\\";
#else
const char kSeparators[] = "/";
#endif

// With the error-code overload, a name that cannot be examined counts as no folder instead of
// throwing.
bool isFolder(const std::string& name) {
  std::error_code error;
  return fs::is_directory(fs::u8path(name), error);
}

// True when the name ends in the extension, in any letter case.
bool endsInExtension(const std::string& name, const std::string& extension) {
  // Only the name's capitals are lowered, so the extension must be passed in small letters. For
  // example, "Report.CSV" against ".csv" compares ".CSV" lowered to ".csv" and matches.
  if (name.size() < extension.size())
    return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    char c = name[name.size() - extension.size() + i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != extension[i])
      return false;
  }
  return true;
}

#ifdef _WIN32
// True for the console's names, in any letter case, also with an extension
// or trailing dots and blanks, in any folder: CON, CONIN$, CONOUT$.
bool isConsoleName(const std::string& name) {
  const size_t start = name.find_last_of(kSeparators);
  std::string base = name.substr(start == std::string::npos ? 0 : start + 1);
  // The base is cut at its first dot or blank: "con .txt" gives "con", then "CON"; "CONOUT$.log"
  // gives "CONOUT$".
  base = base.substr(0, base.find_first_of(". "));
  for (char& c : base) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return base == "CON" || base == "CONIN$" || base == "CONOUT$";
}
#else
// True for a name whose folder holds devices by their names: /dev itself,
// and the folders of a process's open files (/dev/fd, /proc/self/fd). Its
// subfolders (/dev/shm) hold ordinary files.
bool inDeviceFolder(const std::string& name) {
  std::error_code error;
  // The path is made absolute and normalised without following links, so "/dev/./null" or
  // "../dev/null" run from /tmp both have the folder "/dev". A failure means not a device folder.
  const fs::path full = fs::absolute(fs::path(name), error).lexically_normal();
  if (error)
    return false;
  const std::string folder = full.parent_path().string();
  // Only an exact match counts: "/dev/shm/x" has the folder "/dev/shm" and is not matched.
  return folder == "/dev" || folder == "/dev/fd" || folder == "/proc/self/fd";
}
#endif

}  // namespace

void completeOutputName(std::string& name, const std::string& extension) {
  const size_t lastSeparator = name.find_last_of(kSeparators);
  const size_t componentStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
  const size_t dot = name.rfind('.');
  // The extension counts only when the final component's last dot is followed by exactly three
  // characters. "data.csv" stays as it is; "data.backup" becomes "data.backup.csv"; "dir.old/data"
  // has its dot before componentStart and becomes "dir.old/data.csv".
  const bool hasExtension =
      dot != std::string::npos && dot >= componentStart && dot + 4 == name.size();
  if (!hasExtension)
    name += extension;
}

bool isWorkbookName(const std::string& name) {
  return endsInExtension(name, outputFormat(OutputKind::kXlsxFile).extension);
}

bool isQfxName(const std::string& name) {
  return endsInExtension(name, outputFormat(OutputKind::kQfxFile).extension);
}

void completeWorkbookName(std::string& name) {
  name = completedFileName(name, outputFormat(OutputKind::kXlsxFile));
}

const std::vector<OutputFormat>& outputFormats() {
  // The table is built once, on first use. Its order matters: lookups return the first match, and
  // the first row is the default. OFX and QFX share the switch and the plan's OFX fields.
  static const std::vector<OutputFormat> kFormats = {
      {OutputKind::kCsvFile, "CSV", "CSV file", "-o", ".csv", "CSV for spreadsheets (*.csv)",
       Completion::kUnlessThreeCharacterExtension, &OutputPlan::writeCsvFile,
       &OutputPlan::csvFileName},
      {OutputKind::kQifFile, "QIF", "QIF file", "-q", ".qif", "QIF for finance programs (*.qif)",
       Completion::kUnlessThreeCharacterExtension, &OutputPlan::writeQifFile,
       &OutputPlan::qifFileName},
      {OutputKind::kXlsxFile, "workbook", "workbook", "-x", ".xlsx", "Excel workbook (*.xlsx)",
       Completion::kUnlessOwnExtension, &OutputPlan::writeXlsxFile, &OutputPlan::xlsxFileName},
      {OutputKind::kOfxFile, "OFX", "OFX file", "-f", ".ofx", "OFX for finance programs (*.ofx)",
       Completion::kUnlessAnyExtension, &OutputPlan::writeOfxFile, &OutputPlan::ofxFileName},
      {OutputKind::kQfxFile, "QFX", "QFX file", "-f", ".qfx", "QFX for Quicken (*.qfx)",
       Completion::kUnlessAnyExtension, &OutputPlan::writeOfxFile, &OutputPlan::ofxFileName},
      {OutputKind::kJournalFile, "journal", "journal", "-j", ".journal",
       "hledger journal (*.journal)", Completion::kUnlessAnyExtension,
       &OutputPlan::writeJournalFile, &OutputPlan::journalFileName},
  };
  return kFormats;
}

const OutputFormat& outputFormat(OutputKind kind) {
  for (const OutputFormat& format : outputFormats()) {
    if (format.kind == kind)
      return format;
  }
  // Every OutputKind has a row, so this is reached only for a value outside the enum.
  return outputFormats().front();
}

const OutputFormat* formatOfName(const std::string& name) {
  for (const OutputFormat& format : outputFormats()) {
    // No listed extension is a suffix of another, so at most one format matches a name.
    if (endsInExtension(name, format.extension))
      return &format;
  }
  return nullptr;
}

std::string completedFileName(const std::string& name, const OutputFormat& format) {
  std::string completed = name;
  if (format.completion == Completion::kUnlessThreeCharacterExtension) {
    completeOutputName(completed, format.extension);
  } else if (format.completion == Completion::kUnlessAnyExtension) {
    const size_t lastSeparator = completed.find_last_of(kSeparators);
    const size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    // Any dot in the final component keeps the name, even a leading one: ".hidden" stays, while
    // "report" becomes "report.ofx".
    if (completed.find('.', nameStart) == std::string::npos)
      completed += format.extension;
  } else if (!endsInExtension(completed, format.extension)) {
    // Only the format's own extension is kept: "book.xls" becomes "book.xls.xlsx".
    completed += format.extension;
  }
  return completed;
}

OutputName classifyOutputName(const std::string& name) {
  // A trailing separator means a folder, even when nothing exists under that name yet.
  if (!name.empty() && std::string(kSeparators).find(name.back()) != std::string::npos)
    return OutputName::kFolder;
  if (isFolder(name))
    return OutputName::kFolder;
#ifdef _WIN32
  if (isConsoleName(name))
    return OutputName::kConsole;
#endif
  const PathKind kind = pathKind(name);
#ifndef _WIN32
  // This catches names in those folders that pathKind does not report as kOther, such as nothing
  // there or a regular file.
  if (inDeviceFolder(name) && kind != PathKind::kOther)
    return OutputName::kNoDevice;
#endif
  return kind == PathKind::kOther ? OutputName::kDevice : OutputName::kFile;
}

std::string plannedFileName(const std::string& name, OutputKind kind) {
  return classifyOutputName(name) == OutputName::kDevice
             ? name
             : completedFileName(name, outputFormat(kind));
}

namespace {

// planOutput but for the OFX file's flavour.
void planNamedOutput(OutputPlan& plan, OutputKind kind, const std::string& name) {
  const OutputFormat& format = outputFormat(kind);
  // Member pointers select this format's fields; for QFX they are the OFX fields.
  plan.*format.write = true;
  std::string& fileName = plan.*format.fileName;
  std::string refusal;
  switch (classifyOutputName(name)) {
    case OutputName::kDevice:
      // A device is accepted with no refusal, so nothing below runs for it.
      fileName = name;  // a device never gets an extension
      return;
    case OutputName::kFolder:
      fileName = name;
      refusal = "Refusing to write " + name + ": it names a folder, not a file";
      break;
    case OutputName::kNoDevice: {
      fileName = name;
      std::string destination;
      // The message says whether the name leads, through links, to an ordinary file and suggests
      // passing that file's name to the switch.
      if (resolveLinks(name, &destination) && pathKind(destination) == PathKind::kRegularFile) {
        refusal = "Refusing to write " + name + ": it is no device but the ordinary file " +
                  destination + "; give " + format.switchName + " that file's name";
      } else {
        refusal = "Refusing to write " + name + ": there is no such device";
      }
      break;
    }
    case OutputName::kConsole:
      fileName = name;
      refusal = "Refusing to write " + name + ": it is the console, not a file";
      break;
    case OutputName::kFile:
      fileName = completedFileName(name, format);
      // The check is made after completion because the completed name can be a folder: "out"
      // becomes "out.csv", and a folder with that name may exist.
      if (isFolder(fileName))
        refusal = "Refusing to write " + fileName + ": it names a folder, not a file";
      break;
  }
  // Only the first refusal of the whole plan is kept.
  if (plan.refusal.empty())
    plan.refusal = refusal;
}

}  // namespace

void planOutput(OutputPlan& plan, OutputKind kind, const std::string& name) {
  planNamedOutput(plan, kind, name);
  // The extension decides the OFX file's flavour, whichever format asked.
  plan.ofxIsQfx = plan.writeOfxFile && isQfxName(plan.ofxFileName);
}

OutputPlan makeOutputPlan(bool writeCsvFile, const std::string& csvFileName, bool writeQifFile,
                          const std::string& qifFileName, bool writeXlsxFile,
                          const std::string& xlsxFileName, bool writeOfxFile,
                          const std::string& ofxFileName, bool writeJournalFile,
                          const std::string& journalFileName) {
  // makeOutputPlan never passes kQfxFile; the QFX flavour comes only from the OFX name's
  // extension.
  OutputPlan plan;
  if (writeCsvFile)
    planOutput(plan, OutputKind::kCsvFile, csvFileName);
  if (writeQifFile)
    planOutput(plan, OutputKind::kQifFile, qifFileName);
  if (writeXlsxFile)
    planOutput(plan, OutputKind::kXlsxFile, xlsxFileName);
  if (writeOfxFile)
    planOutput(plan, OutputKind::kOfxFile, ofxFileName);
  if (writeJournalFile)
    planOutput(plan, OutputKind::kJournalFile, journalFileName);
  return plan;
}
