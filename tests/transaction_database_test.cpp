/*
 * Tests for TransactionDatabase, which turns a transaction database image into three collections
 * (regular transactions and the kind-0 and kind-1 entries) plus a 276-byte appInfo block and a
 * damage report. Each test builds a file with the fixture's PdbFile and transactionRecord
 * builders, often patching single record bytes, then reads it with readImage or from disk with
 * read. The cases pin down the byte layout of a record, how text fields are cut, how damaged or
 * cut records are counted without stopping the read, and that a failed read leaves the object
 * empty even after an earlier successful one.
 */
#include "pdb/transaction_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdb_builder.h"
#include "scratch_folder.h"

namespace {

using fixture::Bytes;

// Every test that uses this helper expects the image to be accepted; a rejected image is reported
// here as a failure while the returned, emptied database is still checked.
TransactionDatabase readTransactions(const fixture::PdbFile& file) {
  TransactionDatabase db;
  EXPECT_TRUE(db.readImage(file.build()));
  return db;
}

// Values at the edges of their fields: the last minute of a year, a negative amount, an account
// amount that needs a double's full precision, and a memo with a line feed to show texts are not
// split at line ends.
fixture::Txn sampleTxn() {
  fixture::Txn txn;
  txn.day = 31;
  txn.month = 12;
  txn.year = 2003;
  txn.hour = 23;
  txn.minute = 59;
  txn.accountId = 0x000101;
  txn.transferAccountId = 0x000102;
  txn.categoryId = 0x000301;
  txn.currencyId = 0x000201;
  txn.amount = -12.34;
  txn.accountAmount = 1e9 + 0.5;
  txn.debit = true;
  txn.tax = true;
  txn.cleared = true;
  txn.reconciled = false;
  txn.payee = "Corner Shop";
  txn.checkNumber = "1042";
  txn.memo = "first line\nsecond line";
  return txn;
}

TEST(TransactionDatabaseTest, ReadsEveryField) {
  fixture::PdbFile file = fixture::transactionFile();
  // Bytes 0 and 275 are the two ends of the 276-byte appInfo block, so a shifted or shortened copy
  // would fail one of them.
  file.appInfo[0] = 0x12;
  file.appInfo[275] = 0x34;
  file.addRecord(fixture::transactionRecord(sampleTxn()), 0x000501);
  TransactionDatabase db = readTransactions(file);
  EXPECT_FALSE(db.damage.damaged());
  EXPECT_EQ(db.appInfo[0], 0x12);
  EXPECT_EQ(db.appInfo[275], 0x34);
  ASSERT_EQ(db.transactions.size(), 1u);
  const TransactionRecord& t = db.transactions[0];
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.year, 2003);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  // Records from transactionRecord carry entry kind 2, the kind that lands in transactions; the
  // aux fields below also come from that builder, since sampleTxn does not set them.
  EXPECT_EQ(t.entryKind, 2);
  EXPECT_EQ(t.accountId, 0x000101u);
  EXPECT_EQ(t.transferAccountId, 0x000102u);
  EXPECT_EQ(t.categoryId, 0x000301u);
  EXPECT_EQ(t.currencyId, 0x000201u);
  EXPECT_EQ(t.amount, -12.34);
  EXPECT_EQ(t.accountAmount, 1e9 + 0.5);
  EXPECT_EQ(t.isDebit, 1);
  EXPECT_EQ(t.auxByte1, 0x5A);
  EXPECT_EQ(t.auxValue, 0x01020304u);  // at record offset 42, unaligned
  EXPECT_EQ(t.auxWord, 0x0506);
  EXPECT_EQ(t.isTax, 1);
  EXPECT_EQ(t.isCleared, 1);
  EXPECT_EQ(t.isReconciled, 0);
  EXPECT_EQ(fieldText(t.payee), "Corner Shop");
  EXPECT_EQ(fieldText(t.checkNumber), "1042");
  EXPECT_EQ(fieldText(t.memo), "first line\nsecond line");  // line feeds kept
  EXPECT_TRUE(db.kind0Entries.empty());
  EXPECT_TRUE(db.kind1Entries.empty());
}

