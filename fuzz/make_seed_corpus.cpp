// Writes the seed corpora of the fuzz targets: list and transaction
// databases built byte by byte (typical, empty, overlong and unterminated
// texts, odd amounts and dates, shared and out-of-order record offsets,
// truncated files) and whole-pipeline inputs that pair them with run
// options. With a backup folder as second argument its two databases are
// added as well.
//
//   make_seed_corpus CORPUS_FOLDER [BACKUP_FOLDER]
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pdb_builder.h"
#include "pipeline_input.h"

using fixture::Bytes;
using fixture::PdbFile;
using fixture::Txn;

namespace {

using Seed = std::pair<std::string, Bytes>;

// The base list that other list seeds reuse. Each account's first argument is the ID of a currency
// record added below (10 and 11). Its built image also supplies the two cut seeds in main.
PdbFile typicalList() {
  PdbFile file = fixture::listFile("Unfiled");
  file.addRecord(fixture::accountRecord(10, "US Checking"), 1);
  file.addRecord(fixture::accountRecord(11, "Savings", "opened 1999"), 2, 0x80);
  file.addRecord(fixture::labelRecord("Payees"), 3);
  file.addRecord(fixture::currencyRecord(true, true, "USD"), 10);
  file.addRecord(fixture::currencyRecord(false, false, "JPY", 108.5, 0.0092), 11);
  file.addRecord(fixture::categoryRecord("Food"), 20);
  file.addRecord(fixture::categoryRecord("Rent"), 21);
  file.addRecord({0x00, 0x04, 0x01, 0x02}, 30);  // unknown kind
  file.addRecord({0xFF, 0xFF}, 31);              // negative kind
  return file;
}

PdbFile overlongList() {
  // Every text here is longer than its counterpart in typicalList, the no-account name included
  // (30 characters), and the currency code has eight characters instead of three, so each text
  // field's length limit is pushed past.
  PdbFile file = fixture::listFile(std::string(30, 'N'));
  file.addRecord(fixture::accountRecord(10, std::string(60, 'A'), std::string(400, 'x')), 1);
  file.addRecord(fixture::labelRecord(std::string(80, 'L')), 3);
  file.addRecord(fixture::currencyRecord(true, true, "EURO1234"), 10);
  file.addRecord(fixture::categoryRecord(std::string(70, 'C')), 20);
  return file;
}

// Records listed out of file order, two entries sharing one offset.
PdbFile sharedOffsetsList() {
  PdbFile file = typicalList();
  // The entry added first trades places with the one added fourth. The copy pushed next therefore
  // repeats the offset of the entry now first, under the new unique ID 40.
  std::swap(file.entries[0], file.entries[3]);
  file.entries.push_back(file.entries[0]);
  file.entries.back().uniqueId = 40;
  return file;
}

std::vector<Txn> typicalTransactions() {
  // Each line assigns several fields through the comma operator. Every other transaction is a copy
  // of rent with a few fields changed, so all of them keep its comma-bearing payee unless
  // overridden.
  Txn rent;
  rent.day = 1, rent.month = 3, rent.year = 2003, rent.hour = 9, rent.minute = 5;
  rent.accountId = 1, rent.categoryId = 21, rent.currencyId = 10;
  rent.amount = rent.accountAmount = 850.0, rent.debit = true;
  rent.cleared = true, rent.payee = "Landlord, Inc.", rent.checkNumber = "1042";
  rent.memo = "March\nand the \"deposit\"";
  Txn transfer = rent;
  transfer.day = 15, transfer.transferAccountId = 2, transfer.categoryId = 0;
  transfer.amount = transfer.accountAmount = 200.0, transfer.reconciled = true;
  transfer.payee = "Transfer", transfer.memo = "";
  Txn yen = rent;
  yen.accountId = 2, yen.currencyId = 11, yen.amount = 12345.0, yen.accountAmount = 113.78;
  yen.tax = true, yen.debit = false, yen.payee = "Tokyo", yen.checkNumber = "";
  Txn unfiled = rent;
  // Account 0, currency 0 and category 99 are absent from typicalList, whose categories are 20 and
  // 21.
  unfiled.accountId = 0, unfiled.categoryId = 99, unfiled.currencyId = 0, unfiled.payee = "Cash";
  Txn missingAccount = rent;
  // Accounts 77 and 78 are not in typicalList either, so both the account and the transfer target
  // miss.
  missingAccount.accountId = 77, missingAccount.transferAccountId = 78;
  Txn kind0 = rent, kind1 = rent, kind3 = rent;
  kind0.entryKind = 0, kind1.entryKind = 1, kind3.entryKind = 3;
  // Kinds 0, 1 and 3 sit between regular entries, and rent repeats at the end with every field
  // equal to the first.
  return {rent, transfer, yen, unfiled, missingAccount, kind0, kind1, kind3, rent};
}

std::vector<Txn> oddAmounts() {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1e300,
                           -1e300,
                           -0.0,
                           0.005,
                           -2.675,
                           std::numeric_limits<double>::denorm_min(),
                           9007199254740993.0};
  std::vector<Txn> txns;
  for (double value : values) {
    Txn txn;
    // txns.size() is read before the push, so the currency alternates 10, 11, 10, … by index. The
    // account amount is the negated value, so each odd amount also appears with its sign flipped.
    txn.accountId = 1, txn.currencyId = 10 + txns.size() % 2;
    txn.amount = value, txn.accountAmount = -value;
    txns.push_back(txn);
  }
  return txns;
}

