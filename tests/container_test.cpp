/*
 * Tests for the byte-level reader and the PDB container parser that the list and transaction
 * databases are built on. ByteSource supplies bytes from an in-memory image or from a file on
 * disk, and ByteReader reads big-endian numbers and NUL-terminated texts from it with a sticky
 * failure flag. readStructure turns a source into a header, record-list entries, a fixed
 * application block and a DamageReport. recordExtents and recordReader then bound each record's
 * bytes. The last tests feed cut, mutated and NUL-free images to ListDatabase and
 * TransactionDatabase and check that what they store and report stays consistent and that the
 * bytes they are handed stay proportional to the file's size.
 */
#include "pdb/container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pdb/byte_reader.h"
#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "pdb_builder.h"
#include "scratch_folder.h"

namespace {

using fixture::Bytes;

// The 17 bytes are consumed in order: 0x1234 as u16, 0x89ABCDEF as u32, 0xFFFE as i16 (-2), 0x80
// as i8 (-128), then eight bytes starting 0x40 0x59 as a big-endian IEEE double (100.0), leaving
// the position exactly at the end.
TEST(ByteReaderTest, NumbersAreBigEndian) {
  const Bytes bytes = {0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0xFF, 0xFE, 0x80,
                       0x40, 0x59, 0,    0,    0,    0,    0,    0};
  ByteSource inBytes(bytes);
  ByteReader in(inBytes);
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int16_t i16 = 0;
  int8_t i8 = 0;
  double f64 = 0;
  EXPECT_TRUE(in.readU16(&u16));
  EXPECT_TRUE(in.readU32(&u32));
  EXPECT_TRUE(in.readI16(&i16));
  EXPECT_TRUE(in.readI8(&i8));
  EXPECT_TRUE(in.readF64(&f64));
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0x89ABCDEFu);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(i8, -128);
  EXPECT_EQ(f64, 100.0);
  EXPECT_EQ(in.position, bytes.size());
  EXPECT_FALSE(in.failed);
}

// A read that does not fit leaves its target untouched and sets failed; the flag then blocks every
// later read, even after seeking back to 0.
TEST(ByteReaderTest, ReadPastEndFailsAndStaysFailed) {
  const Bytes bytes = {1, 2, 3};
  ByteSource inBytes(bytes);
  ByteReader in(inBytes);
  uint32_t value = 0xDEADBEEF;
  EXPECT_FALSE(in.readU32(&value));
  EXPECT_EQ(value, 0xDEADBEEFu);  // nothing of the three existing bytes stored
  EXPECT_TRUE(in.failed);
  uint8_t byte = 0;
  EXPECT_FALSE(in.readU8(&byte));  // would fit, but the reader has failed
  in.seek(0);
  EXPECT_FALSE(in.readU8(&byte));
  EXPECT_EQ(byte, 0);
}

// Seeking to the size itself is allowed but leaves nothing to read; seeking past it fails and
// keeps the old position. skip follows the same bound: 3 of 3 bytes succeeds, one more fails.
TEST(ByteReaderTest, SeekUpToTheEndOnly) {
  const Bytes bytes = {1, 2, 3};
  ByteSource inBytes(bytes);
  ByteReader in(inBytes);
  in.seek(3);
  EXPECT_FALSE(in.failed);
  uint8_t byte = 0;
  EXPECT_FALSE(in.readU8(&byte));

  ByteSource farBytes(bytes);
  ByteReader far(farBytes);
  far.seek(0xFFFFFFFFu);
  EXPECT_TRUE(far.failed);
  EXPECT_EQ(far.position, 0u);

  ByteSource skipperBytes(bytes);
  ByteReader skipper(skipperBytes);
  EXPECT_TRUE(skipper.skip(3));
  EXPECT_FALSE(skipper.skip(1));
}

// One row of the text-field table: the raw bytes and the expected outcome of two successive
// readText calls into 6-byte fields.
struct TextCase {
  const char* what;
  std::string bytes;  // the file's bytes, NULs included
  bool ok;
  std::string first;   // the text stored in a 6-byte field
  std::string second;  // then in a second 6-byte field
};

