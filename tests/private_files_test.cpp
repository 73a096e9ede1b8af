// Every file the built program creates is its owner's alone while it is
// made: a watcher running as another user, told by inotify of each new file
// and folder in the folders the program writes to (the destinations'
// folder, the temporary folder and the workbook's working folder in it),
// opens each at once and holds it, over many runs, and never reads a byte.
// A file gets the mode it keeps only once it is whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const int kNobodyId = 65534;

// What the watcher saw: files created in the destinations' folder and
// folders created in the temporary folder, how many of all new files it
// could open, and the bytes it read from them.
struct Watched {
  long long outputFiles = 0;
  long long workingFolders = 0;
  long long opened = 0;
  long long bytesRead = 0;
};

// Watches `out` and `tmp` as `userId` until `stop` is closed; reports on
// `report`. Runs in a child process of its own.
[[noreturn]] void watch(int userId, const std::string& out, const std::string& tmp, int ready,
                        int stop, int report) {
  if (setgid(static_cast<gid_t>(userId)) != 0 || setuid(static_cast<uid_t>(userId)) != 0)
    _exit(2);
  const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::map<int, std::string> folders;
  const int outWatch = inotify_add_watch(events, out.c_str(), IN_CREATE);
  const int tmpWatch = inotify_add_watch(events, tmp.c_str(), IN_CREATE);
  if (events < 0 || outWatch < 0 || tmpWatch < 0)
    _exit(3);
  folders[outWatch] = out;
  folders[tmpWatch] = tmp;
  Watched watched;
  std::vector<int> held;
  auto drain = [&]() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t size = read(events, buffer, sizeof buffer);
      if (size <= 0)
        return;
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || folders.count(event->wd) == 0)
          continue;
        const std::string name = folders[event->wd] + "/" + event->name;
        if (event->mask & IN_ISDIR) {
          if (event->wd == tmpWatch)
            ++watched.workingFolders;
          const int inside = inotify_add_watch(events, name.c_str(), IN_CREATE);
          if (inside >= 0)
            folders[inside] = name;
        } else if (event->wd == outWatch) {
          ++watched.outputFiles;
        }
        const int file = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file >= 0) {
          ++watched.opened;
          held.push_back(file);
        }
      }
    }
  };
  const char yes = 1;
  if (write(ready, &yes, 1) != 1)
    _exit(4);
  for (;;) {
    pollfd waits[2] = {{events, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0)
      continue;
    drain();
    if (waits[1].revents != 0)
      break;
  }
  drain();
  // Whatever was opened is read to its end: a file held open while it was
  // made shows everything written to it.
  for (const int file : held) {
    char buffer[4096];
    for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;)
      watched.bytesRead += got;
  }
  _exit(write(report, &watched, sizeof watched) == sizeof watched ? 0 : 5);
}

