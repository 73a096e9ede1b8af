// The file calls of safe output on Windows, on wide (UTF-16) names.
#include <windows.h>

#include <sddl.h>
#include <winioctl.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <cstring>
#include <string>
#include <vector>

#include "export/native_file.h"
#include "render/utf16.h"

namespace {

// The error this program sets for a folder where a file should be written:
// an application's own code (bit 29), so that no system error is mistaken
// for it.
constexpr DWORD kIsAFolder = 0x20000001;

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
// The private folders, removed once the files in them are.
std::vector<std::wstring>* gPendingFolders = nullptr;
bool gReady = false;

void ensureReady() {
  if (gReady)
    return;
  InitializeCriticalSection(&gLock);
  static std::vector<Unfinished> pending;
  static std::vector<std::wstring> folders;
  gPending = &pending;
  gPendingFolders = &folders;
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
  for (const std::wstring& folder : *gPendingFolders)
    RemoveDirectoryW(folder.c_str());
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

// The text a symbolic link holds, from its reparse data: the print name
// (or else the substitute name without its "\??\" prefix). Every field
// is checked against the bytes the system returned.
bool symbolicLinkTarget(const std::vector<unsigned char>& data, size_t size, std::wstring* target) {
  // Tag, data length, reserved; four name fields; flags; the names.
  constexpr size_t kNames = 20;
  if (size < kNames)
    return false;
  uint32_t tag = 0;
  std::memcpy(&tag, data.data(), 4);
  if (tag != IO_REPARSE_TAG_SYMLINK)
    return false;
  uint16_t field[4];
  std::memcpy(field, data.data() + 8, sizeof field);
  auto name = [&](uint16_t offset, uint16_t length, std::wstring* out) {
    if (length % 2 != 0 || kNames + offset + length > size)
      return false;
    out->resize(length / 2);
    std::memcpy(&(*out)[0], data.data() + kNames + offset, length);
    return true;
  };
  std::wstring substitute;
  std::wstring print;
  if (!name(field[0], field[1], &substitute) || !name(field[2], field[3], &print))
    return false;
  if (!print.empty()) {
    *target = print;
  } else if (substitute.compare(0, 8, L"\\??\\UNC\\") == 0) {
    *target = L"\\\\" + substitute.substr(8);
  } else if (substitute.compare(0, 4, L"\\??\\") == 0) {
    *target = substitute.substr(4);
  } else {
    *target = substitute;
  }
  return !target->empty();
}

// A name without the "\\?\" prefix that GetFinalPathNameByHandleW puts
// before it: "\\?\C:\x" is "C:\x" and "\\?\UNC\server\share" is
// "\\server\share", as every other name of the program is spelled.
std::wstring withoutLongPrefix(const std::wstring& name) {
  if (name.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    return L"\\\\" + name.substr(8);
  if (name.compare(0, 4, L"\\\\?\\") == 0)
    return name.substr(4);
  return name;
}

// The full name of the file that the name opens, every link and junction
// on the way followed; empty when there is none (a missing file, a device).
std::wstring finalName(const std::wstring& path) {
  const HANDLE file = openToLookAt(path);
  if (file == INVALID_HANDLE_VALUE)
    return std::wstring();
  std::wstring name;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const DWORD length = GetFinalPathNameByHandleW(
          file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
      if (length > 0 && length < buffer.size()) {
        name = withoutLongPrefix(std::wstring(buffer.data(), length));
        break;
      }
      if (length == 0)
        break;
      buffer.resize(length + 1);
    }
  }
  CloseHandle(file);
  return name;
}

// The name as a full name, for comparing it with the final one.
std::wstring fullName(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (length == 0 || length >= buffer.size())
    return std::wstring();
  return withoutLongPrefix(std::wstring(buffer.data(), length));
}

}  // namespace

LinkRead readLink(const std::string& path, std::string* target) {
  const std::wstring name = utf8ToWide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // The link itself, not what it leads to: also a link whose file is gone.
    const HANDLE link = CreateFileW(
        name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (link == INVALID_HANDLE_VALUE)
      return LinkRead::kUnknown;
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    const bool read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &size, nullptr) != 0;
    CloseHandle(link);
    std::wstring text;
    if (read && symbolicLinkTarget(data, size, &text)) {
      *target = wideToUtf8(text.c_str());
      return LinkRead::kLink;
    }
    // Another kind of reparse point (a junction, a cloud file) is a place
    // of its own; what it leads to is asked below.
  }
  // A link the system follows without showing it: the file opened is
  // elsewhere than the name says.
  const std::wstring final = finalName(name);
  if (final.empty())
    return LinkRead::kNotLink;
  const std::wstring full = fullName(name);
  if (!full.empty() &&
      CompareStringOrdinal(final.data(), static_cast<int>(final.size()), full.data(),
                           static_cast<int>(full.size()), TRUE) == CSTR_EQUAL) {
    return LinkRead::kNotLink;
  }
  *target = wideToUtf8(final.c_str());
  return LinkRead::kLink;
}

