// The workbook (-x) of the built program, on backups written byte by byte:
// the type and value of its cells, and that it is written all or nothing
// with the CSV and QIF files, whatever fails or interrupts the run, with no
// working file left behind in the destination's folder or the temporary
// folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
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

using fixture::Txn;

Txn entry(int day, int month, int year, uint32_t account, uint32_t currency, double amount) {
  Txn t;
  t.day = day;
  t.month = month;
  t.year = year;
  t.hour = 9;
  t.minute = 5;
  t.accountId = account;
  t.currencyId = currency;
  t.categoryId = sample::kFood;
  t.amount = amount;
  t.accountAmount = amount;
  t.payee = "Grocer";
  return t;
}

// The fields of each line of a CSV file as the program writes it: every
// field quoted, quotes doubled.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else if (c == '\n') {
      fields.push_back(field);
      field.clear();
      rows.push_back(fields);
      fields.clear();
    }
  }
  return rows;
}

class Workbook : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    fs::create_directories(path("db"));
    fs::create_directories(path("out"));
    fs::create_directories(path("tmp"));
    // The program's temporary folder, where libxlsxwriter puts the workbook
    // together: one of this test's own, to see that nothing stays there.
    setenv("TMPDIR", path("tmp").c_str(), 1);
    ASSERT_TRUE(fixture::writeFile(path("db/QMXListDB.pdb"), sample::listFile().build()));
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  ProgramResult run(const std::vector<std::string>& arguments,
                    const RunSettings& settings = RunSettings()) {
    return runProgramWith(folder_, QMX_BINARY, arguments, settings);
  }
  void writeTransactions(const std::vector<Txn>& txns) {
    ASSERT_TRUE(fixture::writeFile(path("db/QMXTransDB.pdb"), fixture::transactionDatabase(txns)));
  }
  std::map<std::string, SheetCell> cellsOf(const std::string& name) {
    std::map<std::string, SheetCell> cells;
    EXPECT_TRUE(sheetCells(readFileBytes(path(name)), &cells)) << name << " is no workbook";
    return cells;
  }

  ScratchFolder scratch_;
  std::string folder_ = scratch_.path();
};

