// The platform on POSIX: arguments and streams as they come, and the reason
// for a file that cannot be opened from errno.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "frontend/platform.h"

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void beginConsoleText() {}

void endConsoleText() {}

bool consoleClosesWithProgram() {
  return false;
}

void waitForEnter(const std::string& /*prompt*/) {}

bool desktopIsVisible() {
  return true;
}

bool isTerminalName(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
    return false;
  const int file = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0)
    return false;
  const bool terminal = isatty(file) == 1;
  close(file);
  return terminal;
}

OpenResult tryOpenForReading(const std::string& path, std::string& reason) {
  // A pipe or socket is not opened, since a pipe would wait for a writer: it
  // counts as there, and the database reader then refuses it by name.
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
    return OpenResult::kOpened;
  // O_NONBLOCK as well, for a pipe put in place after the look.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file >= 0) {
    close(file);
    return OpenResult::kOpened;
  }
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR)
    return OpenResult::kMissing;
  reason = std::strerror(error);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return OpenResult::kRefused;
}
