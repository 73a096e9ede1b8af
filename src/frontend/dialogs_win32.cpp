// The questions of the locate step as the standard Windows dialogs: the
// folder dialog, the error message box after a wrong folder, and the save
// dialog for the CSV file, all through the wide (UTF-16) interfaces so that
// every name the user picks or types arrives whole.
// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <iostream>
#include <string>
#include <vector>

#include "export/output_plan.h"
#include "frontend/command_line.h"
#include "frontend/locate.h"
#include "frontend/platform.h"
#include "render/utf16.h"

namespace {

// The folder dialog's name buffer has the size its interface requires; the
// chosen path and the save dialog's names may be as long as Windows allows
// (with long paths enabled), the terminating zero included.
constexpr DWORD kShortPathSize = MAX_PATH;
constexpr DWORD kLongPathSize = 32768;

// Only file-system folders can be confirmed; the tree lists files too.
constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_BROWSEINCLUDEFILES;
static_assert(kBrowseFlags == 0x4001, "the folder dialog's flags");

// Notes that the folder dialog came up. Without a desktop it cannot, and
// SHBrowseForFolderW then returns as if cancelled.
int CALLBACK noteShown(HWND /*dialog*/, UINT message, LPARAM /*parameter*/, LPARAM shown) {
  if (message == BFFM_INITIALIZED)
    *reinterpret_cast<bool*>(shown) = true;
  return 0;
}

// Shows the error message box; when it cannot be shown, says the same on
// standard error.
void showError(HWND owner, const std::string& text) {
  const int answer =
      MessageBoxW(owner, utf8ToWide(text).c_str(), utf8ToWide(kBackupFilesMissingCaption).c_str(),
                  MB_OK | MB_ICONERROR);
  if (answer != IDOK)
    std::cerr << kBackupFilesMissingCaption << ": " << text << std::endl;
}

// Shows the folder dialog. True with the chosen folder's path; false when it
// was cancelled, could not be shown (`shown` false), or the chosen item is
// not in the file system.
bool chooseFolder(HWND owner, std::string& path, bool& shown) {
  shown = false;
  // Without a desktop that someone sees, a dialog would wait forever.
  if (!desktopIsVisible())
    return false;
  // The folder dialog requires COM in a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring title = utf8ToWide(kBrowseFolderTitle);
  std::vector<wchar_t> displayName(kShortPathSize);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = displayName.data();
  info.lpszTitle = title.c_str();
  info.ulFlags = kBrowseFlags;
  info.lpfn = noteShown;
  info.lParam = reinterpret_cast<LPARAM>(&shown);
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  bool chosen = false;
  if (item != nullptr) {
    std::vector<wchar_t> folder(kLongPathSize);
    chosen = SHGetPathFromIDListEx(item, folder.data(), kLongPathSize, GPFIDL_DEFAULT) != FALSE;
    if (chosen)
      path = wideToUtf8(folder.data());
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com))
    CoUninitialize();
  return chosen;
}

// The filters as the save dialog reads them: each description and pattern
// ended by a zero, and one more zero after the last pattern.
std::wstring filterList(const std::vector<FileFilter>& filters) {
  std::wstring list;
  for (const FileFilter& filter : filters) {
    list += utf8ToWide(filter.description);
    list += L'\0';
    list += utf8ToWide(filter.pattern);
    list += L'\0';
  }
  list += L'\0';
  return list;
}

// The current directory, empty when it cannot be had.
std::wstring currentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0)
    return std::wstring();
  std::vector<wchar_t> buffer(size);
  const DWORD length = GetCurrentDirectoryW(size, buffer.data());
  if (length == 0 || length >= size)
    return std::wstring();
  return std::wstring(buffer.data(), length);
}

// Shows the save dialog once. The chosen file's full path, or empty when it
// was cancelled.
std::string showSaveDialog(HWND owner, const std::vector<FileFilter>& filters, int filterIndex,
                           const std::wstring& startFolder, int* chosenFilter) {
  const std::wstring filterText = filterList(filters);
  std::vector<wchar_t> file(kLongPathSize);
  std::vector<wchar_t> fileTitle(kLongPathSize);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(OPENFILENAMEW);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters.empty() ? nullptr : filterText.c_str();
  dialog.nFilterIndex = filterIndex > 0 ? static_cast<DWORD>(filterIndex) : 0;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kLongPathSize;
  dialog.lpstrFileTitle = fileTitle.data();
  dialog.nMaxFileTitle = kLongPathSize;
  dialog.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
  dialog.Flags = OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameW(&dialog) == 0)
    return std::string();
  *chosenFilter = static_cast<int>(dialog.nFilterIndex);
  return wideToUtf8(file.data());
}

}  // namespace

bool browseForBackupFolder(WindowHandle owner, std::string& databaseFolder) {
  HWND window = static_cast<HWND>(owner);
  std::string path;
  bool shown = false;
  if (!chooseFolder(window, path, shown)) {
    if (!shown) {
      std::cerr << kBackupFilesMissingCaption << ": " << kBackupFilesMissingText << "\n"
                << missingBackupsLine(databaseFolder) << std::endl;
    }
    return false;
  }
  std::string folder = path;
  ensureTrailingSeparator(folder);
  UnopenedBackup unopened;
  if (backupFilesPresent(folder, &unopened)) {
    databaseFolder = folder;
    return true;
  }
  showError(window, unopened.path.empty() ? std::string(kBackupFilesMissingText)
                                          : unopenedBackupMessage(unopened));
  return false;
}

std::string askOutputFileName(WindowHandle owner, const std::vector<OutputKind>& offered,
                              OutputKind* chosen) {
  HWND window = static_cast<HWND>(owner);
  if (offered.empty())
    return std::string();
  const std::vector<FileFilter> filters = offeredFilters(offered);
  const std::wstring startFolder = currentDirectory();
  for (;;) {
    int selected = 1;
    const std::string path = showSaveDialog(window, filters, 1, startFolder, &selected);
    // Browsing in the dialog moves the current directory; relative names from
    // the command line (the QIF file) must still mean the folder they were
    // given in.
    if (!startFolder.empty())
      SetCurrentDirectoryW(startFolder.c_str());
    if (path.empty())
      return path;
    const bool inRange = selected >= 1 && static_cast<size_t>(selected) <= offered.size();
    const SavedFile saved =
        savedFile(path, offered, offered[inRange ? static_cast<size_t>(selected) - 1 : 0]);
    if (!saved.refusal.empty()) {
      MessageBoxW(window, utf8ToWide(saved.refusal + ".").c_str(), L"Save As",
                  MB_OK | MB_ICONWARNING);
      continue;
    }
    *chosen = saved.kind;
    // The export completes the name. The dialog asked about the name as
    // typed; when completing changes it, the file at risk is another one.
    if (saved.name == path)
      return path;
    const DWORD attributes = GetFileAttributesW(utf8ToWide(saved.name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return path;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      MessageBoxW(window, utf8ToWide(saved.name + " is a folder.").c_str(), L"Save As",
                  MB_OK | MB_ICONWARNING);
      continue;
    }
    const std::string question = saved.name + " already exists.\nDo you want to replace it?";
    if (MessageBoxW(window, utf8ToWide(question).c_str(), L"Confirm Save As",
                    MB_YESNO | MB_ICONWARNING) == IDYES) {
      return path;
    }
  }
}