TEST(TransactionDatabaseTest, YearAndAmountFromTheirRawBytes) {
  Bytes record = fixture::transactionRecord({});
  // The year is big-endian at bytes 2 and 3: 0x07D2 is 2002.
  record[2] = 0x07;
  record[3] = 0xD2;
  // A big-endian IEEE double at offset 24: 0x4059 followed by zero bytes is 100.0.
  const uint8_t amount[8] = {0x40, 0x59, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(amount), std::end(amount), record.begin() + 24);
  record[9] = 0x80;  // account ID 00 80 00 00
  fixture::PdbFile file = fixture::transactionFile();
  file.addRecord(record, 1);
  TransactionDatabase db = readTransactions(file);
  ASSERT_EQ(db.transactions.size(), 1u);
  EXPECT_EQ(db.transactions[0].year, 2002);
  EXPECT_EQ(db.transactions[0].amount, 100.0);
  EXPECT_EQ(db.transactions[0].accountId, 0x00800000u);
}

TEST(TransactionDatabaseTest, SignedDateBytes) {
  Bytes record = fixture::transactionRecord({});
  // Day is one signed byte and year a signed 16-bit value, so 0xFF reads as -1 and 0xFFFE as -2
  // instead of 255 and 65534.
  record[0] = 0xFF;  // day -1
  record[2] = 0xFF;  // year -2
  record[3] = 0xFE;
  fixture::PdbFile file = fixture::transactionFile();
  file.addRecord(record, 1);
  TransactionDatabase db = readTransactions(file);
  ASSERT_EQ(db.transactions.size(), 1u);
  EXPECT_EQ(db.transactions[0].day, -1);
  EXPECT_EQ(db.transactions[0].year, -2);
}

struct KindCase {
  uint8_t high, low;
  size_t kind0, kind1, regular;
};

TEST(TransactionDatabaseTest, EntryKindDecidesTheCollection) {
  // Bytes 6 and 7 hold the entry kind as a big-endian 16-bit value: 0 and 1 go to their own lists,
  // 2 to transactions, and any other value, including 0x0100 and 0x0202, is dropped.
  const KindCase cases[] = {
      {0x00, 0x00, 1, 0, 0}, {0x00, 0x01, 0, 1, 0}, {0x00, 0x02, 0, 0, 1}, {0x00, 0x03, 0, 0, 0},
      {0x01, 0x00, 0, 0, 0}, {0x02, 0x02, 0, 0, 0}, {0xFF, 0xFF, 0, 0, 0},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.high * 256 + c.low);
    Bytes record = fixture::transactionRecord({});
    record[6] = c.high;
    record[7] = c.low;
    fixture::PdbFile file = fixture::transactionFile();
    file.addRecord(record, 1);
    TransactionDatabase db = readTransactions(file);
    EXPECT_EQ(db.kind0Entries.size(), c.kind0);
    EXPECT_EQ(db.kind1Entries.size(), c.kind1);
    EXPECT_EQ(db.transactions.size(), c.regular);
    EXPECT_FALSE(db.damage.damaged());  // dropped kinds are not damage
  }
}

TEST(TransactionDatabaseTest, RecordListOrderDuplicatesAndSharedOffsets) {
  fixture::PdbFile file = fixture::transactionFile();
  fixture::Txn txn;
  txn.year = 2005;
  txn.payee = "late";
  file.addRecord(fixture::transactionRecord(txn), 7);
  txn.year = 2001;
  txn.payee = "early";
  // Attribute 0x80 on this second entry under the same ID does not stop it from being read.
  file.addRecord(fixture::transactionRecord(txn), 7, 0x80);  // same ID, deleted
  file.entries.push_back(file.entries[0]);                   // the first record again
  file.entries.back().uniqueId = 0xABCDEF;                   // under an ID of its own
  file.entries.back().attributes = 0x40;
  // After the swap the record list names the later-added "early" record first, so the result
  // follows list order rather than the order of the record bytes.
  std::swap(file.entries[0], file.entries[1]);
  TransactionDatabase db = readTransactions(file);
  ASSERT_EQ(db.transactions.size(), 3u);
  EXPECT_EQ(fieldText(db.transactions[0].payee), "early");
  EXPECT_EQ(fieldText(db.transactions[1].payee), "late");
  EXPECT_EQ(fieldText(db.transactions[2].payee), "late");
  // Each transaction carries its own entry's 24-bit ID, the attribute byte
  // left out, also where two entries share one record's bytes.
  EXPECT_EQ(db.transactions[0].uniqueId, 7u);
  EXPECT_EQ(db.transactions[1].uniqueId, 7u);
  EXPECT_EQ(db.transactions[2].uniqueId, 0xABCDEFu);
}

