#include "wine_harness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

bool wineSetupFromEnvironment(WineSetup& setup) {
  const char* program = std::getenv("QMX_WINDOWS_PROGRAM");
  const char* runner = std::getenv("QMX_WINDOWS_RUNNER");
  const char* prefix = std::getenv("WINEPREFIX");
  if (!program || !*program || !runner || !*runner || !prefix || !*prefix)
    return false;
  setup.program = program;
  setup.runner = runner;
  setup.prefix = prefix;
  return true;
}

ProgramResult runUnderWine(const WineSetup& setup, const std::string& folder,
                           const std::string& program, const std::vector<std::string>& arguments) {
  setenv("QMX_RUNNER", setup.runner.c_str(), 1);
  ProgramResult result = runProgramIn(folder, program, arguments);
  unsetenv("QMX_RUNNER");
  return result;
}

ProgramResult runWindowsProgram(const WineSetup& setup, const std::string& folder,
                                const std::vector<std::string>& arguments) {
  return runUnderWine(setup, folder, setup.program, arguments);
}

std::string windowsPath(const std::string& path) {
  std::string converted = "Z:";
  for (char c : path)
    converted += c == '/' ? '\\' : c;
  return converted;
}

std::string driveCPath(const WineSetup& setup, const std::string& windowsName) {
  std::string path = setup.prefix + "/drive_c";
  for (char c : windowsName.substr(2))  // after "C:"
    path += c == '\\' ? '/' : c;
  return path;
}

std::string withWindowsLineEnds(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n')
      converted += '\r';
    converted += c;
  }
  return converted;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