std::vector<Txn> oddDates() {
  // Columns are day, month, year, hour and minute, in the order the loop assigns them. Only the
  // last row is an ordinary date and time.
  const int dates[][5] = {{0, 1, 2004, 0, 0},    {31, 12, 1903, 23, 59}, {1, 1, 1904, 24, 60},
                          {29, 2, 2000, -1, -1}, {29, 2, 1900, 12, 0},   {32, 13, 2004, 0, 0},
                          {-1, -1, -1, 0, 0},    {31, 4, 32767, 0, 0},   {1, 1, 1999, 5, 7}};
  std::vector<Txn> txns;
  for (const auto& date : dates) {
    Txn txn;
    txn.day = date[0], txn.month = date[1], txn.year = date[2];
    txn.hour = date[3], txn.minute = date[4], txn.accountId = 2, txn.amount = 1.25;
    txns.push_back(txn);
  }
  return txns;
}

PdbFile transactionsFile(const std::vector<Txn>& txns) {
  PdbFile file = fixture::transactionFile();
  // IDs count up from 0x1000 in vector order, so the duplicate rent in typicalTransactions still
  // gets its own ID.
  uint32_t uniqueId = 0x1000;
  for (const Txn& txn : txns)
    file.addRecord(fixture::transactionRecord(txn), uniqueId++);
  return file;
}

PdbFile overlongTransactions() {
  Txn txn;
  txn.accountId = 1, txn.amount = 5.0;
  txn.payee = std::string(150, 'P'), txn.checkNumber = std::string(30, '9');
  txn.memo = std::string(400, 'M');
  // Two identical records repeat the long payee, check number and memo.
  return transactionsFile({txn, txn});
}

// The last record's memo runs to the end of the file without its NUL.
Bytes unterminatedTransactions() {
  Bytes bytes = transactionsFile(typicalTransactions()).build();
  bytes.pop_back();
  return bytes;
}

// Texts that end only in the next record's bytes: the first record's memo
// has no NUL, and the records after it hold none at all, some listed twice.
Bytes textsPastTheirRecords() {
  std::vector<Txn> txns = typicalTransactions();
  PdbFile file = fixture::transactionFile();
  Bytes first = fixture::transactionRecord(txns[0]);
  // Dropping the last byte of this record removes the memo's NUL described above.
  first.pop_back();
  file.addRecord(first, 0x1000);
  file.addRecord(fixture::transactionRecord(txns[1]), 0x1001);
  for (uint32_t k = 0; k < 4; ++k)
    file.addRecord(Bytes(100 + 40 * k, static_cast<uint8_t>('A' + k)), 0x1002 + k);
  // Entry 3 is the 140-byte 'B' record, listed a second time under ID 0x1010.
  file.entries.push_back(file.entries[3]);
  file.entries.back().uniqueId = 0x1010;
  return file.build();
}

// An account name that ends only in the next record's bytes.
Bytes listTextPastItsRecord() {
  PdbFile file = typicalList();
  Bytes account = fixture::accountRecord(10, "Runs on", "");
  account.pop_back();
  account.pop_back();
  // The shortened account goes at the current end of the data, and its entry is placed first in
  // the list with ID 50. The category added next then provides the bytes its name runs into.
  const uint32_t offset = static_cast<uint32_t>(file.data.size());
  file.data.insert(file.data.end(), account.begin(), account.end());
  file.entries.insert(file.entries.begin(), fixture::Entry{offset, true, 0, 50});
  file.addRecord(fixture::categoryRecord("After"), 51);
  return file.build();
}

Bytes cut(Bytes bytes, size_t keep) {
  // Keeps at most keep bytes, and an image already shorter is returned unchanged. In main, keep is
  // list.size() - 3, 90 or transactions.size() - 60.
  if (bytes.size() > keep)
    bytes.resize(keep);
  return bytes;
}