TEST_F(Workbook, EveryCellHasItsTypeAndTheCsvValue) {
  Txn tricky = entry(15, 1, 2004, sample::kChecking, sample::kUsd, 1234.565);
  tricky.payee = "=1+2";
  tricky.checkNumber = "0042";
  tricky.memo = "tab\there _x0041_ \x01 end";
  tricky.debit = true;
  tricky.cleared = true;
  Txn impossible = entry(30, 2, 2004, sample::kSavings, sample::kJpy, 1500);
  impossible.hour = 24;
  impossible.payee = "Caf\xE9";  // Windows-1252
  Txn notLeap = entry(29, 2, 2100, sample::kChecking, sample::kUsd, -0.5);
  notLeap.minute = 60;
  Txn leap = entry(29, 2, 2004, sample::kChecking, sample::kUsd, 2.5);
  leap.hour = 23;
  leap.minute = 59;
  Txn notANumber =
      entry(1, 3, 2004, sample::kChecking, sample::kUsd, std::numeric_limits<double>::quiet_NaN());
  Txn farFuture = entry(1, 1, 10000, sample::kChecking, sample::kUsd, 1e15 + 0.25);
  writeTransactions({tricky, impossible, notLeap, leap, notANumber, farFuture});

  const std::vector<std::string> notation = {"-l", "db", "-d", "day", "-s", ".", "-h", "."};
  std::vector<std::string> withWorkbook = notation;
  for (const char* argument : {"-x", "out/book", "-o", "out/with.csv"})
    withWorkbook.push_back(argument);
  const ProgramResult result = run(withWorkbook);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The CSV is the same with the workbook as without it.
  std::vector<std::string> csvOnly = notation;
  for (const char* argument : {"-o", "out/alone.csv"})
    csvOnly.push_back(argument);
  ASSERT_EQ(run(csvOnly).exitStatus, 0);
  const std::string csv = readFileBytes(path("out/with.csv"));
  EXPECT_EQ(csv, readFileBytes(path("out/alone.csv")));
  EXPECT_EQ(filesIn(path("out")), (std::set<std::string>{"alone.csv", "book.xlsx", "with.csv"}));
  EXPECT_EQ(filesIn(path("tmp")), std::set<std::string>{});

  const auto cells = cellsOf("out/book.xlsx");
  const auto rows = csvRows(csv);
  ASSERT_EQ(rows.size(), 6u);
  // The header row: the CSV's column names (-header), bold (one style for
  // all).
  ASSERT_EQ(run({"-l", "db", "-header", "-o", "out/header.csv"}).exitStatus, 0);
  const std::vector<std::string> names = csvRows(readFileBytes(path("out/header.csv")))[0];
  ASSERT_EQ(names.size(), 17u);
  for (size_t column = 0; column < names.size(); ++column) {
    const std::string cell = std::string(1, static_cast<char>('A' + column)) + "1";
    EXPECT_EQ(cells.at(cell).value, names[column]);
    EXPECT_EQ(cells.at(cell).style, cells.at("A1").style);
  }

  const std::string text = "inlineStr";
  const std::string number = "";
  struct Expected {
    const char* cell;
    std::string type;
    std::string value;  // a number's value, or a text byte for byte
  };
  const Expected expected[] = {
      {"A2", number, "38001"},  // 15 January 2004
      {"B2", number, "0.378472222222222210"},
      {"D2", text, "=1+2"},  // a text, never a formula
      {"E2", text, "Debit"},
      {"F2", number, rows[0][5]},
      {"H2", number, "1"},
      {"K2", text, "0042"},
      {"O2", text, "Cleared"},
      // A run that a reader would take for an escaped character keeps its
      // underscore escaped; a control character is a blank.
      {"Q2", text, "tab\there _x005F_x0041_   end"},
      {"A3", text, "30.02.2004"},   // no such day: the CSV's text
      {"B3", text, "24.05"},        // no such hour
      {"D3", text, "Caf\xC3\xA9"},  // UTF-8 without -u
      {"F3", number, "1500"},
      {"A4", text, "29.02.2100"},  // 2100 is no leap year
      {"B4", text, "09.60"},
      {"F4", number, rows[2][5]},
      {"A5", number, "38046"},  // 29 February 2004
      {"B5", number, "0.999305555555555556"},
      {"F5", number, "2.5"},
      {"F6", text, "nan"},
      {"H6", text, "nan"},
      {"A7", text, "01.01.10000"},  // beyond what a spreadsheet holds
      // More digits than a spreadsheet's number keeps: the CSV's text.
      {"F7", text, rows[5][5]},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.cell);
    ASSERT_EQ(cells.count(e.cell), 1u);
    const SheetCell& cell = cells.at(e.cell);
    EXPECT_EQ(cell.type, e.type);
    if (e.type == number) {
      EXPECT_DOUBLE_EQ(std::stod(cell.value), std::stod(e.value)) << cell.value;
    } else {
      EXPECT_EQ(cell.value, e.value);
    }
  }
  // Empty fields are empty cells.
  EXPECT_EQ(cells.count("N2"), 0u);
  // Dates share one style, times another, amounts with and without cents
  // two more.
  EXPECT_EQ(cells.at("A2").style, cells.at("A5").style);
  EXPECT_EQ(cells.at("B2").style, cells.at("B5").style);
  EXPECT_NE(cells.at("A2").style, cells.at("B2").style);
  EXPECT_EQ(cells.at("F2").style, cells.at("I2").style);
  EXPECT_NE(cells.at("F2").style, cells.at("F3").style);

  std::string styles;
  ASSERT_TRUE(zipEntry(readFileBytes(path("out/book.xlsx")), "xl/styles.xml", &styles));
  for (const char* format : {R"(formatCode="dd\.mm\.yyyy")", R"(formatCode="hh\.mm")",
                             R"(formatCode="0.00;\-0.00")", R"(formatCode="0;\-0")"}) {
    EXPECT_NE(styles.find(format), std::string::npos) << format;
  }
  std::string sheet;
  ASSERT_TRUE(zipEntry(readFileBytes(path("out/book.xlsx")), "xl/worksheets/sheet1.xml", &sheet));
  EXPECT_NE(sheet.find(R"(<autoFilter ref="A1:Q7"/>)"), std::string::npos);
  EXPECT_NE(sheet.find(R"(state="frozen")"), std::string::npos);
}

