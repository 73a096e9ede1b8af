// The file calls of safe output on Windows, on wide (UTF-16) names.
#include <windows.h>

#include <string>
#include <vector>

#include "export/native_file.h"
#include "render/utf16.h"

namespace {

// What cmd and PowerShell report for a program ended by Ctrl-C.
constexpr UINT kInterruptedExitCode = 0xC000013A;  // STATUS_CONTROL_C_EXIT

HANDLE handleOf(NativeFile file) {
  return reinterpret_cast<HANDLE>(file);
}

// A temporary file not yet moved into place, and its handle while it is
// open (INVALID_HANDLE_VALUE once closed).
struct Unfinished {
  std::wstring name;
  HANDLE handle;
  bool deletesItself;  // Windows deletes it with its last handle
};

// The unfinished files and the lock that keeps the console handler (which
// runs on a thread of its own) out while files are created, registered,
// closed and moved into place. A handle is closed and marked closed under
// the lock, so the handler never closes a handle value that the main thread
// has already closed and that may since name something else.
CRITICAL_SECTION gLock;
std::vector<Unfinished>* gPending = nullptr;
bool gReady = false;

void ensureReady() {
  if (gReady)
    return;
  InitializeCriticalSection(&gLock);
  static std::vector<Unfinished> pending;
  gPending = &pending;
  gReady = true;
}

void forget(const std::wstring& path) {
  for (auto it = gPending->begin(); it != gPending->end(); ++it) {
    if (it->name == path) {
      gPending->erase(it);
      return;
    }
  }
}

// Whether Windows deletes the file when its last handle is closed, which
// also happens when the process dies in any way.
bool setDeleteOnClose(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition;
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

// Ctrl-C, Ctrl-Break, a closed console, logoff or shutdown: the unfinished
// files go, then the program ends. A file is removed only when its last
// handle is closed, so each open one is closed first (which alone removes
// it while its delete disposition is set) and then deleted by name: the
// files are gone before the program ends, not when Windows tears the
// process down. The lock is never released, so the main thread cannot
// start a move after the files are gone. A write of the main thread on a
// handle closed here fails; should the handle value have been taken again
// meanwhile, it can only name DeleteFileW's own handle, which has no write
// access. The main thread then waits for the lock until the process ends.
BOOL WINAPI onConsoleEvent(DWORD) {
  EnterCriticalSection(&gLock);
  for (Unfinished& file : *gPending) {
    if (file.handle != INVALID_HANDLE_VALUE) {
      CloseHandle(file.handle);
      file.handle = INVALID_HANDLE_VALUE;
    }
    DeleteFileW(file.name.c_str());
  }
  ExitProcess(kInterruptedExitCode);
  return TRUE;
}

// The file's own handle for looking at it, links followed; also for
// folders and devices.
HANDLE openToLookAt(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The name without the trailing dots and blanks that Windows drops.
std::wstring withoutTrailingDots(std::wstring name) {
  while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
    name.pop_back();
  return name;
}

}  // namespace

PathKind pathKind(const std::string& path) {
  const HANDLE file = openToLookAt(utf8ToWide(path));
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return PathKind::kMissing;
    return PathKind::kUnknown;
  }
  PathKind kind = PathKind::kOther;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    kind = PathKind::kRegularFile;
  }
  CloseHandle(file);
  return kind;
}

bool isWritable(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

NativeFile createTemporaryFile(const std::string& path, const std::string&) {
  // The new file takes the folder's permissions, as the file it replaces
  // did; read-only files are never replaced (isWritable).
  ensureReady();
  const std::wstring name = utf8ToWide(path);
  // Until keepFile, Windows deletes the file with its last handle, so that
  // a process ended any way at all (the task manager, a crash) leaves
  // nothing behind. DELETE access is what the move needs anyway. Where the
  // file system cannot do that, the file is removed as before: by the
  // console handler or on failure.
  EnterCriticalSection(&gLock);
  const HANDLE file =
      CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE)
    gPending->push_back({name, file, setDeleteOnClose(file, true)});
  LeaveCriticalSection(&gLock);
  return file == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<NativeFile>(file);
}

NativeFile openForWriting(const std::string& path) {
  const HANDLE file =
      CreateFileW(utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<NativeFile>(file);
}

bool writeAll(NativeFile file, const char* data, size_t size) {
  // Text files: each line feed is stored as carriage return and line feed.
  std::string text;
  text.reserve(size + size / 16);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      text += '\r';
    text += data[i];
  }
  const char* next = text.data();
  size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(handleOf(file), next, chunk, &written, nullptr) || written == 0)
      return false;
    next += written;
    left -= written;
  }
  return true;
}

bool syncFile(NativeFile file) {
  return FlushFileBuffers(handleOf(file)) != 0;
}

bool keepFile(NativeFile file) {
  ensureReady();
  EnterCriticalSection(&gLock);
  bool kept = true;
  for (Unfinished& pending : *gPending) {
    if (pending.handle != handleOf(file) || !pending.deletesItself)
      continue;
    // Checked afterwards too: a file system that took the request but
    // still deletes the file would otherwise lose the finished export.
    FILE_STANDARD_INFO standard;
    kept = setDeleteOnClose(pending.handle, false) &&
           GetFileInformationByHandleEx(pending.handle, FileStandardInfo, &standard,
                                        sizeof standard) &&
           !standard.DeletePending;
    pending.deletesItself = !kept;
  }
  LeaveCriticalSection(&gLock);
  return kept;
}

bool closeFile(NativeFile file) {
  ensureReady();
  EnterCriticalSection(&gLock);
  for (Unfinished& pending : *gPending) {
    if (pending.handle == handleOf(file))
      pending.handle = INVALID_HANDLE_VALUE;
  }
  const bool closed = CloseHandle(handleOf(file)) != 0;
  LeaveCriticalSection(&gLock);
  return closed;
}

void holdInterrupts() {
  ensureReady();
  EnterCriticalSection(&gLock);
}

void releaseInterrupts() {
  LeaveCriticalSection(&gLock);
}

bool moveOver(const std::string& from, const std::string& to) {
  ensureReady();
  const std::wstring source = utf8ToWide(from);
  EnterCriticalSection(&gLock);
  const bool moved = MoveFileExW(source.c_str(), utf8ToWide(to).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (moved)
    forget(source);
  LeaveCriticalSection(&gLock);
  return moved;
}

void removeTemporaryFile(const std::string& path) {
  ensureReady();
  const std::wstring name = utf8ToWide(path);
  EnterCriticalSection(&gLock);
  DeleteFileW(name.c_str());
  forget(name);
  LeaveCriticalSection(&gLock);
}

void installInterruptCleanup() {
  ensureReady();
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool fileIdentity(const std::string& path, FileIdentity* identity) {
  const HANDLE file = openToLookAt(utf8ToWide(path));
  if (file == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known)
    return false;
  identity->volume = information.dwVolumeSerialNumber;
  identity->index =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

bool sameNameInFolder(const std::string& a, const std::string& b) {
  const std::wstring first = withoutTrailingDots(utf8ToWide(a));
  const std::wstring second = withoutTrailingDots(utf8ToWide(b));
  return CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}
