#include "scratch_folder.h"

#include "program_runner.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error)
    return;
  std::random_device random;
  // create_directory fails on a name that exists, so a folder is never shared.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("qmxtest-" + std::to_string(random()));
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty())
    return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder))
    names.insert(item.path().filename().string());
  return names;
}

// Every entry of a folder, below it too, with the bytes of each file and the
// target of each link: what a run may or may not have changed.
std::map<std::string, std::string> folderSnapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().lexically_relative(folder).string();
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (fs::is_regular_file(status)) {
      entries[name] = readFileBytes(it->path().string());
    } else {
      entries[name] = fs::is_directory(status) ? "<folder>" : "<other>";
    }
  }
  return entries;
}

long long temporaryFileSize(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind(".qmxexport-", 0) != 0)
      continue;
    // The workbook's working folder: the file libxlsxwriter writes in it.
    if (entry.is_directory(error)) {
      for (const auto& inside : fs::directory_iterator(entry.path(), error)) {
        const auto size = fs::file_size(inside.path(), error);
        return error ? -1 : static_cast<long long>(size);
      }
      return -1;
    }
    const auto size = fs::file_size(entry.path(), error);
    return error ? -1 : static_cast<long long>(size);
  }
  return -1;
}