TEST(TransactionDatabaseTest, NoRecords) {
  TransactionDatabase db = readTransactions(fixture::transactionFile());
  EXPECT_TRUE(db.transactions.empty());
  EXPECT_TRUE(db.kind0Entries.empty());
  EXPECT_TRUE(db.kind1Entries.empty());
  EXPECT_FALSE(db.damage.damaged());
}

TEST(TransactionDatabaseTest, OverlongTextsAreCutAndTheNextTextStaysInStep) {
  fixture::PdbFile file = fixture::transactionFile();
  fixture::Txn txn;
  // Stored lengths of 150, 25 and 500 exceed the limits the reader keeps (99, 19 and 304 bytes);
  // the second record, exactly at those limits, must come back whole.
  txn.payee = std::string(150, 'p');
  txn.checkNumber = std::string(25, 'c');
  txn.memo = std::string(500, 'm');
  file.addRecord(fixture::transactionRecord(txn), 1);
  txn.payee = std::string(99, 'P');
  txn.checkNumber = std::string(19, 'C');
  txn.memo = std::string(304, 'M');
  file.addRecord(fixture::transactionRecord(txn), 2);
  TransactionDatabase db = readTransactions(file);
  ASSERT_EQ(db.transactions.size(), 2u);
  const char letters[2][3] = {{'p', 'c', 'm'}, {'P', 'C', 'M'}};
  for (size_t i = 0; i < 2; ++i) {
    // The check number after an overlong payee still reads as all 'c', so the reader skips the
    // rest of a cut text up to its NUL before reading the next field.
    EXPECT_EQ(fieldText(db.transactions[i].payee), std::string(99, letters[i][0]));
    EXPECT_EQ(fieldText(db.transactions[i].checkNumber), std::string(19, letters[i][1]));
    EXPECT_EQ(fieldText(db.transactions[i].memo), std::string(304, letters[i][2]));
  }
}

struct CutCase {
  const char* where;
  size_t keep;  // bytes of the last record left in the file
  bool readable;
};

TEST(TransactionDatabaseTest, RecordsCutOffByTheEndOfTheFileAreUnreadable) {
  fixture::Txn txn;
  // The fixed part is 53 bytes, so each text with its NUL follows right after it.
  txn.payee = "Pay";      // record offsets 53..56
  txn.checkNumber = "7";  // 57..58
  txn.memo = "Memo";      // 59..63
  const Bytes last = fixture::transactionRecord(txn);
  ASSERT_EQ(last.size(), 64u);
  const CutCase cases[] = {
      {"nothing of it", 0, false},
      {"inside the date", 3, false},
      {"inside auxValue", 44, false},
      {"end of the fixed part", 53, false},
      {"inside the payee", 55, false},
      {"payee without its NUL", 56, false},
      {"inside the check number", 58, false},
      {"inside the memo", 61, false},
      {"memo without its NUL", 63, false},
      {"whole, ending the file", 64, true},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.where);
    fixture::PdbFile file = fixture::transactionFile();
    file.addRecord(fixture::transactionRecord(sampleTxn()), 1);
    file.addRecord(last, 2);
    Bytes image = file.build();
    // The last record's bytes end the image, so dropping last.size() - keep bytes leaves keep
    // bytes of it; for keep 56 that is 8 bytes dropped, leaving "Pay" without its NUL.
    image.resize(image.size() - (last.size() - c.keep));
    TransactionDatabase db;
    // A cut record is counted in unreadableRecords while readImage still succeeds, the earlier
    // record stays readable, and structureCutOff stays false because the record list itself is
    // whole.
    EXPECT_TRUE(db.readImage(image));
    ASSERT_EQ(db.transactions.size(), c.readable ? 2u : 1u);
    EXPECT_EQ(fieldText(db.transactions[0].payee), "Corner Shop");
    EXPECT_EQ(db.damage.unreadableRecords, c.readable ? 0u : 1u);
    EXPECT_FALSE(db.damage.structureCutOff);
  }
}

