// The file calls of safe output on POSIX systems (Linux, macOS).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "export/native_file.h"

namespace {

// The signals whose default action ends the program: each first removes the
// unfinished files.
constexpr std::array<int, 9> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                               SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU};

// The unfinished files, as absolute names in fixed buffers: the signal
// handler may only read memory that is never reallocated. The export has at
// most two at a time.
struct PendingFile {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
PendingFile gPending[2];

void onEndingSignal(int signalNumber) {
  for (PendingFile& pending : gPending) {
    if (pending.used)
      unlink(pending.path);
  }
  // Ended by the signal itself, so that the shell sees an interrupted program.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : kEndingSignals)
    sigaddset(&signals, signalNumber);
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

int descriptor(NativeFile file) {
  return static_cast<int>(file);
}

}  // namespace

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

bool isWritable(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

NativeFile createTemporaryFile(const std::string& path, const std::string& replaced) {
  const std::string absolute = absolutePath(path);
  if (absolute.empty())
    return kNoFile;
  const SignalsHeld held;
  PendingFile* slot = nullptr;
  for (PendingFile& pending : gPending) {
    if (!pending.used) {
      slot = &pending;
      break;
    }
  }
  if (slot == nullptr)
    return kNoFile;
  // 0666 less the umask, as any new file gets it.
  const int file = open(absolute.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (file < 0)
    return kNoFile;
  std::memcpy(slot->path, absolute.c_str(), absolute.size() + 1);
  slot->used = 1;
  struct stat original;
  if (!replaced.empty() && stat(replaced.c_str(), &original) == 0) {
    // The owner first: changing it may clear the set-ID bits. Only root may
    // hand a file to another user, and an owner only to its own groups.
    if (fchown(file, original.st_uid, original.st_gid) != 0 &&
        fchown(file, static_cast<uid_t>(-1), original.st_gid) != 0) {
      // The new file stays this process's, as a file it creates always is.
    }
    fchmod(file, original.st_mode & 07777);
  }
  return file;
}

NativeFile openForWriting(const std::string& path) {
  const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  return file < 0 ? kNoFile : file;
}

bool writeAll(NativeFile file, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor(file), data, size);
    if (written < 0 && errno == EINTR)
      continue;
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

bool keepFile(NativeFile) {
  return true;
}

bool closeFile(NativeFile file) {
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
  return true;
}

void removeTemporaryFile(const std::string& path) {
  const SignalsHeld held;
  unlink(path.c_str());
  forget(path);
}

void installInterruptCleanup() {
  for (int signalNumber : kEndingSignals) {
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_mask = endingSignals();
    struct sigaction previous {};
    // A signal the program was started with ignored stays ignored (nohup).
    if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    sigaction(signalNumber, &action, nullptr);
  }
  // Past a file-size limit, writes fail and are reported like any other.
  signal(SIGXFSZ, SIG_IGN);
}

bool fileIdentity(const std::string& path, FileIdentity* identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return false;
  identity->volume = static_cast<uint64_t>(status.st_dev);
  identity->index = static_cast<uint64_t>(status.st_ino);
  return true;
}

bool sameNameInFolder(const std::string& a, const std::string& b) {
  return a == b;
}
