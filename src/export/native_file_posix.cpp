// The file calls of safe output on POSIX systems (Linux, macOS).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <array>
#include <cstring>
#include <vector>

#include "export/native_file.h"
#include "render/text_encoding.h"

namespace {

// The signals whose default action ends the program, besides the real-time
// signals: each first removes the unfinished files. SIGKILL cannot be
// caught; SIGXFSZ is ignored (writes past a file-size limit fail instead).
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGIO,   SIGPWR,  SIGSTKFLT,  // SIGIO is SIGPOLL; elsewhere SIGIO is ignored by default
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The unfinished files, as absolute names in fixed buffers: the signal
// handler may only read memory that is never reallocated. The export has at
// most four at a time: the CSV, QIF and workbook files and the file that
// libxlsxwriter puts the workbook together in.
struct PendingFile {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
PendingFile gPending[4];
// The private folder that libxlsxwriter works in, removed once its files are.
PendingFile gPendingFolder;

// What a temporary file becomes once it is whole (keepFile): the mode it
// keeps and the file whose extended attributes it takes. Never read by the
// signal handler.
struct Keeping {
  int file;
  mode_t mode;
  std::string replaced;
};
std::vector<Keeping> gKeeping;

void onEndingSignal(int signalNumber) {
  for (PendingFile& pending : gPending) {
    if (pending.used)
      unlink(pending.path);
  }
  if (gPendingFolder.used)
    rmdir(gPendingFolder.path);
  // Ended by the signal itself, so that the shell sees an interrupted program.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : kEndingSignals)
    sigaddset(&signals, signalNumber);
#ifdef SIGRTMIN
  // SIGRTMIN is the first one the C library leaves to programs.
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&signals, signalNumber);
#endif
  return signals;
}

// Blocks the ending signals for its lifetime: a handler then cannot run
// between two steps that belong together.
struct SignalsHeld {
  sigset_t previous;
  SignalsHeld() {
    const sigset_t held = endingSignals();
    sigprocmask(SIG_BLOCK, &held, &previous);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// The absolute form of a name, or empty when it does not fit a buffer.
std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/')
    return path.size() < PATH_MAX ? path : std::string();
  std::array<char, PATH_MAX> folder{};
  if (getcwd(folder.data(), folder.size()) == nullptr)
    return std::string();
  std::string absolute = std::string(folder.data()) + "/" + path;
  return absolute.size() < PATH_MAX ? absolute : std::string();
}

void forget(const std::string& path) {
  const std::string absolute = absolutePath(path);
  for (PendingFile& pending : gPending) {
    if (pending.used && absolute == pending.path)
      pending.used = 0;
  }
}

// The lower-case form of a letter of the alphabets most names are written
// in (Latin, Greek, Cyrillic); any other character stays as it is.
uint32_t lowerCase(uint32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return c + 0x20;
  if (c == 0x178)  // Y with diaeresis
    return 0xFF;
  // Latin Extended-A: capital and small letters in pairs, the capital even
  // (from U+0139 to U+0148 and from U+0179 to U+017E the capital is odd).
  if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177))
    return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)  // Greek
    return c + 0x20;
  if (c >= 0x410 && c <= 0x42F)  // Cyrillic
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F)
    return c + 0x50;
  return c;
}

// A name with its letters in lower case, for comparing names as a
// case-insensitive volume (macOS's default, a FAT or exFAT stick) does.
// Bytes that are not UTF-8 are kept apart from every character.
std::u32string foldedName(const std::string& name) {
  std::u32string folded;
  for (size_t at = 0; at < name.size();) {
    uint32_t codePoint = 0;
    size_t length = 0;
    if (decodeUtf8(name, at, codePoint, length)) {
      folded += static_cast<char32_t>(lowerCase(codePoint));
      at += length;
    } else {
      folded += static_cast<char32_t>(0x110000 + static_cast<unsigned char>(name[at]));
      ++at;
    }
  }
  return folded;
}

// Puts the folder's entries on the disk, so that a power cut after a move
// cannot bring back the old name's file or lose the new one. The move has
// happened either way: a folder that cannot be synced (some network and
// virtual filesystems) changes nothing about it.
void syncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
#ifdef O_DIRECTORY
  const int file = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#else
  const int file = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (file < 0)
    return;
  fsync(file);
  close(file);
}

