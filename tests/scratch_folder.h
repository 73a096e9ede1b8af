// A fresh, empty folder for one test: made below the system's temporary
// folder under a name no other test (or checkout) uses, and removed with
// everything in it when the ScratchFolder goes out of scope.
#ifndef QMX_TESTS_SCRATCH_FOLDER_H_
#define QMX_TESTS_SCRATCH_FOLDER_H_

#include <map>
#include <set>
#include <string>

struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's absolute path, without a trailing separator; empty when it
  // could not be made.
  const std::string& path() const { return path_; }
  // A name inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The names of the entries in a folder.
std::set<std::string> filesIn(const std::string& folder);

// Every entry of a folder, below it too, with the bytes of each file and the
// target of each link: what a run may or may not have changed.
std::map<std::string, std::string> folderSnapshot(const std::string& folder);

// The size of the first of the program's temporary files (".qmxexport-...")
// in a folder; -1 when there is none (yet, or any more).
long long temporaryFileSize(const std::string& folder);

#endif  // QMX_TESTS_SCRATCH_FOLDER_H_
