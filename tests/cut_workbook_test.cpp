// A workbook that could not be written whole never passes as one: with a
// file-size limit or a temporary folder too small for what libxlsxwriter
// writes there, the built program ends with status 1, names the temporary
// folder and the system's reason, and leaves every destination (workbook,
// CSV, QIF) and both folders exactly as they were. Also the test reader of
// workbooks, which must refuse a sheet that is cut short.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"
#include "workbook_reader.h"

namespace {

namespace fs = std::filesystem;

class CutWorkbook : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    for (const char* name : {"db", "out", "tmp"})
      fs::create_directories(path(name));
    ASSERT_TRUE(fixture::writeFile(path("db/QMXListDB.pdb"), sample::listFile().build()));
    ASSERT_TRUE(
        fixture::writeFile(path("db/QMXTransDB.pdb"), sample::transactionFile(3000, 40, 60)));
    std::ofstream(path("out/x.csv")) << "yesterday's export\n";
    std::ofstream(path("out/x.qif")) << "!Type:Bank\nyesterday's QIF\n";
    std::ofstream(path("out/x.xlsx")) << "yesterday's workbook";
  }
  void TearDown() override {
    if (mounted_)
      umount(path("tmp").c_str());
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // What a whole run writes at most in one file: the sheet as libxlsxwriter
  // puts it together, the workbook, the CSV or the QIF file.
  struct Needs {
    long long sheet = 0;
    long long largest = 0;
  };
  Needs measure() {
    Needs needs;
    RunSettings settings;
    settings.temporaryFolder = path("tmp");
    fs::create_directories(path("whole"));
    const ProgramResult whole = runProgramWith(
        folder_, QMX_BINARY,
        {"-l", "db", "-o", "whole/x.csv", "-q", "whole/x.qif", "-x", "whole/x"}, settings);
    EXPECT_EQ(whole.exitStatus, 0) << whole.err;
    std::string sheet;
    EXPECT_TRUE(zipEntry(readFileBytes(path("whole/x.xlsx")), "xl/worksheets/sheet1.xml", &sheet));
    needs.sheet = static_cast<long long>(sheet.size());
    needs.largest = needs.sheet;
    for (const char* name : {"whole/x.xlsx", "whole/x.csv", "whole/x.qif"})
      needs.largest = std::max<long long>(needs.largest, fs::file_size(path(name)));
    fs::remove_all(path("whole"));
    return needs;
  }

  // Runs the export of all three outputs; checks the outcome, and that
  // nothing changed anywhere in the scratch folder when it failed.
  void expectRun(RunSettings settings, const std::string& reason) {
    settings.temporaryFolder = path("tmp");
    const auto before = folderSnapshot(folder_);
    const ProgramResult r =
        runProgramWith(folder_, QMX_BINARY,
                       {"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif", "-x", "out/x"}, settings);
    EXPECT_EQ(r.out, "");
    if (reason.empty()) {
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(r.err, "");
      std::map<std::string, SheetCell> cells;
      EXPECT_TRUE(sheetCells(readFileBytes(path("out/x.xlsx")), &cells));
      EXPECT_EQ(cells.count("A3001"), 1u);
      EXPECT_EQ(filesIn(path("tmp")), std::set<std::string>{});
      return;
    }
    EXPECT_EQ(r.exitStatus, 1);
    // Named with the folder and the reason, and never with a working file.
    EXPECT_NE(r.err.find("Unable to write output file: out/x.xlsx (" + reason +
                         ", in the temporary folder " + path("tmp") + ")\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(".qmxexport-"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ZIP"), std::string::npos) << r.err;
    EXPECT_TRUE(folderSnapshot(folder_) == before) << "a file of the folder changed";
  }

  ScratchFolder scratch_;
  std::string folder_ = scratch_.path();
  bool mounted_ = false;
};

