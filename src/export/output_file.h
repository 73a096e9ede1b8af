// One output file of the export, written all or nothing. The bytes go to a
// new temporary file in the destination's own folder; only a finished file
// is moved over the destination, in one step, so that a failure or an
// interrupt at any moment leaves the destination exactly as it was. A
// destination that is a link keeps being a link: the file it leads to gets
// the new content. A destination that is not an ordinary file (a device, a
// pipe, a terminal) is written directly and never removed.
#ifndef QMX_EXPORT_OUTPUT_FILE_H_
#define QMX_EXPORT_OUTPUT_FILE_H_

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "export/native_file.h"

// The stream buffer behind an output file: collects bytes and hands them to
// the file in large pieces, and on every flush. The first failed write is
// remembered; everything after it is dropped.
struct NativeFileBuffer : std::streambuf {
  NativeFile file = kNoFile;
  bool failed = false;
  bool text = true;     // line feeds as the system's line ends (see writeAll)
  std::string failure;  // why the first failed write failed

  NativeFileBuffer();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  bool drain();
  std::vector<char> buffer_;
};

struct OutputFile {
  OutputFile() : stream_(&buffer_) {}
  // An output file that was not moved into place is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Gets ready to write `name`: creates the temporary file beside the file
  // the name leads to, or opens a device. False when that is not possible:
  // the folder takes no new file, the destination is read-only, or what it
  // is cannot be told. A binary file (`text` false) gets its bytes as they
  // are on every system.
  bool open(const std::string& name, bool text = true);

  // Where the export writes; it fails from the first lost byte on.
  std::ostream& stream() { return stream_; }

  // Writes out what is buffered, puts the file on the disk and closes it.
  // False when any byte was lost on the way.
  bool finish();

  // Moves the finished file over its destination (nothing to do for a
  // device). False when the move failed; the destination is then unchanged.
  bool commit();

  // True for a device, pipe or terminal, which is written as it is.
  bool writesDirectly() const { return direct_; }

  // Why open, finish or commit returned false: "Permission denied", "No
  // space left on device", ... (see lastFileError).
  const std::string& failure() const { return failure_; }

 private:
  void discard();
  // Notes why the step failed, from the failed call just made; false.
  bool fail();
  bool fail(const std::string& reason);

  NativeFileBuffer buffer_;
  std::ostream stream_;
  std::string destination_;  // the file the name leads to, links followed
  std::string temporary_;    // empty when writing directly or when moved
  bool direct_ = false;
  bool finished_ = false;
  std::string failure_;
};

// A name for a temporary file that no user would give a file: it starts with
// a dot and carries 64 random bits. Exclusive creation makes sure it is new.
std::string temporaryName();

// The file a name leads to, following symbolic links (also one whose file
// does not exist yet). False for a loop of links or one that cannot be read.
bool resolveLinks(const std::string& name, std::string* destination);

// What writing a name would do: create a new file, replace a file that is
// there (an ordinary file, also one reached through links, or anything whose
// kind cannot be told), or write a device, pipe or terminal as it is, which
// holds no earlier export.
enum class Destination { kNewFile, kExistingFile, kDevice };
Destination destinationOf(const std::string& name);

// The folder on the way to `name` that may not be looked into (no search
// permission), which keeps where the name leads from being told; empty when
// there is none.
std::string closedFolderOnTheWay(const std::string& name);

// True when the two names lead to one file, whatever their spelling: links
// to the file or to a folder on the way, hard links, "." and "..", doubled
// separators, and on Windows letter case, short names, trailing dots and
// blanks, prefixes and other drive letters or shares for the same folder.
// Existing files are compared by identity; a name that does not exist yet
// by its folder's identity and its final name. kUnknown when where a name
// leads cannot be told (a loop of links, a folder that may not be looked
// into): the names may then be one file.
enum class Sameness { kDifferent, kSame, kUnknown };
Sameness compareFiles(const std::string& a, const std::string& b);

#endif  // QMX_EXPORT_OUTPUT_FILE_H_
