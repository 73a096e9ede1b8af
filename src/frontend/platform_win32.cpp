// The platform on Windows: the UTF-16 command line, console output through
// the console's wide interface, the wait before a console of the program's
// own closes, and the reason for a file that cannot be opened from the
// system's error code.
// clang-format off
#include <windows.h>
// clang-format on

#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>

#include "export/native_file.h"
#include "frontend/command_line.h"
#include "frontend/platform.h"
#include "render/text_encoding.h"
#include "render/utf16.h"

namespace {

// A stream buffer over a console: collects what is written and, at each line
// end and flush, shows it with WriteConsoleW. UTF-8 is decoded; any other byte
// is taken as its Windows-1252 character; a line feed becomes carriage return
// and line feed, as a text-mode stream writes it.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' && !show(false))
      return traits_type::eof();
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<size_t>(count));
    if (pending_.find('\n') != std::string::npos && !show(false))
      return 0;
    return count;
  }

  int sync() override { return show(true) ? 0 : -1; }

 private:
  // Shows what is pending. Unless `everything`, a UTF-8 character cut at the
  // end waits for its remaining bytes.
  bool show(bool everything) {
    std::string text;
    size_t at = 0;
    while (at < pending_.size()) {
      uint32_t codePoint = 0;
      size_t length = 0;
      if (decodeUtf8(pending_, at, codePoint, length)) {
        if (codePoint == '\n')
          text += '\r';
        text.append(pending_, at, length);
        at += length;
      } else if (!everything && pending_.size() - at < 4 && isCutCharacter(at)) {
        break;
      } else {
        text += windows1252ToUtf8(pending_.substr(at, 1));
        ++at;
      }
    }
    pending_.erase(0, at);
    const std::wstring wide = utf8ToWide(text);
    const wchar_t* data = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
      if (chunk < left && data[chunk - 1] >= 0xD800 && data[chunk - 1] <= 0xDBFF)
        --chunk;  // a surrogate pair stays together
      if (!WriteConsoleW(console_, data, chunk, &written, nullptr) || written == 0)
        return false;
      data += written;
      left -= written;
    }
    return true;
  }

  // True when the bytes from `at` to the end begin a UTF-8 character that
  // more bytes could complete.
  bool isCutCharacter(size_t at) const {
    const uint8_t lead = static_cast<uint8_t>(pending_[at]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || pending_.size() - at >= length)
      return false;
    for (size_t k = at + 1; k < pending_.size(); ++k) {
      if ((static_cast<uint8_t>(pending_[k]) & 0xC0) != 0x80)
        return false;
    }
    return true;
  }

  HANDLE console_;
  std::string pending_;
};

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The console buffers and the stream buffers they replace while in use. The
// one instance is made on first use, after the standard streams, so it is
// gone before them and hands them their own buffers back on its way out,
// also when the program ends through exit.
struct ConsoleStreams {
  ConsoleBuffer output{GetStdHandle(STD_OUTPUT_HANDLE)};
  ConsoleBuffer error{GetStdHandle(STD_ERROR_HANDLE)};
  std::streambuf* replacedOutput = nullptr;
  std::streambuf* replacedError = nullptr;

  ~ConsoleStreams() { restore(); }

  void restore() {
    std::cout.flush();
    std::cerr.flush();
    if (replacedOutput != nullptr)
      std::cout.rdbuf(replacedOutput);
    if (replacedError != nullptr)
      std::cerr.rdbuf(replacedError);
    replacedOutput = nullptr;
    replacedError = nullptr;
  }
};

ConsoleStreams& consoleStreams() {
  static ConsoleStreams streams;
  return streams;
}

// The reason for an error code, as a phrase that follows a file name.
std::string reasonText(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "access is denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program";
    default:
      break;
  }
  return systemErrorText(error);
}

}  // namespace

std::vector<std::string> programArguments(int /*argc*/, char** /*argv*/) {
  return splitWindowsCommandLine(wideToUtf8(GetCommandLineW()));
}

void beginConsoleText() {
  ConsoleStreams& streams = consoleStreams();
  if (isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && streams.replacedOutput == nullptr) {
    std::cout.flush();
    streams.replacedOutput = std::cout.rdbuf(&streams.output);
  }
  if (isConsole(GetStdHandle(STD_ERROR_HANDLE)) && streams.replacedError == nullptr) {
    std::cerr.flush();
    streams.replacedError = std::cerr.rdbuf(&streams.error);
  }
}

void endConsoleText() {
  consoleStreams().restore();
}

bool consoleClosesWithProgram() {
  if (!isConsole(GetStdHandle(STD_INPUT_HANDLE)) || !isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ||
      !isConsole(GetStdHandle(STD_ERROR_HANDLE))) {
    return false;
  }
  // The processes attached to the console, this one included: 1 when
  // Windows made the console for this program, 2 or more when it shares
  // that of cmd, PowerShell or another console program.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1 && desktopIsVisible();
}

void waitForEnter(const std::string& prompt) {
  // Keys pressed during the run are dropped before the prompt shows, so that
  // only an Enter pressed after it counts.
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  SetConsoleMode(input, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  std::cout.flush();
  std::cerr << prompt;
  std::cerr.flush();
  // Line input: a read returns once Enter is pressed, or with part of a
  // line longer than the buffer.
  wchar_t typed[256];
  DWORD count = 0;
  while (ReadConsoleW(input, typed, 256, &count, nullptr) && count > 0) {
    for (DWORD i = 0; i < count; ++i) {
      if (typed[i] == L'\r' || typed[i] == L'\n')
        return;
    }
  }
}

bool isTerminalName(const std::string& path) {
  const HANDLE file =
      CreateFileW(utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD mode = 0;
  const bool console = GetFileType(file) == FILE_TYPE_CHAR && GetConsoleMode(file, &mode) != 0;
  CloseHandle(file);
  return console;
}

bool desktopIsVisible() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                 &needed)) {
    return true;  // unknown: assume someone sees it
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

OpenResult tryOpenForReading(const std::string& path, std::string& reason) {
  const std::wstring name = utf8ToWide(path);
  // Shared as the C runtime shares a file opened for reading, so that the
  // answer is the one the database reader will meet.
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return OpenResult::kOpened;
  }
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return OpenResult::kMissing;
    default:
      break;
  }
  // A folder of that name is not opened as a file; the reader says that it
  // is not a backup.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return OpenResult::kOpened;
  reason = reasonText(error);
  return OpenResult::kRefused;
}