// A 6-byte field holds at most five characters and its terminator. Any surplus up to the NUL is
// still consumed, so "abcdefghijklmnop\0xyz\0" yields "abcde" and then "xyz". On failure, the text
// read so far is still stored and terminated.
TEST(ByteReaderTest, TextsKeepTheirFieldTerminatedAndInStep) {
  using namespace std::string_literals;
  const TextCase cases[] = {
      {"short texts", "ab\0cd\0"s, true, "ab", "cd"},
      {"empty texts", "\0\0"s, true, "", ""},
      {"five fit", "abcde\0x\0"s, true, "abcde", "x"},
      {"six are cut to five", "abcdef\0x\0"s, true, "abcde", "x"},
      {"long surplus consumed", "abcdefghijklmnop\0xyz\0"s, true, "abcde", "xyz"},
      {"second unterminated", "ab\0cd"s, false, "ab", "cd"},
      {"second missing", "ab\0"s, false, "ab", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes(c.bytes.begin(), c.bytes.end());
    ByteSource inBytes(bytes);
    ByteReader in(inBytes);
    std::array<char, 6> first{}, second{};
    second.fill('!');  // the reader zero-fills the field itself
    // The && stops at the first failure, so in "second missing" the second field is never written
    // and stays zero from its initialiser.
    bool ok = in.readText(&first) && in.readText(&second);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(fieldText(first), c.first);
    EXPECT_EQ(fieldText(second), c.second);
    EXPECT_EQ(first.back(), '\0');
    EXPECT_EQ(second.back(), '\0');
  }
}

// fieldText stops at the first NUL, or takes all four bytes when there is none.
TEST(ByteReaderTest, FieldTextTakesAllBytesWithoutNul) {
  EXPECT_EQ(fieldText(std::array<char, 4>{'Q', 'Z', '0', '5'}), "QZ05");
  EXPECT_EQ(fieldText(std::array<char, 4>{'Q', 0, '0', '5'}), "Q");
}

// A file bigger than the window reads exactly as its image does, whichever
// way the reads move; only regular files are opened.
TEST(ByteSourceTest, FileReadsLikeItsImageAndOnlyRegularFilesOpen) {
  // The 200000 bytes follow i*7 + i/256, truncated to a byte, so neighbouring regions differ and a
  // read from the wrong offset is caught.
  const ScratchFolder folder;
  Bytes bytes;
  for (int i = 0; i < 200000; ++i)
    bytes.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  bytes[10] = 0x1A;  // no text-mode translation of any byte
  bytes[11] = '\r';
  bytes[12] = '\n';
  const std::string path = folder / "file.bin";
  ASSERT_TRUE(fixture::writeFile(path, bytes));
  ByteSource file;
  ASSERT_TRUE(file.open(path));
  EXPECT_EQ(file.size(), bytes.size());
  // Forward, backward, across the window's edges, and single bytes at the end.
  const std::vector<std::pair<uint64_t, size_t>> reads = {
      {0, 78},       {70000, 400}, {65530, 20}, {199990, 10}, {199999, 1},  {120000, 5},
      {119990, 300}, {100, 65536}, {3, 131072}, {0, 200000},  {150000, 50}, {10, 3}};
  // Each fetch is compared against the image at the same offset; reads such as 65530+20 straddle
  // offset 65536, and the list jumps backwards as well as forwards.
  for (const auto& [offset, count] : reads) {
    const uint8_t* read = file.fetch(offset, count);
    ASSERT_NE(read, nullptr) << offset << "+" << count;
    EXPECT_TRUE(std::equal(read, read + count, bytes.begin() + static_cast<long>(offset)))
        << offset << "+" << count;
  }
  // A fetch that would run one byte past the end returns null rather than a short buffer. An
  // offset beyond the size fails even for zero bytes.
  EXPECT_EQ(file.fetch(199999, 2), nullptr);
  EXPECT_EQ(file.fetch(200001, 0), nullptr);
  // fetchSome at the size itself gives null; two bytes before the end it returns a pointer and
  // reports at least one byte available.
  size_t available = 0;
  EXPECT_EQ(file.fetchSome(200000, file.size(), &available), nullptr);
  ASSERT_NE(file.fetchSome(199998, file.size(), &available), nullptr);
  EXPECT_GE(available, 1u);

  // Rewriting the same path as empty shows that a zero-length regular file still opens, with size
  // 0.
  ASSERT_TRUE(fixture::writeFile(path, {}));
  ByteSource empty;
  EXPECT_TRUE(empty.open(path));
  EXPECT_EQ(empty.size(), 0u);

  // The FIFO and the two links give the open cases below a pipe, a link to a device and a link to
  // a regular file.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "zero");
  std::filesystem::create_symlink("file.bin", folder / "link");
  const struct {
    const char* what;
    std::string path;
    bool opens;
  } cases[] = {
      {"a missing file", folder / "missing.pdb", false},
      {"a folder", folder.path(), false},
      {"a pipe (opening it would wait for a writer)", folder / "fifo", false},
      {"a link to an endless device", folder / "zero", false},
      {"a link to a regular file", folder / "link", true},
  };
  // Only paths that resolve to regular files open; a link is followed, so "link" opens and "zero"
  // does not.
  for (const auto& c : cases) {
    ByteSource source;
    EXPECT_EQ(source.open(c.path), c.opens) << c.what;
  }
}

// Texts are found across the window's edge, also when their surplus runs on
// for more than a window.
TEST(ByteSourceTest, TextsSpanningTheWindowAreReadWhole) {
  const ScratchFolder folder;
  // 65530 'x' and a NUL come first, so the second text starts at 65531 and runs past offset 65536.
  // The 'y' run of 150000 bytes spans more than two 65536-byte stretches before its NUL.
  Bytes bytes(65530, 'x');
  bytes.push_back(0);  // a text ending just before the edge ...
  const std::string across = "across the edge";
  bytes.insert(bytes.end(), across.begin(), across.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), 150000, 'y');  // ... and one longer than two windows
  bytes.push_back(0);
  bytes.push_back('z');
  bytes.push_back(0);
  const std::string path = folder / "texts.bin";
  ASSERT_TRUE(fixture::writeFile(path, bytes));
  ByteSource file;
  ASSERT_TRUE(file.open(path));
  ByteReader in(file);
  // Each 20-byte field keeps 19 characters, so the long runs come back as 19 'x' and 19 'y'. The
  // reader's position still lands at the file's end, which shows that every surplus was consumed.
  std::array<char, 20> first{}, second{}, third{}, fourth{};
  EXPECT_TRUE(in.readText(&first) && in.readText(&second) && in.readText(&third) &&
              in.readText(&fourth));
  EXPECT_EQ(fieldText(first), std::string(19, 'x'));
  EXPECT_EQ(fieldText(second), across);
  EXPECT_EQ(fieldText(third), std::string(19, 'y'));
  EXPECT_EQ(fieldText(fourth), "z");
  EXPECT_EQ(in.position, bytes.size());
  // At the end there is no byte left for even a terminator, so a fifth text fails.
  EXPECT_FALSE(in.readText(&first));
}