TEST_F(Workbook, NamesNotationsAndAnEmptyExport) {
  writeTransactions({entry(15, 1, 2004, sample::kChecking, sample::kUsd, 12.5)});
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string written;
    std::string dateFormat;
  };
  const Case cases[] = {
      {"no extension", {"-x", "out/a"}, "a.xlsx", R"(formatCode="mm\/dd\/yyyy")"},
      {"the extension in capitals",
       {"-x", "out/b.XLSX", "-d", "iso"},
       "b.XLSX",
       R"(formatCode="yyyy\-mm\-dd")"},
      {"another extension",
       {"-x", "out/c.csv", "-y", "2", "-s", "-"},
       "c.csv.xlsx",
       R"(formatCode="mm\-dd\-yy")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"-l", "db"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "") << "naming a workbook keeps the CSV off standard output";
    ASSERT_TRUE(fileExists(path("out/" + c.written)));
    std::string styles;
    ASSERT_TRUE(zipEntry(readFileBytes(path("out/" + c.written)), "xl/styles.xml", &styles));
    EXPECT_NE(styles.find(c.dateFormat), std::string::npos) << styles;
    fs::remove(path("out/" + c.written));
  }
  EXPECT_EQ(filesIn(path("out")), std::set<std::string>{});

  // No transaction in the range: the header row alone.
  ASSERT_EQ(run({"-l", "db", "-from", "01/01/2050", "-x", "out/empty"}).exitStatus, 0);
  const auto cells = cellsOf("out/empty.xlsx");
  EXPECT_EQ(cells.size(), 17u);
  EXPECT_EQ(cells.count("A2"), 0u);
  std::string sheet;
  ASSERT_TRUE(zipEntry(readFileBytes(path("out/empty.xlsx")), "xl/worksheets/sheet1.xml", &sheet));
  EXPECT_NE(sheet.find(R"(<autoFilter ref="A1:Q1"/>)"), std::string::npos);

  // The same export twice gives the same bytes.
  ASSERT_EQ(run({"-l", "db", "-x", "out/again"}).exitStatus, 0);
  const std::string first = readFileBytes(path("out/again.xlsx"));
  ASSERT_EQ(run({"-l", "db", "-x", "out/again"}).exitStatus, 0);
  EXPECT_EQ(readFileBytes(path("out/again.xlsx")), first);
}

