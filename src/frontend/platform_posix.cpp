// The platform on POSIX: arguments and streams as they come, and the reason
// for a file that cannot be opened from errno.
#include <fcntl.h>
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

OpenResult tryOpenForReading(const std::string& path, std::string& reason) {
  // Without O_NONBLOCK, a FIFO would keep the open waiting for a writer.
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