// ---- The structure both databases share ----

struct Structure {
  // Set only when readStructure reports that the creator and type matched.
  bool identified = false;
  PdbHeader header;
  // The 4-byte application block; it stays zero whenever the structure is not identified or is cut
  // off.
  std::array<uint8_t, 4> block{};
  std::vector<RecordListEntry> entries;
  DamageReport damage;
};

// Parses an in-memory image with readStructure and gathers all of its outputs, so that each test
// can inspect them together.
Structure readFile(const Bytes& image, const char* expectedType = "Dat1") {
  Structure s;
  ByteSource file(image);
  s.identified = readStructure(file, expectedType, &s.header, s.block.data(), s.block.size(),
                               &s.entries, &s.damage);
  return s;
}

// Two 3-byte records with unique ids 0x000101 and 0x000102, and an application block exactly as
// long as Structure::block.
fixture::PdbFile smallFile() {
  fixture::PdbFile file;
  file.type = "Dat1";
  file.appInfo = {0xA1, 0xA2, 0xA3, 0xA4};
  file.addRecord({1, 2, 3}, 0x000101);
  file.addRecord({4, 5, 6}, 0x000102);
  return file;
}

TEST(ContainerTest, ReadsHeaderRecordListAndBlock) {
  fixture::PdbFile file = smallFile();
  file.entries[1].attributes = 0x80;  // deleted
  const Bytes image = file.build();
  Structure s = readFile(image);
  ASSERT_TRUE(s.identified);
  EXPECT_EQ(fieldText(s.header.name), "QMX test");
  EXPECT_EQ(s.header.attributes, 0x0008);
  EXPECT_EQ(s.header.version, 1);
  EXPECT_EQ(s.header.creationDate, 0xB5A3C2D1u);
  EXPECT_EQ(s.header.modificationDate, 0xB5A3C2D2u);
  EXPECT_EQ(s.header.modificationNumber, 7u);
  // 78 header bytes, two 8-byte list entries (16) and a 2-byte gap put the block at 96.
  EXPECT_EQ(s.header.appInfoOffset, 78u + 16 + 2);
  EXPECT_EQ(s.header.uniqueIdSeed, 0x00100000u);
  EXPECT_EQ(s.header.recordCount, 2);
  EXPECT_EQ(s.block, (std::array<uint8_t, 4>{0xA1, 0xA2, 0xA3, 0xA4}));
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].dataOffset, file.dataStart());
  // The second record starts 3 bytes after the first because the first record is 3 bytes long.
  EXPECT_EQ(s.entries[1].dataOffset, file.dataStart() + 3);
  // The attribute byte fills the top 8 bits and the unique id the low 24, so 0x80 and 0x000102
  // combine to 0x80000102.
  EXPECT_EQ(s.entries[1].attributesAndUniqueId, 0x80000102u);
  EXPECT_EQ(s.entries[1].uniqueId(), 0x000102u);
  EXPECT_FALSE(s.damage.damaged());
  EXPECT_EQ(s.damage.recordCount, 2u);
}