// With the CSV and QIF files, the workbook is written all or nothing, and
// no output may be a backup or another output under any spelling.
TEST_F(Workbook, AllOrNothingWithTheOtherOutputs) {
  ASSERT_TRUE(fixture::writeFile(path("db/QMXTransDB.pdb"), sample::transactionFile(20, 20, 40)));
  std::ofstream(path("out/x.csv")) << "the previous export\n";
  std::ofstream(path("out/x.qif")) << "!Type:Bank\nthe previous QIF\n";
  std::ofstream(path("out/x.xlsx")) << "the previous workbook";
  fs::create_directories(path("out/taken.xlsx"));
  fs::create_symlink("../db/QMXTransDB.pdb", path("out/backup.xlsx"));
  fs::create_symlink("x.csv", path("out/csv-link.xlsx"));
  fs::create_hard_link(path("out/x.qif"), path("out/qif-hard.xlsx"));
  RunSettings smallFiles;
  smallFiles.fileSizeLimit = 5 * 1024;  // above the CSV and QIF, below the workbook
  const std::vector<std::string> all = {"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif"};
  struct Case {
    const char* what;
    std::string workbook;
    RunSettings settings;
    std::string err;  // part of it
  };
  const Case cases[] = {
      {"a file-size limit", "out/x.xlsx", smallFiles, "Unable to write output file: out/x.xlsx ("},
      {"a folder where the workbook should go", "out/taken.xlsx", RunSettings(),
       "Refusing to write out/taken.xlsx: it names a folder, not a file\n"},
      {"a missing folder", "out/none/x", RunSettings(),
       "Unable to write output file: out/none/x.xlsx (No such file or directory)\n"},
      {"a link to a backup", "out/backup.xlsx", RunSettings(),
       "Refusing to write out/backup.xlsx: it is the backup database db/QMXTransDB.pdb\n"},
      {"a link to the CSV file", "out/csv-link.xlsx", RunSettings(),
       "Refusing to write out/x.csv: the CSV and workbook outputs are the same file\n"},
      {"a hard link to the QIF file", "out/./qif-hard.xlsx", RunSettings(),
       "Refusing to write out/x.qif: the QIF and workbook outputs are the same file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = folderSnapshot(folder_);
    std::vector<std::string> arguments = all;
    arguments.push_back("-x");
    arguments.push_back(c.workbook);
    const ProgramResult r = run(arguments, c.settings);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    // libxlsxwriter may say more of its own first.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_TRUE(folderSnapshot(folder_) == before) << "a file of the folder changed";
  }
  const ProgramResult good = run({"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif", "-x", "out/x"});
  EXPECT_EQ(good.exitStatus, 0) << good.err;
  EXPECT_EQ(readFileBytes(path("out/x.xlsx")).substr(0, 4), std::string("PK\3\4", 4));
}

// Interrupts while the rows are written and while libxlsxwriter puts the
// workbook together leave every destination as it was and no working file
// in the destination's folder or in the temporary folder; the program ends
// by the signal. Each is sent once the file it waits for has grown, never
// after a delay.
TEST_F(Workbook, InterruptsLeaveNothingBehind) {
  ASSERT_TRUE(
      fixture::writeFile(path("db/QMXTransDB.pdb"), sample::transactionFile(65535, 99, 304)));
  std::ofstream(path("out/x.csv")) << "the previous export\n";
  std::ofstream(path("out/x.xlsx")) << "the previous workbook";
  const auto before = folderSnapshot(folder_);
  struct Case {
    const char* what;
    int signalNumber;
    std::string watched;  // the folder whose working file must grow first
    long long size;
  };
  const Case cases[] = {
      {"SIGINT while the rows are written", SIGINT, path("out"), 1 << 20},
      {"SIGTERM while the rows are written", SIGTERM, path("out"), 1 << 20},
      {"SIGINT while the workbook is put together", SIGINT, path("tmp"), 1},
      {"SIGHUP while the workbook is put together", SIGHUP, path("tmp"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t pid = fork();
    if (pid == 0) {
      for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
        signal(signalNumber, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(folder_.c_str()) != 0)
        _exit(127);
      execl(QMX_BINARY, QMX_BINARY, "-l", "db", "-o", "out/x.csv", "-x", "out/x", nullptr);
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    while (temporaryFileSize(c.watched) < c.size) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
    }
    ASSERT_FALSE(ended) << "the export ended before it could be interrupted";
    kill(pid, c.signalNumber);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signalNumber);
    EXPECT_TRUE(folderSnapshot(folder_) == before) << "a file of the folder changed";
  }
}

}  // namespace
