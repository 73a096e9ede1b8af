// The questions of the locate step on a terminal (Linux, macOS). Every prompt
// goes to standard error: standard output may carry the CSV lines.
#include "frontend/dialogs_terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "export/output_plan.h"
#include "frontend/command_line.h"

namespace {

// One answer line; false at the end of input, which also ends the prompt's
// line on the terminal.
bool readLine(const TerminalIo& io, std::string& line) {
  if (std::getline(io.answers, line))
    return true;
  io.prompts << "\n";
  return false;
}

std::string currentFolder() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr)
    return std::string();
  return std::string(buffer.data());
}

// `rest` below `folder`, with exactly one '/' between them.
std::string joinPath(const std::string& folder, const std::string& rest) {
  if (folder.empty() || rest.empty())
    return folder + rest;
  std::string path = folder;
  if (path.back() != '/')
    path += '/';
  return path + (!rest.empty() && rest.front() == '/' ? rest.substr(1) : rest);
}

// A typed path as a full path: a leading "~" stands for the home folder and a
// relative path is taken in the current folder.
std::string fullPath(const std::string& typed) {
  std::string path = typed;
  const char* home = std::getenv("HOME");
  if (home && *home && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
    path = joinPath(home, path.substr(1));
  }
  if (path[0] != '/')
    path = joinPath(currentFolder(), path);
  return path;
}

// The text without blanks at either end.
std::string trimmed(const std::string& text) {
  const char* const kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos)
    return std::string();
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool isYes(const std::string& reply) {
  std::string lower;
  for (char c : trimmed(reply))
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "y" || lower == "yes";
}

// "Save as A, B or C, chosen by the name's ending", from the filters.
std::string saveQuestion(const std::vector<FileFilter>& filters) {
  std::string question = "Save as";
  for (size_t i = 0; i < filters.size(); ++i) {
    question += i == 0 ? " " : i + 1 == filters.size() ? " or " : ", ";
    question += filters[i].description;
  }
  if (filters.size() > 1)
    question += ", chosen by the name's ending";
  return question;
}

}  // namespace

std::string answeredPath(const std::string& answer) {
  std::string typed = trimmed(answer);
  // A path dropped on a terminal window arrives quoted.
  if (typed.size() >= 2 && typed.front() == typed.back() &&
      (typed.front() == '\'' || typed.front() == '"')) {
    typed = typed.substr(1, typed.size() - 2);
  }
  return typed.empty() ? typed : fullPath(typed);
}

std::string answeredFolder(const std::string& answer) {
  std::string folder = answeredPath(answer);
  ensureTrailingSeparator(folder);
  return folder;
}

bool askBackupFolder(const TerminalIo& io, std::string& databaseFolder) {
  if (io.interactive) {
    io.prompts << kBrowseFolderTitle << "\nFolder (empty to cancel): " << std::flush;
    std::string answer;
    if (!readLine(io, answer))
      return false;
    const std::string folder = answeredFolder(answer);
    if (folder.empty())
      return false;
    UnopenedBackup unopened;
    if (backupFilesPresent(folder, &unopened)) {
      databaseFolder = folder;
      return true;
    }
    if (!unopened.path.empty()) {
      io.prompts << unopenedBackupMessage(unopened) << std::endl;
      return false;
    }
  }
  io.prompts << kBackupFilesMissingCaption << ": " << kBackupFilesMissingText << "\n";
  if (!io.interactive)
    io.prompts << missingBackupsLine(databaseFolder) << "\n";
  io.prompts.flush();
  return false;
}

std::string askOutputFile(const TerminalIo& io, const std::vector<OutputKind>& offered,
                          OutputKind* chosen) {
  if (!io.interactive || offered.empty())
    return std::string();
  const std::string question = saveQuestion(offeredFilters(offered));
  for (;;) {
    io.prompts << question << " (empty for no file): " << std::flush;
    std::string answer;
    if (!readLine(io, answer))
      return std::string();
    const std::string path = answeredPath(answer);
    if (path.empty())
      return path;
    // The export completes the name; the file at risk is the completed one.
    const SavedFile saved = savedFile(path, offered, offered.front());
    if (!saved.refusal.empty()) {
      io.prompts << saved.refusal << ".\n";
      continue;
    }
    const OutputName kind = classifyOutputName(path);
    if (kind == OutputName::kFolder || classifyOutputName(saved.name) == OutputName::kFolder) {
      io.prompts << (kind == OutputName::kFolder ? path : saved.name) << " is a folder.\n";
      continue;
    }
    *chosen = saved.kind;
    struct stat status;
    if (kind == OutputName::kDevice || stat(saved.name.c_str(), &status) != 0)
      return path;
    io.prompts << saved.name << " already exists.\nDo you want to replace it? [y/N] " << std::flush;
    std::string reply;
    if (!readLine(io, reply))
      return std::string();
    if (isYes(reply))
      return path;
  }
}

bool browseForBackupFolder(WindowHandle /*owner*/, std::string& databaseFolder) {
  const TerminalIo io{std::cin, std::cerr, isatty(STDIN_FILENO) == 1};
  return askBackupFolder(io, databaseFolder);
}

std::string askOutputFileName(WindowHandle /*owner*/, const std::vector<OutputKind>& offered,
                              OutputKind* chosen) {
  const TerminalIo io{std::cin, std::cerr, isatty(STDIN_FILENO) == 1};
  return askOutputFile(io, offered, chosen);
}
