// The floor of the benchmark: the least work an export could do. It reads
// both backup databases whole, as the export must, and writes output bytes
// that are already there (mapped from a reference export, not computed) the
// way the export has to write them: each output file into a new temporary
// file beside its destination in 64 KiB writes, then fsync, close and a
// rename over the destination; CSV lines on standard output one write per
// line, so that a reader gets each line as soon as it is complete.
//
//   floor_writer FOLDER [-o CSV_BYTES CSV_FILE] [-q QIF_BYTES QIF_FILE]
//                [-s CSV_BYTES]
// where FOLDER holds QMXListDB.pdb and QMXTransDB.pdb, and -s writes the CSV
// bytes to standard output.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kWriteSize = 64 * 1024;

// A whole file in memory, read with as few calls as its size allows.
bool readWhole(const std::string& path, std::vector<char>* bytes) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0)
    return false;
  bytes->resize(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
    if (got <= 0)
      break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  return done == bytes->size();
}

// The bytes of a reference output, mapped rather than copied: the floor
// should not pay for producing them.
struct Mapped {
  const char* data = nullptr;
  size_t size = 0;
};

bool mapWhole(const char* path, Mapped* mapped) {
  const int fd = open(path, O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0)
    return false;
  mapped->size = static_cast<size_t>(status.st_size);
  void* address = mapped->size == 0
                      ? nullptr
                      : mmap(nullptr, mapped->size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  if (address == MAP_FAILED)
    return false;
  mapped->data = static_cast<const char*>(address);
  return true;
}

bool writeAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written <= 0)
      return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool writeLines(int fd, const Mapped& bytes) {
  size_t start = 0;
  while (start < bytes.size) {
    const void* newline = std::memchr(bytes.data + start, '\n', bytes.size - start);
    const size_t end = newline
                           ? static_cast<size_t>(static_cast<const char*>(newline) - bytes.data) + 1
                           : bytes.size;
    if (!writeAll(fd, bytes.data + start, end - start))
      return false;
    start = end;
  }
  return true;
}

// Through a temporary file beside the destination, as the export writes.
bool writeFile(const std::string& path, const Mapped& bytes) {
  const size_t slash = path.rfind('/');
  const std::string temporary =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
      ".floor-writer.tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  bool written = true;
  for (size_t start = 0; written && start < bytes.size; start += kWriteSize)
    written = writeAll(fd, bytes.data + start, std::min(kWriteSize, bytes.size - start));
  written = fsync(fd) == 0 && written;
  written = close(fd) == 0 && written;
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
    return true;
  unlink(temporary.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: floor_writer FOLDER [-o CSV_BYTES CSV_FILE] "
                 "[-q QIF_BYTES QIF_FILE] [-s CSV_BYTES]\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::vector<char> listBytes, transactionBytes;
  if (!readWhole(folder + "QMXListDB.pdb", &listBytes) ||
      !readWhole(folder + "QMXTransDB.pdb", &transactionBytes)) {
    std::fprintf(stderr, "floor_writer: cannot read the backup in %s\n", argv[1]);
    return 1;
  }
  Mapped csv, qif, console;
  const char* csvPath = nullptr;
  const char* qifPath = nullptr;
  bool toConsole = false;
  for (int i = 2; i < argc; ++i) {
    bool mapped = false;
    if (std::strcmp(argv[i], "-o") == 0 && i + 2 < argc) {
      mapped = mapWhole(argv[i + 1], &csv);
      csvPath = argv[i + 2];
      i += 2;
    } else if (std::strcmp(argv[i], "-q") == 0 && i + 2 < argc) {
      mapped = mapWhole(argv[i + 1], &qif);
      qifPath = argv[i + 2];
      i += 2;
    } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
      mapped = mapWhole(argv[++i], &console);
      toConsole = true;
    }
    if (!mapped) {
      std::fprintf(stderr, "floor_writer: bad argument or unreadable file: %s\n", argv[i]);
      return 2;
    }
  }
  bool written = true;
  if (csvPath)
    written = writeFile(csvPath, csv) && written;
  if (qifPath)
    written = writeFile(qifPath, qif) && written;
  if (toConsole)
    written = writeLines(STDOUT_FILENO, console) && written;
  return written ? 0 : 1;
}