Bytes readFile(const std::string& path) {
  // A missing or unreadable file yields empty bytes, which main treats as an absent backup.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeSeeds(const std::string& folder, const std::vector<Seed>& seeds) {
  // Stops at the first seed that cannot be written and leaves the seeds already written in place.
  for (const Seed& seed : seeds) {
    if (!fixture::writeFile(folder + "/" + seed.first, seed.second)) {
      std::cerr << "cannot write " << folder << "/" << seed.first << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make_seed_corpus CORPUS_FOLDER [BACKUP_FOLDER]\n";
    return 2;
  }
  const std::string corpus = argv[1];
  // Built once here and shared by the list, transaction and pipeline seeds.
  const Bytes list = typicalList().build();
  const Bytes transactions = transactionsFile(typicalTransactions()).build();
  std::vector<Seed> lists = {
      {"typical", list},
      {"empty", fixture::listFile().build()},
      {"overlong_texts", overlongList().build()},
      {"shared_offsets", sharedOffsetsList().build()},
      {"cut_in_last_record", cut(list, list.size() - 3)},
      {"cut_in_record_list", cut(list, 90)},
      {"text_past_its_record", listTextPastItsRecord()},
  };
  std::vector<Seed> transactionSeeds = {
      {"typical", transactions},
      {"empty", fixture::transactionFile().build()},
      {"odd_amounts", transactionsFile(oddAmounts()).build()},
      {"odd_dates", transactionsFile(oddDates()).build()},
      {"overlong_texts", overlongTransactions().build()},
      {"unterminated_memo", unterminatedTransactions()},
      {"texts_past_their_records", textsPastTheirRecords()},
      {"cut_in_fixed_part", cut(transactions, transactions.size() - 60)},
  };
  // The first two numbers become head bytes 0 and 1 and the next two are the day range. For
  // example, 0x15 read by the pipeline fuzzer gives (0x15 & 3) = 1, a ',' decimal symbol, then
  // ((0x15 >> 2) & 3) = 1, a '-' date separator, and ((0x15 >> 4) & 3) = 1, a '.' time separator.
  // 0xFFFF leaves the range without an upper end.
  std::vector<Seed> pipeline = {
      {"typical", packPipelineInput(0, 0, 0, 0xFFFF, list, transactions)},
      {"day_first_short_year",
       packPipelineInput(kDayFirst | kTwoDigitYear, 0x15, 0, 0xFFFF, list, transactions)},
      {"cleared_reconciled",
       packPipelineInput(kClearedOnly | kReconciledOnly, 0, 0, 0xFFFF, list, transactions)},
      {"first_account_range", packPipelineInput(2 << kAccountChoiceShift | kUseDateRange, 0x2A,
                                                36000, 36300, list, transactions)},
      {"qif_only", packPipelineInput(kNoCsvStream, 0, 0, 0xFFFF, list, transactions)},
      {"odd_amounts",
       packPipelineInput(0, 1, 0, 0xFFFF, list, transactionsFile(oddAmounts()).build())},
      {"odd_dates",
       packPipelineInput(kTwoDigitYear, 0, 0, 0xFFFF, list, transactionsFile(oddDates()).build())},
      {"overlong_texts",
       packPipelineInput(0, 0, 0, 0xFFFF, overlongList().build(), overlongTransactions().build())},
  };
  // Nothing has been written yet, so a backup folder missing either database ends the run with no
  // seeds on disk.
  if (argc > 2) {
    const std::string backup = argv[2];
    const Bytes exampleList = readFile(backup + "/QMXListDB.pdb");
    const Bytes exampleTransactions = readFile(backup + "/QMXTransDB.pdb");
    if (exampleList.empty() || exampleTransactions.empty()) {
      std::cerr << "no backup databases in " << backup << "\n";
      return 1;
    }
    lists.push_back({"example_backup", exampleList});
    transactionSeeds.push_back({"example_backup", exampleTransactions});
    pipeline.push_back(
        {"example_backup", packPipelineInput(0, 0, 0, 0xFFFF, exampleList, exampleTransactions)});
    pipeline.push_back({"example_transfers_iso_header",
                        packPipelineInput(0, kTransfers | kIsoDatesAndHeader, 0, 0xFFFF,
                                          exampleList, exampleTransactions)});
  }
  // Seeds go to the list_database, transaction_database and pipeline subfolders. The && means a
  // failure in one folder skips every folder after it.
  const bool written = writeSeeds(corpus + "/list_database", lists) &&
                       writeSeeds(corpus + "/transaction_database", transactionSeeds) &&
                       writeSeeds(corpus + "/pipeline", pipeline);
  return written ? 0 : 1;
}