std::string lastFileError() {
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "The file is in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "No such file or directory";
    case ERROR_FILE_TOO_LARGE:
      return "File too large";
    case kIsAFolder:
      return "Is a directory";
    default:
      break;
  }
  return systemErrorText(error);
}

std::string systemErrorText(uint32_t error) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string reason = length > 0 ? wideToUtf8(message) : std::string();
  if (message != nullptr)
    LocalFree(message);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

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
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

namespace {

// The security descriptor of the private folder and file: full access for
// this user alone, not inherited from the folder above (the system's
// temporary folder may be shared), and passed on to everything made inside.
// Released with LocalFree; null when it cannot be made.
PSECURITY_DESCRIPTOR ownerOnlySecurity() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return nullptr;
  std::vector<unsigned char> user(256);
  DWORD size = 0;
  bool known = GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()),
                                   &size) != 0;
  if (!known && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    user.resize(size);
    known = GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()),
                                &size) != 0;
  }
  CloseHandle(token);
  wchar_t* sid = nullptr;
  if (!known || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid))
    return nullptr;
  const std::wstring text = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

// Creates the file, which must be new, and remembers it as unfinished.
// When `deletesItself`, Windows deletes it with its last handle, so that a
// process ended any way at all (the task manager, a crash) leaves nothing
// behind; DELETE access is what the move needs anyway. Where the file
// system cannot do that, the file is removed as before: by the console
// handler or on failure.
// A private file gets `security` (ownerOnlySecurity), which it keeps; any
// other takes its folder's permissions.
NativeFile createUnfinished(const std::string& path, bool deletesItself,
                            PSECURITY_DESCRIPTOR security = nullptr) {
  ensureReady();
  const std::wstring name = utf8ToWide(path);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
  EnterCriticalSection(&gLock);
  const HANDLE file = CreateFileW(
      name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
      security != nullptr ? &attributes : nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE)
    gPending->push_back({name, file, deletesItself && setDeleteOnClose(file, true)});
  LeaveCriticalSection(&gLock);
  return file == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<NativeFile>(file);
}

}  // namespace

NativeFile createTemporaryFile(const std::string& path, const std::string&) {
  // The new file takes the folder's permissions, as the file it replaces
  // did; read-only files are never replaced (isWritable).
  return createUnfinished(path, true);
}

NativeFile createPrivateFile(const std::string& path) {
  // It stays when closed: the same file is then opened again by name, and
  // never created anew by a call that would take a file someone else put
  // there meanwhile; in a private folder nobody else can remove it or put
  // another there.
  PSECURITY_DESCRIPTOR security = ownerOnlySecurity();
  if (security == nullptr)
    return kNoFile;
  const NativeFile file = createUnfinished(path, false, security);
  const DWORD error = GetLastError();
  LocalFree(security);
  SetLastError(error);
  return file;
}

