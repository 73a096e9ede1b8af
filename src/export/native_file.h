// The operating system's own calls on files that safe output needs, behind
// one small interface with an implementation per platform: exclusive
// creation, writing, syncing, moving a file over another as one step, file
// identity, and removing unfinished files when the program is interrupted.
// Names are UTF-8 on every platform.
#ifndef QMX_EXPORT_NATIVE_FILE_H_
#define QMX_EXPORT_NATIVE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

// An open file: a descriptor on POSIX, a handle on Windows.
using NativeFile = intptr_t;
constexpr NativeFile kNoFile = -1;

enum class PathKind {
  kMissing,      // nothing by that name
  kRegularFile,  // an ordinary file
  kOther,        // a folder, a device, a pipe, a terminal
  kUnknown,      // it cannot be told (no permission to look, a link loop)
};

// Why the last file call of this interface failed, in the words printed
// after a file name: "Permission denied", "No space left on device", "Is a
// directory", "No such file or directory", or the system's own. Read it
// right after the failed call: any later call may change it.
std::string lastFileError();

#ifdef _WIN32
// The system's own text for a Windows error code, without its final period
// and line break; "error N" when the system has none.
std::string systemErrorText(uint32_t error);
#endif

// What the name denotes, following symbolic links.
PathKind pathKind(const std::string& path);

// What a name is when it is not followed: a symbolic link (with the text it
// holds, relative to the link's folder unless absolute), something else
// (also nothing), or it cannot be told (no permission to look). On Windows
// a name that leads elsewhere although the system does not show a link
// (Wine's view of a Unix link, a folder junction on the way) is a link to
// the final name of the file it opens.
enum class LinkRead { kNotLink, kLink, kUnknown };
LinkRead readLink(const std::string& path, std::string* target);

// A spelling of an existing folder that the C library's narrow file calls
// (fopen, open) take on this system: on Windows they read names in the ANSI
// code page, so a name that is not plain ASCII is spelt by its short (8.3)
// form; elsewhere every name is taken as it is. False when there is no such
// spelling.
bool narrowFolderName(const std::string& folder, std::string* narrow);

// True when the existing file may be written by this process.
bool isWritable(const std::string& path);

// Creates a new file for writing that must not exist yet, and remembers it
// as unfinished: an interrupt removes it. It is its owner's alone (on POSIX
// mode 0600) until keepFile: only the whole file gets the mode it keeps.
// When `replaced` names an existing file, that is its permission bits (and,
// where allowed, its owner and, on Linux, its extended attributes);
// otherwise what an ordinary new file gets. kNoFile on failure, also when
// the name exists.
NativeFile createTemporaryFile(const std::string& path, const std::string& replaced);

// Creates a new file that must not exist yet and stays its owner's alone
// (mode 0600 on POSIX), remembered as unfinished like a temporary file.
// Unlike a temporary file it stays when it is closed, also on Windows, so
// that another library can open that same file by name afterwards.
NativeFile createPrivateFile(const std::string& path);

// Creates a new folder that must not exist yet, for this user alone (mode
// 0700 on POSIX), and remembers it: an interrupt removes it (once the
// unfinished files in it are gone). False when it cannot be made.
bool createPrivateFolder(const std::string& path);
// Removes such a folder, when it is empty, and forgets it.
void removePrivateFolder(const std::string& path);

// Why a folder could not take what the program had to write there: a file
// of `largestFile` bytes and `total` bytes in all. The system's words for
// a file-size limit below `largestFile` ("File too large") or for too
// little room ("No space left on device", "Disk quota exceeded"), found by
// asking for that room; empty when the room is there.
std::string roomShortage(const std::string& folder, uint64_t largestFile, uint64_t total);

// Opens an existing file that is not an ordinary one (a device, a pipe, a
// terminal) for writing, as it is: nothing is created or truncated.
NativeFile openForWriting(const std::string& path);

// Writes every byte, or returns false. Text files (CSV, QIF): on Windows
// each line feed is stored as carriage return and line feed. Binary files
// (the workbook) get their bytes as they are.
bool writeAll(NativeFile file, const char* data, size_t size, bool text = true);

// Puts what was written on the disk itself.
bool syncFile(NativeFile file);
// Marks a whole temporary file to stay when it is closed, and gives it the
// mode it keeps. Until then, on Windows, a temporary file goes when it is
// closed or when the program dies in any way; elsewhere it stays until
// removed.
bool keepFile(NativeFile file);
bool closeFile(NativeFile file);

// Moves `from` over `to` in one step: afterwards `to` is either what it was
// or all of `from`. Interrupts wait until the move is done; the file is then
// no longer unfinished. The move itself is put on the disk (the folder is
// synced on POSIX; MOVEFILE_WRITE_THROUGH on Windows), so that a power cut
// cannot lose the new name. False when the move failed (`from` still
// exists).
// A replaced file that is a link is replaced itself: callers pass the file
// the link leads to.
bool moveOver(const std::string& from, const std::string& to);

// Interrupts that arrive between these two calls wait for the second, so
// that the moves of both outputs happen together or not at all.
void holdInterrupts();
void releaseInterrupts();

// Removes an unfinished file and forgets it.
void removeTemporaryFile(const std::string& path);

// From now on an interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break or a
// closed console on Windows) removes every unfinished file before the
// program ends as an interrupted program does. A file-size limit makes
// writes fail instead of ending the program.
void installInterruptCleanup();

// Sends what the program writes to standard error nowhere until
// restoreStandardError, for a library that prints its own messages (with
// names of working files) where the program says what went wrong itself.
// Returns what restoreStandardError needs; -1 when nothing changed.
int quietStandardError();
void restoreStandardError(int saved);

// Identity of a file or folder, whatever the name it was reached by: device
// and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};
// False when the name does not exist or its identity cannot be had.
bool fileIdentity(const std::string& path, FileIdentity* identity);

// True when standard output is an ordinary file (`>` or `>>` in a shell),
// with its identity; false for a terminal, pipe, device or none.
bool standardOutputIdentity(FileIdentity* identity);

// True when two final names in one folder may name the same entry: the
// same letters in any case (on POSIX for Latin, Greek and Cyrillic letters
// in UTF-8, as a case-insensitive volume may take them; refusing two names
// that differ only in case costs nothing); on Windows also with trailing
// dots and blanks ignored.
bool sameNameInFolder(const std::string& a, const std::string& b);

#endif  // QMX_EXPORT_NATIVE_FILE_H_