TEST(TransactionDatabaseTest, EmptyTextsEndRightAfterTheFixedPart) {
  const Bytes record = fixture::transactionRecord({});
  // 53 fixed bytes plus three lone NULs for the empty payee, check number and memo.
  ASSERT_EQ(record.size(), 56u);
  fixture::PdbFile file = fixture::transactionFile();
  file.addRecord(record, 1);
  TransactionDatabase db = readTransactions(file);
  ASSERT_EQ(db.transactions.size(), 1u);
  EXPECT_EQ(fieldText(db.transactions[0].payee), "");
  EXPECT_EQ(fieldText(db.transactions[0].memo), "");
}

TEST(TransactionDatabaseTest, UnreadableRecordsDoNotStopTheFollowingOnes) {
  fixture::PdbFile file = fixture::transactionFile();
  fixture::Txn txn;
  txn.payee = "good";
  file.addRecord(fixture::transactionRecord(txn), 1);
  // The two entries inserted ahead of the good one, with first fields 0xFFFFFFFF and 2^31, cannot
  // be read; each is counted as unreadable and recordCount counts all three list entries.
  file.entries.insert(file.entries.begin(), {0xFFFFFFFFu, false, 0, 2});
  file.entries.insert(file.entries.begin(), {1u << 31, false, 0, 3});
  TransactionDatabase db = readTransactions(file);
  ASSERT_EQ(db.transactions.size(), 1u);
  EXPECT_EQ(fieldText(db.transactions[0].payee), "good");
  EXPECT_EQ(db.damage.unreadableRecords, 2u);
  EXPECT_EQ(db.damage.recordCount, 3u);
}

TEST(TransactionDatabaseTest, LargestRecordCountIsReadWhole) {
  fixture::PdbFile file = fixture::transactionFile();
  fixture::Txn txn;
  // 0xFFFF (65535) records; day cycles through 1 to 28, so the last record, 0xFFFE, has day 1 + 14
  // = 15.
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    txn.day = 1 + static_cast<int>(i % 28);
    txn.accountId = i;
    file.addRecord(fixture::transactionRecord(txn), i);
  }
  TransactionDatabase db = readTransactions(file);
  ASSERT_EQ(db.transactions.size(), 0xFFFFu);
  EXPECT_EQ(db.transactions.capacity(), 0xFFFFu);  // reserved once, never regrown
  EXPECT_EQ(db.transactions[0xFFFE].accountId, 0xFFFEu);
  EXPECT_EQ(db.transactions[0xFFFE].day, 1 + 0xFFFE % 28);
  EXPECT_FALSE(db.damage.damaged());
}

struct FailureCase {
  const char* what;
  Bytes image;
};

TEST(TransactionDatabaseTest, ForeignFilesLeaveNothingBehind) {
  fixture::PdbFile good = fixture::transactionFile();
  // appInfo is filled with 0x77 so any bytes left over from the good read would show after a
  // failed one.
  good.appInfo.assign(276, 0x77);
  good.addRecord(fixture::transactionRecord(sampleTxn()), 1);
  fixture::PdbFile listType = good;
  listType.type = "Dat1";
  fixture::PdbFile lowerType = good;
  lowerType.type = "dat2";
  fixture::PdbFile otherCreator = good;
  otherCreator.creator = "qz05";
  const Bytes whole = good.build();
  const FailureCase cases[] = {
      {"empty file", {}},
      {"67 bytes", Bytes(whole.begin(), whole.begin() + 67)},
      {"list database", listType.build()},
      {"type in lower case", lowerType.build()},
      {"creator in lower case", otherCreator.build()},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TransactionDatabase db;
    // Each case first fills the database from the good image, so the checks below prove that a
    // failed read clears transactions, both entry lists, appInfo and the damage report.
    ASSERT_TRUE(db.readImage(whole));
    EXPECT_FALSE(db.readImage(c.image));
    EXPECT_TRUE(db.transactions.empty());
    EXPECT_TRUE(db.kind0Entries.empty());
    EXPECT_TRUE(db.kind1Entries.empty());
    EXPECT_EQ(db.appInfo, (std::array<uint8_t, 276>{}));
    EXPECT_FALSE(db.damage.damaged());
  }
}

