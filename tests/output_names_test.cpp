// The built program given names that are not plain file names: a folder
// (refused, naming it, with nothing written), a device, pipe or terminal
// (written as it is, never given an extension), a name in /dev that leads
// to no device (refused), and a workbook sent to a terminal (refused).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class OutputNames : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    fs::create_directory(folder_ / "exports");
    fs::create_directory(folder_ / "made.csv");
  }
  ProgramResult run(std::vector<std::string> arguments, const RunSettings& settings = {}) {
    arguments.insert(arguments.begin(), {"-l", QMX_EXAMPLES_DIR});
    return runProgramWith(folder_.path(), QMX_BINARY, arguments, settings);
  }
  static std::string expectedCsv() {
    return readFileBytes(QMX_EXAMPLES_DIR "/expected/example.csv");
  }

  ScratchFolder folder_;
};

TEST_F(OutputNames, FolderOrMissingDeviceIsRefusedAndNothingIsWritten) {
  const std::string exports = folder_ / "exports";
  const struct {
    std::vector<std::string> arguments;
    std::string refused;  // the name the message gives
    const char* why;
  } cases[] = {
      {{"-x", "exports/"}, "exports/", "it names a folder, not a file"},
      {{"-x", exports + "/"}, exports + "/", "it names a folder, not a file"},
      {{"-x", "exports"}, "exports", "it names a folder, not a file"},
      {{"-o", "exports"}, "exports", "it names a folder, not a file"},
      {{"-q", exports + "/."}, exports + "/.", "it names a folder, not a file"},
      {{"-o", "x.csv", "-q", "new/"}, "new/", "it names a folder, not a file"},
      {{"-o", "made"}, "made.csv", "it names a folder, not a file"},
      {{"-o", "/dev/qmx-no-such-device"}, "/dev/qmx-no-such-device", "there is no such device"},
      {{"-x", "/dev/fd/97"}, "/dev/fd/97", "there is no such device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Refusing to write " + c.refused + ": " + c.why + "\n");
    EXPECT_EQ(filesIn(folder_.path()), (std::set<std::string>{"exports", "made.csv"}));
    EXPECT_EQ(filesIn(exports), std::set<std::string>{});
    EXPECT_EQ(filesIn(folder_ / "made.csv"), std::set<std::string>{});
  }
  EXPECT_FALSE(fs::exists("/dev/qmx-no-such-device"));
  EXPECT_FALSE(fs::exists("/dev/qmx-no-such-device.csv"));
}

// /dev/stdout leads to the ordinary file a shell's `>` or `>>` opened: it
// would be replaced as a whole behind the shell's back (lines that `>>`
// kept would go), so it is refused, naming that file; the file keeps
// every byte.
TEST_F(OutputNames, DeviceNameThatLeadsToAFileIsRefused) {
  const std::string earlier = "earlier lines\n";
  ASSERT_TRUE(
      fixture::writeFile(folder_ / "log.csv", fixture::Bytes(earlier.begin(), earlier.end())));
  RunSettings settings;
  settings.standardOutputFile = "log.csv";
  settings.appendStandardOutput = true;
  const ProgramResult r = run({"-o", "/dev/stdout"}, settings);
  EXPECT_EQ(r.exitStatus, 1);
  const std::string file = fs::canonical(folder_ / "log.csv").string();
  EXPECT_EQ(r.err, "Refusing to write /dev/stdout: it is no device but the ordinary file " + file +
                       "; give -o that file's name\n");
  EXPECT_EQ(readFileBytes(folder_ / "log.csv"), "earlier lines\n");
}

// A device gets the bytes as they are, under its own name; standard output
// by its name when it is a pipe. Two outputs to one device are one file,
// and refused as such.
TEST_F(OutputNames, DevicesAreWrittenWithoutAnExtension) {
  ASSERT_EQ(run({"-x", "book.xlsx"}).exitStatus, 0);
  const std::string workbook = readFileBytes(folder_ / "book.xlsx");
  ASSERT_EQ(workbook.substr(0, 2), "PK");
  fs::remove(folder_ / "book.xlsx");
  const struct {
    std::vector<std::string> arguments;
    std::string out;
    int status = 0;
    std::string err = "";
  } cases[] = {
      {{"-o", "/dev/null"}, ""},
      {{"-x", "/dev/null"}, ""},
      {{"-o", "/dev/null", "-q", "/dev/zero", "-x", "/dev/full"},
       "",
       1,
       "Unable to write output file: /dev/full (No space left on device)\n"},
      {{"-o", "/dev/null", "-q", "/dev/null"},
       "",
       1,
       "Refusing to write /dev/null: the CSV and QIF outputs are the same file\n"},
      {{"-o", "/dev/stdout"}, expectedCsv()},
      {{"-x", "/dev/stdout"}, workbook},
      {{"-q", "/dev/null", "-o", "/dev/fd/1"}, expectedCsv()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // Standard output through a pipe, as `| gzip` gives it.
    // The program goes through QMX_RUNNER (memcheck) when one is set; the
    // shell does not.
    std::string command = "${QMX_RUNNER:+\"$QMX_RUNNER\"} \"$0\" -l \"$1\"";
    for (const std::string& argument : c.arguments)
      command += " '" + argument + "'";
    const ProgramResult r =
        runToolIn(folder_.path(), "/bin/bash",
                  {"-o", "pipefail", "-c", command + " | cat", QMX_BINARY, QMX_EXAMPLES_DIR});
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes instead of " << c.out.size();
    EXPECT_EQ(filesIn(folder_.path()), (std::set<std::string>{"exports", "made.csv"}));
  }
  for (const char* name : {"/dev/null.csv", "/dev/null.qif", "/dev/null.xlsx", "/dev/stdout.csv"})
    EXPECT_FALSE(fs::exists(name)) << name;
}

// A named pipe is written as it is, for whoever reads it.
TEST_F(OutputNames, NamedPipeIsWrittenAsItIs) {
  ASSERT_EQ(run({"-q", "expected.qif"}).exitStatus, 0);
  const std::string qif = readFileBytes(folder_ / "expected.qif");
  fs::remove(folder_ / "expected.qif");
  const std::string pipe = folder_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { read = readFileBytes(pipe); });
  const ProgramResult r = run({"-q", "pipe"});
  reader.join();
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(read == qif) << read.size() << " bytes instead of " << qif.size();
  EXPECT_EQ(filesIn(folder_.path()), (std::set<std::string>{"exports", "made.csv", "pipe"}));
}

// A workbook is no text: a terminal is refused for it, CSV lines are not.
TEST_F(OutputNames, WorkbookToATerminalIsRefused) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  const ProgramResult r = run({"-x", terminal});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, "Refusing to write the workbook to " + terminal +
                       ": it is a terminal; give -x a file name, or send it through a pipe\n");
  EXPECT_EQ(filesIn(folder_.path()), (std::set<std::string>{"exports", "made.csv"}));
  close(master);
}

}  // namespace