// Entries that differ only in the attribute byte (0x00 against 0xFF) report the same uniqueId.
TEST(ContainerTest, UniqueIdIgnoresTheAttributeByte) {
  fixture::PdbFile file = smallFile();
  file.entries[0].attributes = 0x00;
  file.entries[1].attributes = 0xFF;
  file.entries[1].uniqueId = file.entries[0].uniqueId;
  Structure s = readFile(file.build());
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_NE(s.entries[0].attributesAndUniqueId, s.entries[1].attributesAndUniqueId);
  EXPECT_EQ(s.entries[0].uniqueId(), s.entries[1].uniqueId());
}

TEST(ContainerTest, NoRecordsTakesTheBlockFromOffset80) {
  fixture::PdbFile file = smallFile();
  file.entries.clear();
  file.data.clear();
  file.gap = {0xEE, 0xEE};  // the gap's value is never checked
  const Bytes image = file.build();
  // Header (78), gap (2) and block (4) add up to 84, so with no entries the block starts at offset
  // 80.
  ASSERT_EQ(image.size(), 84u);
  Structure s = readFile(image);
  ASSERT_TRUE(s.identified);
  EXPECT_TRUE(s.entries.empty());
  EXPECT_EQ(s.block, (std::array<uint8_t, 4>{0xA1, 0xA2, 0xA3, 0xA4}));
  EXPECT_FALSE(s.damage.damaged());
}

// The block is still read right after the gap even though appInfoOffset names another place; the
// header value is only reported.
TEST(ContainerTest, BlockFollowsTheGapWhereverAppInfoOffsetPoints) {
  fixture::PdbFile file = smallFile();
  file.appInfoOffset = file.dataStart();  // points at the first record
  Structure s = readFile(file.build());
  EXPECT_EQ(s.header.appInfoOffset, file.dataStart());
  EXPECT_EQ(s.block, (std::array<uint8_t, 4>{0xA1, 0xA2, 0xA3, 0xA4}));
}

struct IdentityCase {
  const char* creator;
  const char* type;
  bool identified;
};