TEST_F(CutWorkbook, FileSizeLimitsUpToJustUnderWhatTheRunNeeds) {
  const Needs needs = measure();
  ASSERT_GT(needs.sheet, 1 << 20);
  struct Case {
    const char* what;
    long long limit;
  };
  const Case cases[] = {
      {"one block (ulimit -f 1), room for the messages alone", 1024},
      {"a quarter of the largest file", needs.largest / 4},
      {"half of it", needs.largest / 2},
      {"one byte under it", needs.largest - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSettings settings;
    settings.fileSizeLimit = c.limit;
    expectRun(settings, "File too large");
  }
  RunSettings enough;
  enough.fileSizeLimit = needs.largest;
  expectRun(enough, "");
}

TEST_F(CutWorkbook, TemporaryFoldersUpToJustUnderWhatTheRunNeeds) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to mount a small temporary folder";
  const Needs needs = measure();
  // libxlsxwriter holds the rows' working file and the sheet put together
  // from it at once: about twice the sheet.
  struct Case {
    const char* what;
    long long size;
    const char* reason;
  };
  const Case cases[] = {
      {"one page", 4096, "No space left on device"},
      {"64 KiB", 64 * 1024, "No space left on device"},
      {"half the sheet", needs.sheet / 2, "No space left on device"},
      {"the sheet", needs.sheet, "No space left on device"},
      {"just under twice the sheet", 2 * needs.sheet - 64 * 1024, "No space left on device"},
      {"three times the sheet", 3 * needs.sheet, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string options = "size=" + std::to_string(c.size) + ",mode=1777";
    if (mount("tmpfs", path("tmp").c_str(), "tmpfs", 0, options.c_str()) != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted_ = true;
    expectRun(RunSettings(), c.reason);
    EXPECT_EQ(filesIn(path("tmp")), std::set<std::string>{});
    ASSERT_EQ(umount(path("tmp").c_str()), 0);
    mounted_ = false;
  }
}

// A zip archive of one stored entry, as the reader finds it.
std::string storedZip(const std::string& name, const std::string& content) {
  auto little = [](uint32_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i, value >>= 8)
      bytes += static_cast<char>(value & 0xFF);
    return bytes;
  };
  const uint32_t size = static_cast<uint32_t>(content.size());
  const uint32_t nameLength = static_cast<uint32_t>(name.size());
  std::string zip = std::string("PK\3\4", 4) + std::string(14, '\0') + little(0, 4) +
                    little(size, 4) + little(size, 4) + little(nameLength, 2) + little(0, 2) +
                    name + content;
  const uint32_t directory = static_cast<uint32_t>(zip.size());
  zip += std::string("PK\1\2", 4) + std::string(6, '\0') + little(0, 2) + std::string(4, '\0') +
         little(0, 4) + little(size, 4) + little(size, 4) + little(nameLength, 2) +
         std::string(12, '\0') + little(0, 4) + name;
  const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directory;
  zip += std::string("PK\5\6", 4) + std::string(4, '\0') + little(1, 2) + little(1, 2) +
         little(directorySize, 4) + little(directory, 4) + little(0, 2);
  return zip;
}

TEST(WorkbookReader, SheetCutShortIsNoSheet) {
  const std::string head = R"(<worksheet><sheetData><row r="1">)";
  struct Case {
    const char* what;
    std::string sheet;
    bool read;
  };
  const Case cases[] = {
      {"whole", head + R"(<c r="A1" t="inlineStr"><is><t>ab</t></is></c></row></sheetData>)", true},
      {"cut inside a cell's tag", head + R"(<c r="A1" t="inl)", false},
      {"cut inside a cell's value", head + R"(<c r="A1"><v>12)", false},
      {"cut inside an attribute", head + R"(<c r="A1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, SheetCell> cells;
    EXPECT_EQ(sheetCells(storedZip("xl/worksheets/sheet1.xml", c.sheet), &cells), c.read);
  }
}

}  // namespace