bool createPrivateFolder(const std::string& path) {
  ensureReady();
  const std::wstring name = utf8ToWide(path);
  PSECURITY_DESCRIPTOR security = ownerOnlySecurity();
  if (security == nullptr)
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
  EnterCriticalSection(&gLock);
  const bool made = CreateDirectoryW(name.c_str(), &attributes) != 0;
  const DWORD error = GetLastError();
  if (made)
    gPendingFolders->push_back(name);
  LeaveCriticalSection(&gLock);
  LocalFree(security);
  SetLastError(error);
  return made;
}

void removePrivateFolder(const std::string& path) {
  ensureReady();
  const std::wstring name = utf8ToWide(path);
  EnterCriticalSection(&gLock);
  RemoveDirectoryW(name.c_str());
  for (auto it = gPendingFolders->begin(); it != gPendingFolders->end(); ++it) {
    if (*it == name) {
      gPendingFolders->erase(it);
      break;
    }
  }
  LeaveCriticalSection(&gLock);
}

std::string roomShortage(const std::string& folder, uint64_t, uint64_t total) {
  // Windows has no file-size limit of its own; the room is what the
  // volume has left for this user.
  ULARGE_INTEGER available;
  if (GetDiskFreeSpaceExW(utf8ToWide(folder).c_str(), &available, nullptr, nullptr) &&
      available.QuadPart < total) {
    SetLastError(ERROR_DISK_FULL);
    return lastFileError();
  }
  return std::string();
}

bool narrowFolderName(const std::string& folder, std::string* narrow) {
  auto isAscii = [](const std::string& name) {
    for (const char c : name) {
      if (static_cast<unsigned char>(c) >= 0x80)
        return false;
    }
    return true;
  };
  if (isAscii(folder)) {
    *narrow = folder;
    return true;
  }
  const std::wstring name = utf8ToWide(folder);
  const DWORD size = GetShortPathNameW(name.c_str(), nullptr, 0);
  if (size == 0)
    return false;
  std::wstring shortName(size, L'\0');
  const DWORD length = GetShortPathNameW(name.c_str(), &shortName[0], size);
  if (length == 0 || length >= size)
    return false;
  shortName.resize(length);
  const std::string converted = wideToUtf8(shortName.c_str());
  if (!isAscii(converted))
    return false;
  *narrow = converted;
  return true;
}

NativeFile openForWriting(const std::string& path) {
  const std::wstring name = utf8ToWide(path);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE)
    return reinterpret_cast<NativeFile>(file);
  // A folder is refused as access denied; it is said as what it is.
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(name.c_str());
  const bool folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  SetLastError(folder ? kIsAFolder : error);
  return kNoFile;
}

bool writeAll(NativeFile file, const char* data, size_t size, bool textFile) {
  // Text files: each line feed is stored as carriage return and line feed.
  std::string text;
  if (textFile) {
    text.reserve(size + size / 16);
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '\n')
        text += '\r';
      text += data[i];
    }
  }
  const char* next = textFile ? text.data() : data;
  size_t left = textFile ? text.size() : size;
  while (left > 0) {
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(handleOf(file), next, chunk, &written, nullptr))
      return false;
    if (written == 0) {
      SetLastError(ERROR_HANDLE_DISK_FULL);
      return false;
    }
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

int quietStandardError() {
  fflush(stderr);
  const int saved = _dup(2);
  const int nowhere = _open("NUL", _O_WRONLY);
  if (saved < 0 || nowhere < 0 || _dup2(nowhere, 2) != 0) {
    if (saved >= 0)
      _close(saved);
    if (nowhere >= 0)
      _close(nowhere);
    return -1;
  }
  _close(nowhere);
  return saved;
}

void restoreStandardError(int saved) {
  if (saved < 0)
    return;
  fflush(stderr);
  _dup2(saved, 2);
  _close(saved);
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

bool standardOutputIdentity(FileIdentity* identity) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE || GetFileType(output) != FILE_TYPE_DISK)
    return false;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(output, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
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