// Creator and type must match exactly, four characters each, with case respected; shorter, empty
// or swapped values all fail.
TEST(ContainerTest, IdentityIsCreatorAndTypeAsCaseSensitiveText) {
  const IdentityCase cases[] = {
      {"QZ05", "Dat1", true},  {"qz05", "Dat1", false}, {"Qz05", "Dat1", false},
      {"QZ05", "dat1", false}, {"QZ05", "DAT1", false}, {"QZ05", "Dat2", false},
      {"QZ0", "Dat1", false},  {"QZ05", "Dat", false},  {"", "", false},
      {"Dat1", "QZ05", false},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(std::string(c.creator) + "/" + c.type);
    fixture::PdbFile file = smallFile();
    file.creator = c.creator;
    file.type = c.type;
    Structure s = readFile(file.build());
    EXPECT_EQ(s.identified, c.identified);
    // The header is read whole before the check, whatever its outcome.
    EXPECT_EQ(s.header.recordCount, 2);
    // A file that is not identified yields no entries and a zeroed block.
    if (!c.identified) {
      EXPECT_TRUE(s.entries.empty());
      EXPECT_EQ(s.block, (std::array<uint8_t, 4>{}));
    }
  }
}

TEST(ContainerTest, CreatorWithBytesAfterANulNeverMatches) {
  Bytes image = smallFile().build();
  // Byte 67 is the creator's last byte, so the creator reads as a three-character text and must
  // not match.
  image[67] = 0;  // "QZ0" and a NUL
  EXPECT_FALSE(readFile(image).identified);
}

struct CutCase {
  const char* where;
  size_t length;
  bool identified;
  bool structureCutOff;
  uint32_t recordCount;
  size_t entries;
  uint32_t missingEntries;
};

// Type and creator must both be complete (68 bytes) to identify the file. The record count needs
// the full 78-byte header, so shorter cuts report 0 records.
TEST(ContainerTest, CutOffFilesReportTheirDamage) {
  // Two entries: header 0..77, list 78..93, gap 94..95, block 96..99, data.
  const Bytes image = smallFile().build();
  // At 85 no whole 8-byte entry remains, so both are unreadable; at 93 one fits. From 95 on, both
  // entries fit but the gap or block is cut, so nothing is unreadable while the structure still
  // counts as cut off.
  const CutCase cases[] = {
      {"empty file", 0, false, false, 0, 0, 0},
      {"inside the type", 62, false, false, 0, 0, 0},
      {"inside the creator", 67, false, false, 0, 0, 0},
      {"right after the creator", 68, true, true, 0, 0, 0},
      {"inside the record count", 77, true, true, 0, 0, 0},
      {"right after the header", 78, true, true, 2, 0, 2},
      {"inside the first entry", 85, true, true, 2, 0, 2},
      {"inside the second entry", 93, true, true, 2, 1, 1},
      {"inside the gap", 95, true, true, 2, 2, 0},
      {"inside the block", 99, true, true, 2, 2, 0},
      {"right after the block", 100, true, false, 2, 2, 0},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.where);
    Structure s = readFile(Bytes(image.begin(), image.begin() + c.length));
    EXPECT_EQ(s.identified, c.identified);
    EXPECT_EQ(s.damage.structureCutOff, c.structureCutOff);
    EXPECT_EQ(s.damage.recordCount, c.recordCount);
    EXPECT_EQ(s.entries.size(), c.entries);
    EXPECT_EQ(s.damage.unreadableRecords, c.missingEntries);
    if (c.structureCutOff) {
      EXPECT_EQ(s.block, (std::array<uint8_t, 4>{}));
    }
  }
}

// With no entries the gap occupies bytes 78..79, so 79 bytes cut it off without making any record
// unreadable.
TEST(ContainerTest, CutOffGapOfAnEmptyDatabase) {
  fixture::PdbFile file = smallFile();
  file.entries.clear();
  const Bytes image = file.build();
  Structure s = readFile(Bytes(image.begin(), image.begin() + 79));
  EXPECT_TRUE(s.identified);
  EXPECT_TRUE(s.damage.structureCutOff);
  EXPECT_EQ(s.damage.unreadableRecords, 0u);
}