// Gives the new file the extended attributes of the file it replaces (user
// tags, a POSIX ACL, a security label), each where this process may set it
// and the filesystem takes it; one that cannot be copied is left out, as a
// copy made by hand would leave it.
void copyExtendedAttributes(const std::string& from, int to) {
#ifdef __linux__
  const ssize_t listSize = listxattr(from.c_str(), nullptr, 0);
  if (listSize <= 0)
    return;  // none, or the filesystem has none (ENOTSUP)
  std::vector<char> names(static_cast<size_t>(listSize));
  const ssize_t namesSize = listxattr(from.c_str(), names.data(), names.size());
  if (namesSize <= 0)
    return;
  std::vector<char> value;
  for (size_t at = 0; at < static_cast<size_t>(namesSize);) {
    const char* name = names.data() + at;
    const size_t length = strnlen(name, static_cast<size_t>(namesSize) - at);
    at += length + 1;
    const ssize_t valueSize = getxattr(from.c_str(), name, nullptr, 0);
    if (valueSize < 0)
      continue;
    value.resize(static_cast<size_t>(valueSize));
    const ssize_t read = getxattr(from.c_str(), name, value.data(), value.size());
    if (read >= 0)
      fsetxattr(to, name, value.data(), static_cast<size_t>(read), 0);
  }
#else
  (void)from;
  (void)to;
#endif
}

int descriptor(NativeFile file) {
  return static_cast<int>(file);
}

}  // namespace

std::string lastFileError() {
  return std::strerror(errno);
}

PathKind pathKind(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0)
    return S_ISREG(status.st_mode) ? PathKind::kRegularFile : PathKind::kOther;
  // A dangling link or a missing name in an existing folder is missing; a
  // missing folder makes the name missing too (creating it will fail).
  if (errno == ENOENT || errno == ENOTDIR)
    return PathKind::kMissing;
  return PathKind::kUnknown;
}

LinkRead readLink(const std::string& path, std::string* target) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0)
    return errno == ENOENT || errno == ENOTDIR ? LinkRead::kNotLink : LinkRead::kUnknown;
  if (!S_ISLNK(status.st_mode))
    return LinkRead::kNotLink;
  std::array<char, PATH_MAX> text{};
  const ssize_t length = readlink(path.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<size_t>(length) >= text.size())
    return LinkRead::kUnknown;
  target->assign(text.data(), static_cast<size_t>(length));
  return LinkRead::kLink;
}