TEST(TransactionDatabaseTest, ReadsFromDiskAndFailsForMissingFile) {
  fixture::PdbFile file = fixture::transactionFile();
  file.addRecord(fixture::transactionRecord(sampleTxn()), 1);
  const std::string path = ::testing::TempDir() + "/QMXTransDB.pdb";
  ASSERT_TRUE(fixture::writeFile(path, file.build()));
  TransactionDatabase db;
  ASSERT_TRUE(db.read(path));
  ASSERT_EQ(db.transactions.size(), 1u);
  EXPECT_EQ(fieldText(db.transactions[0].memo), "first line\nsecond line");
  // A missing file fails and, like a foreign image, leaves no transactions from the earlier read.
  EXPECT_FALSE(db.read(::testing::TempDir() + "/no_such_QMXTransDB.pdb"));
  EXPECT_TRUE(db.transactions.empty());
  EXPECT_FALSE(db.read(::testing::TempDir()));  // a folder
}

// The file is read through a window; whatever order the record list gives,
// and however the file ends, it reads exactly as its image in memory does.
TEST(TransactionDatabaseTest, FileReadsLikeItsImageInAnyRecordOrder) {
  // Payee lengths up to 139 and memo lengths up to 399 mix texts under and over the cut limits
  // across 3000 records.
  fixture::PdbFile file = fixture::transactionFile();
  for (uint32_t i = 0; i < 3000; ++i) {
    fixture::Txn txn = sampleTxn();
    txn.day = 1 + static_cast<int>(i % 28);
    txn.accountId = i;
    txn.payee = std::string(i % 140, static_cast<char>('a' + i % 26));
    txn.memo = std::string((i * 37) % 400, 'm');
    file.addRecord(fixture::transactionRecord(txn), i);
  }
  // Listed backwards, then in strides, with a few entries twice.
  std::vector<fixture::Entry> entries(file.entries.rbegin(), file.entries.rend());
  // Every seventh position i appends the entry at (i * 389) % 3000, 429 extra entries in all, so
  // some records are listed twice and reads jump about the file.
  for (size_t i = 0; i < file.entries.size(); i += 7)
    entries.push_back(file.entries[(i * 389) % file.entries.size()]);
  file.entries = entries;
  const Bytes whole = file.build();
  const ScratchFolder folder;
  // The three lengths give a whole file, one missing its last 1000 bytes and one cut in half,
  // where many records become unreadable; the file read and the image read must agree in each
  // case.
  for (size_t length : {whole.size(), whole.size() - 1000, whole.size() / 2}) {
    SCOPED_TRACE(length);
    const Bytes image(whole.begin(), whole.begin() + static_cast<long>(length));
    const std::string path = folder / "QMXTransDB.pdb";
    ASSERT_TRUE(fixture::writeFile(path, image));
    TransactionDatabase fromFile;
    TransactionDatabase fromImage;
    ASSERT_TRUE(fromFile.read(path));
    ASSERT_TRUE(fromImage.readImage(image));
    EXPECT_EQ(fromFile.damage.unreadableRecords, fromImage.damage.unreadableRecords);
    ASSERT_EQ(fromFile.transactions.size(), fromImage.transactions.size());
    for (size_t i = 0; i < fromFile.transactions.size(); ++i) {
      const TransactionRecord& a = fromFile.transactions[i];
      const TransactionRecord& b = fromImage.transactions[i];
      ASSERT_EQ(a.accountId, b.accountId) << i;
      ASSERT_EQ(a.day, b.day) << i;
      ASSERT_EQ(a.amount, b.amount) << i;
      ASSERT_EQ(a.payee, b.payee) << i;
      ASSERT_EQ(a.checkNumber, b.checkNumber) << i;
      ASSERT_EQ(a.memo, b.memo) << i;
    }
  }
}

}  // namespace