TEST(ContainerTest, RecordReaderStartsFreshAtEachOffset) {
  const Bytes image = {10, 11, 12};
  ByteSource file(image);
  // An extent that begins beyond the 3-byte file yields a reader that has already failed.
  ByteReader beyond = recordReader(file, {4, 4, 0});
  EXPECT_TRUE(beyond.failed);
  ByteReader inside = recordReader(file, {2, 3, 0});
  uint8_t byte = 0;
  EXPECT_TRUE(inside.readU8(&byte));
  EXPECT_EQ(byte, 12);
  // Nothing past the extent's end is read, though the file goes on.
  ByteReader first = recordReader(file, {0, 1, 0});
  EXPECT_TRUE(first.readU8(&byte));
  EXPECT_EQ(byte, 10);
  EXPECT_FALSE(first.readU8(&byte));
  EXPECT_TRUE(first.failed);
}

// A record's bytes end at the next larger offset listed, or at the end of
// the file; entries at one offset share it and name the first of them.
TEST(ContainerTest, EachRecordEndsAtTheNextLargerOffset) {
  // Sorted distinct offsets are 100, 200, 300, 500 and 900, and the file size is 500. Offset 300
  // ends at 500, the next offset and also the file's end. Both entries at 100 name index 1 as
  // firstSharer. Offsets at or past the end (500, 900) get empty extents.
  const std::vector<RecordListEntry> entries = {{300, 1}, {100, 2}, {200, 3},
                                                {100, 4}, {900, 5}, {500, 6}};
  const std::vector<RecordExtent> extents = recordExtents(entries, 500);
  const std::vector<std::array<uint64_t, 3>> expected = {
      {300, 500, 0}, {100, 200, 1}, {200, 300, 2}, {100, 200, 1}, {900, 900, 4}, {500, 500, 5}};
  ASSERT_EQ(extents.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(extents[i].begin, expected[i][0]) << i;
    EXPECT_EQ(extents[i].end, expected[i][1]) << i;
    EXPECT_EQ(extents[i].firstSharer, expected[i][2]) << i;
  }
  // An empty entry list gives no extents, whatever the file size.
  EXPECT_TRUE(recordExtents({}, 100).empty());
}

// ---- Both readers on damaged and arbitrary bytes ----

// Records stored by each reader: whatever the bytes, never more than listed.
size_t storedRecords(const ListDatabase& db) {
  // Sums every record container, so the sanity check can compare it with the header's count.
  return db.accounts().size() + db.labels().size() + db.currencies().size() +
         db.categories().size();
}
size_t storedRecords(const TransactionDatabase& db) {
  return db.kind0Entries.size() + db.kind1Entries.size() + db.transactions.size();
}

template <typename Database>
void expectSane(const Bytes& image) {
  Database db;
  bool identified = db.readImage(image);
  // Whatever the damage, stored records plus unreadable ones never exceed the count the header
  // claims.
  size_t stored = storedRecords(db);
  EXPECT_LE(stored + db.damage.unreadableRecords, db.header.recordCount);
  // An identified file reports the header's count in its damage report; an unidentified one stores
  // nothing and reports no damage.
  if (identified) {
    EXPECT_EQ(db.damage.recordCount, db.header.recordCount);
  } else {
    EXPECT_EQ(stored, 0u);
    EXPECT_FALSE(db.damage.damaged());
  }
}

// One record of each list kind, so that cuts and mutations reach every kind's parser.
Bytes smallListFile() {
  fixture::PdbFile file = fixture::listFile("No account");
  file.addRecord(fixture::currencyRecord(true, true, "EUR"), 1);
  file.addRecord(fixture::accountRecord(1, "Checking", "extra"), 2);
  file.addRecord(fixture::labelRecord("Label"), 3);
  file.addRecord(fixture::categoryRecord("Food"), 4);
  return file.build();
}

// Three transaction records, built from the same fields except entryKind, with a multi-line memo
// among the texts.
Bytes smallTransactionFile() {
  fixture::PdbFile file = fixture::transactionFile();
  fixture::Txn txn;
  txn.payee = "Shop";
  txn.checkNumber = "12";
  txn.memo = "Line one\nline two";
  file.addRecord(fixture::transactionRecord(txn), 1);
  txn.entryKind = 0;
  file.addRecord(fixture::transactionRecord(txn), 2);
  txn.entryKind = 1;
  file.addRecord(fixture::transactionRecord(txn), 3);
  return file.build();
}