TEST(PrivateFiles, AnotherUserNeverReadsAnExportBeingMade) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to watch as another user";
  ScratchFolder scratch;
  const std::string folder = scratch.path();
  ASSERT_FALSE(folder.empty());
  auto path = [&](const std::string& name) { return folder + "/" + name; };
  for (const char* name : {"db", "out", "tmp"})
    fs::create_directories(path(name));
  // Folders anyone may look into, and a temporary folder like /tmp.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(path("out").c_str(), 0755), 0);
  ASSERT_EQ(chmod(path("tmp").c_str(), 01777), 0);
  ASSERT_TRUE(fixture::writeFile(path("db/QMXListDB.pdb"), sample::listFile().build()));
  ASSERT_TRUE(fixture::writeFile(path("db/QMXTransDB.pdb"), sample::transactionFile(3000, 40, 60)));
  // Private exports, replaced by each run.
  for (const char* name : {"out/x.csv", "out/x.qif", "out/x.xlsx"}) {
    std::ofstream(path(name)) << "private\n";
    ASSERT_EQ(chmod(path(name).c_str(), 0600), 0);
  }

  int ready[2];
  int stop[2];
  int report[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t watcher = fork();
  if (watcher == 0) {
    close(stop[1]);
    watch(kNobodyId, path("out"), path("tmp"), ready[1], stop[0], report[1]);
  }
  ASSERT_GT(watcher, 0);
  close(stop[0]);
  close(ready[1]);
  close(report[1]);
  char started = 0;
  ASSERT_EQ(read(ready[0], &started, 1), 1) << "the watcher could not start";

  constexpr int kRuns = 20;
  RunSettings settings;
  settings.temporaryFolder = path("tmp");
  settings.fileCreationMask = 022;  // a new file would be readable by all
  for (int run = 0; run < kRuns; ++run) {
    const ProgramResult r =
        runProgramWith(folder, QMX_BINARY,
                       {"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif", "-x", "out/x"}, settings);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }
  close(stop[1]);
  Watched watched;
  EXPECT_EQ(read(report[0], &watched, sizeof watched), static_cast<ssize_t>(sizeof watched));
  int status = 0;
  ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // It saw every temporary file beside the destinations and every working
  // folder, and could open none of what was made.
  EXPECT_EQ(watched.outputFiles, 3 * kRuns);
  EXPECT_EQ(watched.workingFolders, kRuns);
  EXPECT_EQ(watched.opened, 0);
  EXPECT_EQ(watched.bytesRead, 0);
  for (const char* name : {"out/x.csv", "out/x.qif", "out/x.xlsx"}) {
    struct stat status;
    ASSERT_EQ(stat(path(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << name << " keeps the mode it had";
  }
  EXPECT_EQ(filesIn(path("tmp")), std::set<std::string>{});
  EXPECT_EQ(filesIn(path("out")), (std::set<std::string>{"x.csv", "x.qif", "x.xlsx"}));
}

// The mode a file keeps comes only with the whole file: a new export gets
// what the umask leaves, a replaced one the mode it had.
TEST(PrivateFiles, WholeFilesGetTheModeTheyKeep) {
  ScratchFolder scratch;
  const std::string folder = scratch.path();
  ASSERT_FALSE(folder.empty());
  auto path = [&](const std::string& name) { return folder + "/" + name; };
  fs::create_directories(path("db"));
  fs::create_directories(path("out"));
  ASSERT_TRUE(fixture::writeFile(path("db/QMXListDB.pdb"), sample::listFile().build()));
  ASSERT_TRUE(fixture::writeFile(path("db/QMXTransDB.pdb"), sample::transactionFile(20, 20, 20)));
  std::ofstream(path("out/old.csv")) << "old\n";
  ASSERT_EQ(chmod(path("out/old.csv").c_str(), 0640), 0);
  struct Case {
    const char* what;
    int mask;
    std::vector<std::string> arguments;
    std::map<std::string, mode_t> modes;
  };
  const Case cases[] = {
      {"new files, umask 022",
       022,
       {"-l", "db", "-o", "out/a.csv", "-q", "out/a.qif", "-x", "out/a"},
       {{"out/a.csv", 0644}, {"out/a.qif", 0644}, {"out/a.xlsx", 0644}}},
      {"new files, umask 027",
       027,
       {"-l", "db", "-o", "out/b.csv", "-x", "out/b"},
       {{"out/b.csv", 0640}, {"out/b.xlsx", 0640}}},
      {"a replaced file, umask 077",
       077,
       {"-l", "db", "-o", "out/old.csv"},
       {{"out/old.csv", 0640}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSettings settings;
    settings.fileCreationMask = c.mask;
    const ProgramResult r = runProgramWith(folder, QMX_BINARY, c.arguments, settings);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (const auto& [name, mode] : c.modes) {
      struct stat status;
      ASSERT_EQ(stat(path(name).c_str(), &status), 0) << name;
      EXPECT_EQ(status.st_mode & 07777, mode) << name;
    }
  }
}

}  // namespace
