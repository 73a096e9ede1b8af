// The built program on every kind of bad input, one row per kind: missing,
// empty, foreign and cut-off databases, records the file cannot hold,
// unknown kinds, overlong and unterminated texts, amounts that are not
// ordinary numbers, invalid dates and output paths that cannot or must not
// be written. Each row gives the exit status, both console streams and the
// files the run leaves; the backup databases are never changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "pdb_builder.h"
#include "program_runner.h"
#include "sample_backup.h"
#include "scratch_folder.h"

namespace {

using fixture::Bytes;
using fixture::PdbFile;
using fixture::Txn;

using sample::kChecking;
using sample::kFood;
using sample::kUsd;
// The currency of the hugeYen row; its CSV amount shows no ".00", while the dollar amounts of the
// same size do.
const uint32_t kYen = sample::kJpy;
const char kListPath[] = "db/QMXListDB.pdb";
const char kTransactionPath[] = "db/QMXTransDB.pdb";
// notRead() expects these texts on standard output, not standard error, with status 1 and an empty
// standard error.
const std::string kUnableList = "Unable to find PDB file: db/QMXListDB.pdb\n";
const std::string kUnableTransactions = "Unable to find PDB file: db/QMXTransDB.pdb\n";
// The decimal digits of std::ldexp(1.0, 70), the value of huge in cases(); the CSV cells expect
// the amount written out in full rather than in exponent form.
const std::string kTwoToThe70 = "1180591620717411303424";

// The sample list with its checking account and category renamed. The overlong row passes 60 'A'
// and 70 'C' here and expects CSV columns 3 and 12 cut to 49 and 50 characters.
PdbFile goodList(const std::string& accountName = "Checking",
                 const std::string& categoryName = "Food") {
  sample::ListNames names;
  names.checking = accountName;
  names.category = categoryName;
  return sample::listFile(names);
}

// A transaction dated 01/15/2004 in checking, food and USD, with one amount as both amount and
// account amount. The payee tells the rows apart, because checkCsv reads it from CSV column 4.
Txn txn(const std::string& payee, double amount = 1.5) {
  Txn t;
  t.month = 1;
  t.day = 15;
  t.year = 2004;
  t.accountId = kChecking;
  t.categoryId = kFood;
  t.currencyId = kUsd;
  t.amount = amount;
  t.accountAmount = amount;
  t.payee = payee;
  t.checkNumber = "100";
  t.memo = "memo";
  return t;
}

// Records get unique IDs 1, 2, 3 and so on in vector order. The stored order is the order checkCsv
// expects the CSV lines in.
PdbFile transactionFile(const std::vector<Txn>& txns) {
  PdbFile file = fixture::transactionFile();
  uint32_t id = 1;
  for (const Txn& t : txns)
    file.addRecord(fixture::transactionRecord(t), id++);
  return file;
}

// The base transaction file of most rows. Its payees are kAllPayees, and thirdRecord() measures
// offsets in exactly this file.
PdbFile threeTransactions() {
  return transactionFile({txn("First"), txn("Second"), txn("Third")});
}

// Keeps the first keep bytes. Every caller passes keep no larger than the size, because resize
// would otherwise pad with NULs instead of cutting.
Bytes cut(Bytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Only the header creator and type change. The rows expect the program to take "QZ05" with "Dat1"
// as the list and "Dat2" as the transactions, letter case included, and to report anything else as
// not found.
PdbFile withIdentity(PdbFile file, const std::string& creator, const std::string& type) {
  file.creator = creator;
  file.type = type;
  return file;
}

// Offsets in the file of threeTransactions(): where its third record starts,
// and where the payee, number and memo texts of that record start.
struct ThirdRecord {
  size_t start, payee, checkNumber, memo;
};
ThirdRecord thirdRecord() {
  const PdbFile file = threeTransactions();
  // The builder's entry offset is counted from dataStart(), so adding the two gives the record's
  // position in the built file.
  const size_t start = file.dataStart() + file.entries[2].offset;
  // The payee text starts 53 bytes into the record, after its fixed-size part. The "fixed part"
  // row cuts at start + 20, which is inside those 53 bytes.
  const size_t payee = start + 53;
  // "Third" and its NUL take 6 bytes, and "100" and its NUL take 4. If start were 400, payee would
  // be 453, checkNumber 459 and memo 463.
  const size_t checkNumber = payee + std::string("Third").size() + 1;
  return {start, payee, checkNumber, checkNumber + std::string("100").size() + 1};
}

// Lists one more record, with ID 99, without adding bytes for it. The header's record list grows
// by 8 bytes, which sizeWithOneMoreEntry() adds in when an offset must land at or near the new
// end.
PdbFile withEntryAt(PdbFile file, uint32_t absoluteOffset) {
  file.entries.push_back({absoluteOffset, false, 0, 99});
  return file;
}

// Three transactions whose middle one's memo has no NUL of its own: the NUL
// it would run on to is in the third record.
PdbFile middleMemoWithoutNul() {
  PdbFile file = fixture::transactionFile();
  file.addRecord(fixture::transactionRecord(txn("First")), 1);
  Bytes second = fixture::transactionRecord(txn("Second"));
  // Drops the record's last byte, the memo's NUL. The program is expected to reject this record
  // alone and still read the third one after it.
  second.pop_back();
  file.addRecord(second, 2);
  file.addRecord(fixture::transactionRecord(txn("Third")), 3);
  return file;
}

// A list whose last account's two texts have no NUL, followed by a category.
PdbFile listWithNameRunningOn() {
  PdbFile file = goodList();
  Bytes account = fixture::accountRecord(kUsd, "Runs on", "");
  // The second text is empty, so the last two bytes are the NULs of both texts. The row expects
  // this account unreadable and the "After" category still read, making 1 unreadable of
  // listRecords + 2.
  account.resize(account.size() - 2);
  file.addRecord(account, 0x70);
  file.addRecord(fixture::categoryRecord("After"), 0x71);
  return file;
}

// The three transactions, then records that hold no NUL at all: many in a
// row and many more listed at one offset, with megabytes behind them.
PdbFile nulFreeRecordsAfterThree(uint32_t inARow, uint32_t atOneOffset) {
  PdbFile file = threeTransactions();
  // Each record is 600 'x' bytes with no NUL, under IDs 100 and up.
  for (uint32_t k = 0; k < inARow; ++k)
    file.addRecord(Bytes(600, 'x'), 100 + k);
  // The offset, relative to the data area, where the 1000000 'y' bytes start. Every entry of the
  // second loop points there.
  const uint32_t shared = static_cast<uint32_t>(file.data.size());
  file.data.resize(file.data.size() + 1000000, 'y');
  for (uint32_t k = 0; k < atOneOffset; ++k)
    file.entries.push_back({shared, true, 0, 10000 + k});
  return file;
}

// The size the file will have once one more entry is listed.
uint32_t sizeWithOneMoreEntry(const PdbFile& file) {
  // Each listed entry adds 8 bytes to the header's record list. The rows use the same layout: a
  // 78-byte header, 8 bytes per entry, then a 2-byte gap.
  return static_cast<uint32_t>(file.build().size() + 8);
}

struct Cell {
  // Counted from 0 over the CSV lines, as checkCsv indexes them.
  size_t line;
  size_t column;  // 1 to 17, in CSV column order
  std::string text;
};

// Filled by aggregate initialisation in field order. The helpers give the first twelve fields and
// leave folders at its default.
struct Case {
  std::string name;
  // An empty Bytes still writes a file of length zero, which is a different row from no file at
  // all.
  std::optional<Bytes> list;  // absent: no such file
  std::optional<Bytes> transactions;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string out;
  std::string err;  // a regular expression when errIsPattern
  // When true, the whole of standard error must match err through std::regex_match, not just a
  // part of it.
  bool errIsPattern;
  std::vector<std::string> written;     // files that must exist afterwards
  // Checked with is_regular_file, so a folder at the path passes. The "CSV output is a folder" row
  // relies on this.
  std::vector<std::string> notWritten;  // paths that must not be regular files afterwards
  // When set, checkCsv runs. An empty vector means the CSV must exist and hold no lines.
  std::optional<std::vector<std::string>> csvPayees;  // of out/x.csv, in order
  std::vector<Cell> cells;                            // of out/x.csv
  // The default member initializer lets the twelve-element braced lists of the helpers leave this
  // empty.
  std::vector<std::string> folders = {};              // made before the run
};

// Reads db/ and asks for both outputs under out/; kBothOutputs names the two files this makes.
const std::vector<std::string> kExport = {"-l", "db", "-o", "out/x.csv", "-q", "out/x.qif"};
const std::vector<std::string> kBothOutputs = {"out/x.csv", "out/x.qif"};
const std::vector<std::string> kAllPayees = {"First", "Second", "Third"};

// Puts "-l db" first so the backups are read from db/ in the scratch folder, then adds the row's
// own switches.
std::vector<std::string> exportWith(std::vector<std::string> extra) {
  std::vector<std::string> arguments = {"-l", "db"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

// A database that is not read at all: no output file is made.
Case notRead(const std::string& name, std::optional<Bytes> list, std::optional<Bytes> trans,
             const std::string& out) {
  // Status 1, the message on standard output, and neither output left as a regular file.
  return {name, list, trans, kExport, 1, out, "", false, {}, kBothOutputs, {}, {}};
}

// damaged("db/QMXTransDB.pdb", 1, 3) gives "Warning: db/QMXTransDB.pdb is damaged: 1 of 3 records
// could not be read\n".
std::string damaged(const std::string& path, int unreadable, int listed) {
  return "Warning: " + path + " is damaged: " + std::to_string(unreadable) + " of " +
         std::to_string(listed) + " records could not be read\n";
}

// A damaged transaction database: what can be read is exported, the run fails.
Case damagedTransactions(const std::string& name, const Bytes& trans, int unreadable, int listed,
                         std::vector<std::string> payees) {
  // Both outputs must exist and hold the readable payees, even though the run ends with status 1.
  return {name,
          goodList().build(),
          trans,
          kExport,
          1,
          "",
          damaged(kTransactionPath, unreadable, listed),
          false,
          kBothOutputs,
          {},
          payees,
          {}};
}

// Status 0, with both console streams empty.
Case exportsCleanly(const std::string& name, const Bytes& list, const Bytes& trans,
                    std::vector<std::string> payees, std::vector<Cell> cells = {}) {
  return {name, list, trans, kExport, 0, "", "", false, kBothOutputs, {}, payees, cells};
}

// Exports everything, with a warning on standard error and status 0.
Case exportsWithWarning(const std::string& name, const Bytes& list, const Bytes& trans,
                        const std::string& err, std::vector<std::string> payees,
                        std::vector<Cell> cells = {}) {
  return {name, list, trans, kExport, 0, "", err, false, kBothOutputs, {}, payees, cells};
}

// Both databases are good; only the output path is at fault, so the named file must not be a
// regular file afterwards.
Case refused(const std::string& name, std::vector<std::string> arguments, const std::string& file,
             const std::string& err, bool errIsPattern) {
  return {name,
          goodList().build(),
          threeTransactions().build(),
          arguments,
          1,
          "",
          err,
          errIsPattern,
          {},
          {file},
          {},
          {}};
}

std::vector<Case> cases() {
  const Bytes list = goodList().build();
  // The number of records in the sample list. The list rows use it to predict the counts in their
  // warnings.
  const int listRecords = static_cast<int>(goodList().entries.size());
  const Bytes trans = threeTransactions().build();
  const ThirdRecord third = thirdRecord();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double huge = std::ldexp(1.0, 70);
  Txn hugeYen = txn("huge yen", huge);
  hugeYen.currencyId = kYen;
  // The cells expect the 150-character payee cut to 99, the 30-digit number to 19 and the
  // 400-character memo to 304.
  Txn overlong = txn(std::string(150, 'P'));
  overlong.checkNumber = std::string(30, '9');
  overlong.memo = std::string(400, 'M');
  // With kinds 0, 1, 3 and 256 mixed in, the row expects "First", of kind 2, as the only CSV line.
  Txn kind0 = txn("kind 0"), kind1 = txn("kind 1"), kind3 = txn("kind 3"), kind256 = txn("256");
  kind0.entryKind = 0;
  kind1.entryKind = 1;
  kind3.entryKind = 3;
  kind256.entryKind = 256;
  PdbFile oddKinds = goodList();
  // Two records whose first two bytes are 0x0004 and 0xFFFF, each followed by a one-letter text.
  // The row expects them skipped without any warning.
  oddKinds.addRecord({0x00, 0x04, 'x', 0}, 0x50);
  oddKinds.addRecord({0xFF, 0xFF, 'y', 0}, 0x51);
  PdbFile countTooLarge = threeTransactions();
  // The header claims 60000 records while three are listed. The warning is matched as a pattern,
  // since its unreadable count is not fixed.
  countTooLarge.recordCount = 60000;
  const std::string missingBackup = "Error: Unable to locate QMX's backup files\nLooked in db/: ";

  // The cut offsets follow the header layout the rows name: the type ends before 64, the creator
  // runs from 64 to 67, the record count ends at 77, and the record list starts at 78. A file cut
  // before its count lists nothing, which gives 0 of 0.
  return {
      {"list file missing",
       std::nullopt,
       trans,
       kExport,
       1,
       "",
       missingBackup + "QMXListDB.pdb is not there\n",
       false,
       {},
       kBothOutputs,
       {},
       {}},
      {"transaction file missing",
       list,
       std::nullopt,
       kExport,
       1,
       "",
       missingBackup + "QMXTransDB.pdb is not there\n",
       false,
       {},
       kBothOutputs,
       {},
       {}},
      notRead("list file empty", Bytes(), trans, kUnableList),
      notRead("transaction file empty", list, Bytes(), kUnableTransactions),
      notRead("list shorter than its header, cut before the creator", cut(list, 64), trans,
              kUnableList),
      notRead("list cut inside the creator", cut(list, 66), trans, kUnableList),
      notRead("transactions cut inside the type", list, cut(trans, 62), kUnableTransactions),
      notRead("list creator in small letters", withIdentity(goodList(), "qz05", "Dat1").build(),
              trans, kUnableList),
      notRead("list creator in mixed letters", withIdentity(goodList(), "Qz05", "Dat1").build(),
              trans, kUnableList),
      notRead("list creator one character short", withIdentity(goodList(), "QZ0", "Dat1").build(),
              trans, kUnableList),
      notRead("list of another creator", withIdentity(goodList(), "QZ06", "Dat1").build(), trans,
              kUnableList),
      notRead("list type in small letters", withIdentity(goodList(), "QZ05", "dat1").build(), trans,
              kUnableList),
      notRead("list type in capitals", withIdentity(goodList(), "QZ05", "DAT1").build(), trans,
              kUnableList),
      notRead("transaction database in place of the list",
              withIdentity(goodList(), "QZ05", "Dat2").build(), trans, kUnableList),
      notRead("transaction type in small letters", list,
              withIdentity(threeTransactions(), "QZ05", "dat2").build(), kUnableTransactions),
      notRead("transaction creator in small letters", list,
              withIdentity(threeTransactions(), "qz05", "Dat2").build(), kUnableTransactions),
      notRead("list database in place of the transactions", list,
              withIdentity(threeTransactions(), "QZ05", "Dat1").build(), kUnableTransactions),
      notRead("both foreign: the transactions are not read after the list",
              withIdentity(goodList(), "ABCD", "Dat1").build(), Bytes(), kUnableList),

      damagedTransactions("cut in the header after the creator", cut(trans, 70), 0, 0, {}),
      damagedTransactions("cut inside the record count", cut(trans, 77), 0, 0, {}),
      damagedTransactions("cut inside the record list", cut(trans, 78 + 8 + 3), 3, 3, {}),
      damagedTransactions("cut inside the gap", cut(trans, 78 + 24 + 1), 3, 3, {}),
      damagedTransactions("cut inside the application-info block", cut(trans, 78 + 24 + 2 + 100), 3,
                          3, {}),
      damagedTransactions("cut at the start of the last record", cut(trans, third.start), 1, 3,
                          {"First", "Second"}),
      damagedTransactions("cut inside the fixed part of the last record",
                          cut(trans, third.start + 20), 1, 3, {"First", "Second"}),
      damagedTransactions("cut inside the payee", cut(trans, third.payee + 2), 1, 3,
                          {"First", "Second"}),
      damagedTransactions("cut inside the number", cut(trans, third.checkNumber + 1), 1, 3,
                          {"First", "Second"}),
      damagedTransactions("cut inside the memo", cut(trans, third.memo + 2), 1, 3,
                          {"First", "Second"}),
      damagedTransactions("last memo without its NUL", cut(trans, trans.size() - 1), 1, 3,
                          {"First", "Second"}),
      damagedTransactions("record offset far past the end",
                          withEntryAt(threeTransactions(), 0xFFFFFFF0u).build(), 1, 4, kAllPayees),
      damagedTransactions(
          "record offset at the end of the file",
          withEntryAt(threeTransactions(), sizeWithOneMoreEntry(threeTransactions())).build(), 1, 4,
          kAllPayees),
      // The record listed inside the third one ends the third one's bytes,
      // so both are damaged.
      damagedTransactions(
          "record running past the end of the file",
          withEntryAt(threeTransactions(), sizeWithOneMoreEntry(threeTransactions()) - 10).build(),
          2, 4, {"First", "Second"}),
      damagedTransactions("memo without its NUL ends at the next record",
                          middleMemoWithoutNul().build(), 1, 3, {"First", "Third"}),
      damagedTransactions("memo without its NUL, listed twice",
                          [] {
                            PdbFile file = middleMemoWithoutNul();
                            // Lists the NUL-less second record a second time, so both of its
                            // listings fail: 2 of 4.
                            file.entries.push_back(file.entries[1]);
                            return file.build();
                          }(),
                          2, 4, {"First", "Third"}),
      damagedTransactions("thousands of records without any NUL, most at one offset",
                          nulFreeRecordsAfterThree(2000, 6000).build(), 8000, 8003, kAllPayees),
      {"list account name without its NUL ends at the next record",
       listWithNameRunningOn().build(),
       trans,
       kExport,
       1,
       "",
       damaged(kListPath, 1, listRecords + 2),
       false,
       kBothOutputs,
       {},
       kAllPayees,
       {}},
      {"record count far larger than the file",
       list,
       countTooLarge.build(),
       kExport,
       1,
       "",
       "Warning: db/QMXTransDB\\.pdb is damaged: [0-9]+ of 60000 records could not be read\n",
       true,
       kBothOutputs,
       {},
       kAllPayees,
       {}},
      {"list cut inside its last text",
       cut(list, list.size() - 2),
       trans,
       kExport,
       1,
       "",
       damaged(kListPath, 1, listRecords),
       false,
       kBothOutputs,
       {},
       kAllPayees,
       {}},
      {"list cut inside its application-info block",
       cut(list, 78 + 8 * listRecords + 2 + 10),
       trans,
       kExport,
       1,
       "",
       damaged(kListPath, listRecords, listRecords),
       false,
       kBothOutputs,
       {},
       kAllPayees,
       {}},

      exportsCleanly("unknown list record kinds are skipped", oddKinds.build(), trans, kAllPayees),
      exportsCleanly("only entry kind 2 is exported", list,
                     transactionFile({kind0, txn("First"), kind1, kind3, kind256}).build(),
                     {"First"}),
      exportsCleanly("overlong texts are cut to their fields",
                     goodList(std::string(60, 'A'), std::string(70, 'C')).build(),
                     transactionFile({overlong, txn("Next")}).build(),
                     {std::string(99, 'P'), "Next"},
                     {{0, 3, std::string(49, 'A')},
                      {0, 11, std::string(19, '9')},
                      {0, 12, std::string(50, 'C')},
                      {0, 17, std::string(304, 'M')},
                      {1, 11, "100"}}),
      // The CSV has them as stored; no importer could book them from the QIF.
      exportsWithWarning("amounts that are no ordinary numbers", list,
                         transactionFile({txn("nan", nan), txn("inf", inf), txn("-inf", -inf),
                                          txn("huge", huge), txn("-huge", -huge), hugeYen})
                             .build(),
                         "Warning: 6 transactions left out of the QIF file: their amount is not a "
                         "number, or too large for an importer (15 or more whole digits); the CSV "
                         "has them as stored\n",
                         {"nan", "inf", "-inf", "huge", "-huge", "huge yen"},
                         {{0, 6, "nan"},
                          {1, 6, "inf"},
                          {2, 6, "-inf"},
                          {2, 9, "-inf"},
                          {3, 6, kTwoToThe70 + ".00"},
                          {4, 6, "-" + kTwoToThe70 + ".00"},
                          {5, 6, kTwoToThe70}}),

      {"invalid -from date",
       list,
       trans,
       exportWith({"-from", "13/45/2004", "-o", "out/x.csv"}),
       1,
       "",
       "Invalid date: 13/45/2004 (expected MM/DD/YYYY)\n",
       false,
       {},
       {"out/x.csv"},
       {},
       {}},
      {"invalid -to date",
       list,
       trans,
       exportWith({"-to", "2004-01-15", "-q", "out/x.qif"}),
       1,
       "",
       "Invalid date: 2004-01-15 (expected MM/DD/YYYY)\n",
       false,
       {},
       {"out/x.qif"},
       {},
       {}},
      {"invalid day-first date",
       list,
       trans,
       exportWith({"-from", "01/13/2004", "-d", "day", "-o", "out/x.csv"}),
       1,
       "",
       "Invalid date: 01/13/2004 (expected DD/MM/YYYY)\n",
       false,
       {},
       {"out/x.csv"},
       {},
       {}},

      refused("CSV output is the transaction database", exportWith({"-o", kTransactionPath}),
              "out/x.csv", ".*db/QMXTransDB\\.pdb.*\n", true),
      refused("QIF output is the list database", exportWith({"-q", kListPath}), "out/x.qif",
              ".*db/QMXListDB\\.pdb.*\n", true),
      refused("output names the list database by another path",
              exportWith({"-o", "out/x.csv", "-q", "db/../db/QMXListDB.pdb"}), "out/x.csv",
              ".*QMXListDB\\.pdb.*\n", true),
      {"CSV output is a folder",
       list,
       trans,
       exportWith({"-o", "out/folder.csv"}),
       1,
       "",
       "Refusing to write out/folder.csv: it names a folder, not a file\n",
       false,
       {},
       {"out/folder.csv"},
       {},
       {},
       {"out/folder.csv"}},
      {"QIF output in a missing folder",
       list,
       trans,
       exportWith({"-q", "out/none/x.qif"}),
       1,
       "",
       "Unable to write output file: out/none/x.qif (No such file or directory)\n",
       false,
       {},
       {"out/none/x.qif"},
       {},
       {}},
      {"QIF output below a file",
       list,
       trans,
       exportWith({"-q", "db/QMXListDB.pdb/x.qif"}),
       1,
       "",
       "Unable to write output file: db/QMXListDB.pdb/x.qif (Not a directory)\n",
       false,
       {},
       {},
       {},
       {}},
  };
}

// The fields of one CSV line; none of the fields in these rows holds a quote.
std::vector<std::string> csvFields(const std::string& line) {
  // Takes a line that starts and ends with a quote and splits it at each "," between quotes. For
  // example, "a","b" gives a and b.
  std::vector<std::string> fields;
  const std::string separator = "\",\"";
  std::string inner = line.substr(1, line.size() - 2);
  size_t start = 0;
  for (size_t end; (end = inner.find(separator, start)) != std::string::npos;
       start = end + separator.size()) {
    fields.push_back(inner.substr(start, end - start));
  }
  fields.push_back(inner.substr(start));
  return fields;
}

// Only lines that end in '\n' are kept: text after the last newline is dropped, and an empty file
// gives no lines.
std::vector<std::vector<std::string>> csvLines(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  size_t start = 0;
  for (size_t end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(csvFields(csv.substr(start, end - start)));
  }
  return lines;
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> folderContents(const std::string& folder) {
  // Holds only the top level, keyed by file name. Anything that is not a regular file shows as
  // "(not a file)", so a folder made in db/ also counts as a change.
  std::map<std::string, std::string> contents;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    contents[item.path().filename().string()] =
        item.is_regular_file() ? readFileBytes(item.path().string()) : "(not a file)";
  }
  return contents;
}

void checkCsv(const Case& c, const std::string& folder) {
  const auto lines = csvLines(readFileBytes(folder + "/out/x.csv"));
  // ASSERT stops here on a wrong count, before the loop indexes csvPayees by line.
  ASSERT_EQ(lines.size(), c.csvPayees->size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Every exported line must have all 17 columns, even when its texts were cut.
    ASSERT_EQ(lines[i].size(), 17u) << "line " << i;
    EXPECT_EQ(lines[i][3], (*c.csvPayees)[i]) << "line " << i;
  }
  for (const Cell& cell : c.cells) {
    // Stops before indexing when the cell names a line the CSV lacks.
    ASSERT_LT(cell.line, lines.size());
    EXPECT_EQ(lines[cell.line][cell.column - 1], cell.text)
        << "line " << cell.line << ", column " << cell.column;
  }
}

void runCase(const Case& c) {
  // Each row gets a scratch folder of its own, so no file of one row can be seen by the next.
  const ScratchFolder scratch;
  const std::string& folder = scratch.path();
  // An empty path would turn the folders below into "/db" and "/out" at the file system root.
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder + "/db");
  std::filesystem::create_directories(folder + "/out");
  for (const std::string& made : c.folders) {
    std::filesystem::create_directories(folder + "/" + made);
  }
  if (c.list) {
    ASSERT_TRUE(fixture::writeFile(folder + "/" + kListPath, *c.list));
  }
  if (c.transactions) {
    ASSERT_TRUE(fixture::writeFile(folder + "/" + kTransactionPath, *c.transactions));
  }
  // Taken after the inputs are written and before the run; the comparison at the end proves the
  // program changed nothing in db/.
  const auto inputsBefore = folderContents(folder + "/db");

  // Runs with the scratch folder as the working folder, so the relative paths in the arguments
  // resolve inside it.
  const ProgramResult r = runProgramIn(folder, QMX_BINARY, c.arguments);

  EXPECT_EQ(r.exitStatus, c.exitStatus);
  EXPECT_EQ(r.out, c.out);
  if (c.errIsPattern) {
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << r.err;
  } else {
    EXPECT_EQ(r.err, c.err);
  }
  for (const std::string& name : c.written)
    EXPECT_TRUE(fileExists(folder + "/" + name)) << name;
  for (const std::string& name : c.notWritten) {
    EXPECT_FALSE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
  }
  if (c.csvPayees)
    checkCsv(c, folder);
  // Compares names and bytes, so a new, removed or altered file in db/ all fail the row.
  EXPECT_EQ(folderContents(folder + "/db"), inputsBefore) << "the backup folder changed";
}

TEST(MalformedInput, EveryKindOfBadInputHasItsDefinedOutcome) {
  // An ASSERT failure in runCase returns only from runCase, so the remaining rows still run.
  for (const Case& c : cases()) {
    // Adds the row's name to every failure message reported inside runCase.
    SCOPED_TRACE(c.name);
    runCase(c);
  }
}

}  // namespace