template <typename Database>
void feedTruncationsAndMutations(const Bytes& image) {
  // Every prefix of the image, from empty to whole, must be identified exactly when it holds the
  // first 68 bytes.
  for (size_t length = 0; length <= image.size(); ++length) {
    SCOPED_TRACE(length);
    Bytes cut(image.begin(), image.begin() + length);
    Database db;
    EXPECT_EQ(db.readImage(cut), length >= 68);
    expectSane<Database>(cut);
  }
  // A fixed seed makes the 5000 mutation rounds repeat identically on each run.
  std::mt19937 random(20040101);
  for (int round = 0; round < 5000; ++round) {
    Bytes mutated = image;
    int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) {
      // Mostly the header and record list, where one byte moves everything.
      size_t span = random() % 2 == 0 ? std::min<size_t>(mutated.size(), 120) : mutated.size();
      mutated[random() % span] = static_cast<uint8_t>(random());
    }
    // One round in four also truncates to a random length from 0 up to the full size.
    if (random() % 4 == 0)
      mutated.resize(random() % (mutated.size() + 1));
    expectSane<Database>(mutated);
  }
}

TEST(ReaderRobustnessTest, ListDatabaseSurvivesEveryCutAndRandomBytes) {
  feedTruncationsAndMutations<ListDatabase>(smallListFile());
}

TEST(ReaderRobustnessTest, TransactionDatabaseSurvivesEveryCutAndRandomBytes) {
  feedTruncationsAndMutations<TransactionDatabase>(smallTransactionFile());
}

// The header claims 0xFFFF records but the file ends at byte 78, so each claimed record is counted
// unreadable and none is stored.
TEST(ReaderRobustnessTest, HugeRecordCountInATinyFile) {
  fixture::PdbFile file = fixture::transactionFile();
  file.recordCount = 0xFFFF;
  file.gap.clear();
  file.appInfo.clear();  // the file ends with its header
  Bytes image = file.build();
  TransactionDatabase db;
  EXPECT_TRUE(db.readImage(image));
  EXPECT_TRUE(db.damage.structureCutOff);
  EXPECT_EQ(db.damage.recordCount, 0xFFFFu);
  EXPECT_EQ(db.damage.unreadableRecords, 0xFFFFu);
  EXPECT_TRUE(db.transactions.empty());
}

// A text whose NUL lies only in the next record's bytes is cut off: the
// record is damaged, the next one is read as it stands, and every entry at
// the damaged record's offset is damaged too.
TEST(ReaderRobustnessTest, TextsEndInsideTheirRecord) {
  // The second record lacks its final NUL, and its entry is listed twice, so two entries are
  // unreadable. The records before and after it are still read.
  fixture::Txn txn;
  txn.year = 2004;
  txn.payee = "one";
  fixture::PdbFile transactions = fixture::transactionFile();
  transactions.addRecord(fixture::transactionRecord(txn), 1);
  txn.payee = "runs on";
  Bytes runsOn = fixture::transactionRecord(txn);
  runsOn.pop_back();  // the memo's NUL
  transactions.addRecord(runsOn, 2);
  txn.payee = "three";
  transactions.addRecord(fixture::transactionRecord(txn), 3);
  transactions.entries.push_back(transactions.entries[1]);
  TransactionDatabase trans;
  ASSERT_TRUE(trans.readImage(transactions.build()));
  EXPECT_EQ(trans.damage.unreadableRecords, 2u);
  ASSERT_EQ(trans.transactions.size(), 2u);
  EXPECT_EQ(fieldText(trans.transactions[0].payee), "one");
  EXPECT_EQ(fieldText(trans.transactions[1].payee), "three");

  fixture::PdbFile list = fixture::listFile();
  Bytes account = fixture::accountRecord(1, "Checking", "extra");
  account.pop_back();  // the second text's NUL; the next record starts with one
  list.addRecord(account, 1);
  list.addRecord(fixture::categoryRecord("Food"), 2);
  list.addRecord(fixture::currencyRecord(true, true, "EUR"), 3);
  // The currency entry is duplicated under unique id 4. A record that fits is read once for each
  // entry, so two currencies are stored and findCurrency(4) finds the second.
  list.entries.push_back(list.entries[2]);  // a record that fits, listed twice
  list.entries.back().uniqueId = 4;
  ListDatabase db;
  ASSERT_TRUE(db.readImage(list.build()));
  EXPECT_EQ(db.damage.unreadableRecords, 1u);
  EXPECT_TRUE(db.accounts().empty());
  ASSERT_EQ(db.categories().size(), 1u);
  ASSERT_EQ(db.currencies().size(), 2u);
  EXPECT_EQ(db.currencies()[1].uniqueId, 4u);
  EXPECT_EQ(db.findCurrency(4), 1u);
  EXPECT_EQ(fieldText(db.currencies()[1].code), "EUR");
}