bool isWritable(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

namespace {

// Creates the file for its owner alone and remembers it as unfinished.
int createUnfinished(const std::string& path) {
  const std::string absolute = absolutePath(path);
  if (absolute.empty()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const SignalsHeld held;
  PendingFile* slot = nullptr;
  for (PendingFile& pending : gPending) {
    if (!pending.used) {
      slot = &pending;
      break;
    }
  }
  if (slot == nullptr) {
    errno = EMFILE;
    return -1;
  }
  // Nobody else may open it before it is whole, whatever the umask.
  const int file = open(absolute.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (file < 0)
    return -1;  // errno stays: sigprocmask does not change it
  std::memcpy(slot->path, absolute.c_str(), absolute.size() + 1);
  slot->used = 1;
  return file;
}

// The mode a new file gets from open(..., 0666): the umask taken off.
mode_t ordinaryNewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

NativeFile createTemporaryFile(const std::string& path, const std::string& replaced) {
  const int file = createUnfinished(path);
  if (file < 0)
    return kNoFile;
  Keeping keeping{file, ordinaryNewFileMode(), std::string()};
  struct stat original;
  if (!replaced.empty() && stat(replaced.c_str(), &original) == 0) {
    // The owner first: changing it may clear the set-ID bits. Only root may
    // hand a file to another user, and an owner only to its own groups.
    // With mode 0600 until it is whole, the new owner is the only one who
    // may read it meanwhile.
    if (fchown(file, original.st_uid, original.st_gid) != 0 &&
        fchown(file, static_cast<uid_t>(-1), original.st_gid) != 0) {
      // The new file stays this process's, as a file it creates always is.
    }
    keeping.mode = original.st_mode & 07777;
    keeping.replaced = replaced;
  }
  gKeeping.push_back(keeping);
  return file;
}

NativeFile createPrivateFile(const std::string& path) {
  const int file = createUnfinished(path);
  return file < 0 ? kNoFile : file;
}

bool createPrivateFolder(const std::string& path) {
  const std::string absolute = absolutePath(path);
  if (absolute.empty()) {
    errno = ENAMETOOLONG;
    return false;
  }
  const SignalsHeld held;
  if (gPendingFolder.used) {
    errno = EMFILE;
    return false;
  }
  if (mkdir(absolute.c_str(), 0700) != 0)
    return false;
  std::memcpy(gPendingFolder.path, absolute.c_str(), absolute.size() + 1);
  gPendingFolder.used = 1;
  return true;
}

void removePrivateFolder(const std::string& path) {
  const SignalsHeld held;
  rmdir(path.c_str());
  if (gPendingFolder.used && absolutePath(path) == gPendingFolder.path)
    gPendingFolder.used = 0;
}

std::string roomShortage(const std::string& folder, uint64_t largestFile, uint64_t total) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<uint64_t>(limit.rlim_cur) < largestFile) {
    return std::strerror(EFBIG);
  }
  // Asks for the room itself, in a file of its own that has no name from
  // the moment it is made: its room goes with its descriptor.
  const std::string probe = folder + "/.qmxexport-room.tmp";
  int error = 0;
  {
    const SignalsHeld held;
    const int file = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (file < 0) {
      error = errno;
    } else {
      unlink(probe.c_str());
      error = posix_fallocate(file, 0, static_cast<off_t>(total));
      close(file);
    }
  }
  if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO)
    return std::strerror(error);
  return std::string();
}

NativeFile openForWriting(const std::string& path) {
  const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  return file < 0 ? kNoFile : file;
}

bool narrowFolderName(const std::string& folder, std::string* narrow) {
  *narrow = folder;
  return true;
}

bool writeAll(NativeFile file, const char* data, size_t size, bool /*text*/) {
  while (size > 0) {
    const ssize_t written = write(descriptor(file), data, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written == 0)
      errno = ENOSPC;  // nothing written and no error: the device is full
    if (written <= 0)
      return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool syncFile(NativeFile file) {
  return fsync(descriptor(file)) == 0;
}

bool keepFile(NativeFile file) {
  for (auto it = gKeeping.begin(); it != gKeeping.end(); ++it) {
    if (it->file != descriptor(file))
      continue;
    // The mode first, then the extended attributes: a POSIX ACL among them
    // sets the group bits itself, as on the replaced file.
    const bool kept = fchmod(descriptor(file), it->mode) == 0;
    if (kept && !it->replaced.empty())
      copyExtendedAttributes(it->replaced, descriptor(file));
    gKeeping.erase(it);
    return kept;
  }
  return true;
}

bool closeFile(NativeFile file) {
  for (auto it = gKeeping.begin(); it != gKeeping.end(); ++it) {
    if (it->file == descriptor(file)) {
      gKeeping.erase(it);
      break;
    }
  }
  return close(descriptor(file)) == 0;
}

void holdInterrupts() {
  const sigset_t held = endingSignals();
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

void releaseInterrupts() {
  const sigset_t held = endingSignals();
  sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

bool moveOver(const std::string& from, const std::string& to) {
  const SignalsHeld held;
  if (rename(from.c_str(), to.c_str()) != 0)
    return false;
  forget(from);
  syncFolderOf(to);
  return true;
}

void removeTemporaryFile(const std::string& path) {
  const SignalsHeld held;
  unlink(path.c_str());
  forget(path);
}

void installInterruptCleanup() {
  const sigset_t ending = endingSignals();
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  action.sa_mask = ending;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&ending, signalNumber) != 1)
      continue;
    struct sigaction previous {};
    // Only a signal that would end the program is taken over: one the
    // program was started with ignored stays ignored (nohup), and one a
    // runtime already handles (a sanitizer's crash report) stays its own.
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL)
      continue;
    sigaction(signalNumber, &action, nullptr);
  }
  // Past a file-size limit, writes fail and are reported like any other.
  signal(SIGXFSZ, SIG_IGN);
}

int quietStandardError() {
  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved < 0 || nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0) {
    if (saved >= 0)
      close(saved);
    if (nowhere >= 0)
      close(nowhere);
    return -1;
  }
  close(nowhere);
  return saved;
}

void restoreStandardError(int saved) {
  if (saved < 0)
    return;
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}

bool fileIdentity(const std::string& path, FileIdentity* identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return false;
  identity->volume = static_cast<uint64_t>(status.st_dev);
  identity->index = static_cast<uint64_t>(status.st_ino);
  return true;
}

bool standardOutputIdentity(FileIdentity* identity) {
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  identity->volume = static_cast<uint64_t>(status.st_dev);
  identity->index = static_cast<uint64_t>(status.st_ino);
  return true;
}

bool sameNameInFolder(const std::string& a, const std::string& b) {
  return foldedName(a) == foldedName(b);
}