// Backups whose records hold no NUL at all, in the shapes that once made
// every record scan on to the end of the file: many records in order or
// listed backwards, and many entries at one offset. However the records lie,
// the readers are handed no more bytes than about the file's size, from an
// image and from a file on disk alike.
template <typename Database>
void expectCostInProportionToSize(const fixture::PdbFile& file, uint32_t damagedRecords) {
  const Bytes image = file.build();
  ByteSource inMemory(image);
  Database db;
  ASSERT_TRUE(db.readFrom(inMemory));
  EXPECT_EQ(db.damage.unreadableRecords, damagedRecords);
  // Bytes handed out may exceed the image size only by two per entry. The in-memory and on-disk
  // sources must hand out the same total.
  EXPECT_LE(inMemory.bytesHandedOut(), image.size() + 2 * file.entries.size());

  const ScratchFolder folder;
  const std::string path = folder / "backup.pdb";
  ASSERT_TRUE(fixture::writeFile(path, image));
  ByteSource onDisk;
  ASSERT_TRUE(onDisk.open(path));
  Database fromDisk;
  ASSERT_TRUE(fromDisk.readFrom(onDisk));
  EXPECT_EQ(fromDisk.damage.unreadableRecords, damagedRecords);
  EXPECT_EQ(onDisk.bytesHandedOut(), inMemory.bytesHandedOut());
}

TEST(ReaderRobustnessTest, ReadingCostsInProportionToTheFileSize) {
  // 3000 records of 700 bytes with no NUL make every record unreadable; any reader that scanned
  // past its record would be handed far more than the file's size.
  const uint32_t kRecords = 3000;
  const Bytes noNul(700, 'x');
  Bytes accountWithoutNul(2 + noNul.size(), 'x');
  accountWithoutNul[0] = 0;  // kind 0: an account
  accountWithoutNul[1] = 0;
  fixture::PdbFile inOrder = fixture::transactionFile();
  fixture::PdbFile accounts = fixture::listFile();
  for (uint32_t id = 1; id <= kRecords; ++id) {
    inOrder.addRecord(noNul, id);
    accounts.addRecord(accountWithoutNul, id);
  }
  // The same records with the entry list reversed, so the offsets are listed from high to low.
  fixture::PdbFile backwards = inOrder;
  std::reverse(backwards.entries.begin(), backwards.entries.end());
  // 3000 identical entries all at one offset over data with no NUL, so all share a single damaged
  // record.
  fixture::PdbFile oneOffset = fixture::transactionFile();
  oneOffset.data = Bytes(kRecords * noNul.size(), 'y');
  oneOffset.entries.assign(kRecords, fixture::Entry{0, true, 0, 1});
  fixture::PdbFile oneListOffset = fixture::listFile();
  // Two zero bytes at the start mark an account; everything after is 'z', so no account text ever
  // finds its NUL.
  oneListOffset.data = Bytes(kRecords * accountWithoutNul.size(), 0);
  std::fill(oneListOffset.data.begin() + 2, oneListOffset.data.end(), 'z');
  oneListOffset.entries.assign(kRecords, fixture::Entry{0, true, 0, 1});

  expectCostInProportionToSize<TransactionDatabase>(inOrder, kRecords);
  expectCostInProportionToSize<TransactionDatabase>(backwards, kRecords);
  expectCostInProportionToSize<TransactionDatabase>(oneOffset, kRecords);
  expectCostInProportionToSize<ListDatabase>(accounts, kRecords);
  expectCostInProportionToSize<ListDatabase>(oneListOffset, kRecords);
}

}  // namespace
