#include "pdb/transaction_database.h"

namespace {

// The N bytes at `at` of the fixed part.
template <size_t N, typename Bytes>
std::array<uint8_t, N> slice(const Bytes& bytes, size_t at) {
  std::array<uint8_t, N> part{};
  for (size_t i = 0; i < N; ++i)
    part[i] = bytes[at + i];
  return part;
}

}  // namespace

bool TransactionRecord::readFrom(ByteReader& in) {
  // The fixed part in one read, then taken apart field by field.
  std::array<uint8_t, 53> fixed{};
  if (!in.readArray(&fixed))
    return false;
  day = static_cast<int8_t>(fixed[0]);
  month = static_cast<int8_t>(fixed[1]);
  year = static_cast<int16_t>(swap16(slice<2>(fixed, 2)));
  hour = static_cast<int8_t>(fixed[4]);
  minute = static_cast<int8_t>(fixed[5]);
  entryKind = swap16(slice<2>(fixed, 6));
  accountId = swap32(slice<4>(fixed, 8));
  transferAccountId = swap32(slice<4>(fixed, 12));
  categoryId = swap32(slice<4>(fixed, 16));
  currencyId = swap32(slice<4>(fixed, 20));
  amount = doubleFromBits(swap64(slice<8>(fixed, 24)));
  accountAmount = doubleFromBits(swap64(slice<8>(fixed, 32)));
  isDebit = fixed[40];
  auxByte1 = fixed[41];
  auxValue = swap32(slice<4>(fixed, 42));
  auxWord = swap16(slice<2>(fixed, 46));
  isTax = fixed[48];
  isCleared = fixed[49];
  isReconciled = fixed[50];
  auxByte2 = fixed[51];
  auxByte3 = fixed[52];
  return in.readText(&payee) && in.readText(&checkNumber) && in.readText(&memo);
}

bool TransactionDatabase::read(const std::string& path) {
  *this = TransactionDatabase();
  ByteSource file;
  return file.open(path) && readFrom(file);
}

bool TransactionDatabase::readImage(const std::vector<uint8_t>& image) {
  ByteSource file(image);
  return readFrom(file);
}

namespace {

// What became of a record read: damaged, dropped, or stored at a position of
// a collection.
struct StoredRecord {
  bool readable = false;
  std::vector<TransactionRecord>* collection = nullptr;
  size_t position = 0;
};

}  // namespace

bool TransactionDatabase::readFrom(ByteSource& file) {
  *this = TransactionDatabase();
  std::vector<RecordListEntry> entries;
  if (!readStructure(file, "Dat2", &header, appInfo.data(), appInfo.size(), &entries, &damage)) {
    return false;
  }
  const std::vector<RecordExtent> extents = recordExtents(entries, file.size());
  // Entries that share an offset take what became of the record read for the
  // first of them, so that no byte of the file is read twice.
  std::vector<StoredRecord> stored(entries.size());
  // Nearly every record is a regular transaction; reserving keeps the
  // largest backups from doubling their memory while the collection grows.
  transactions.reserve(entries.size());
  // One record read into again and again: every read sets all of its fields.
  TransactionRecord record;
  for (size_t i = 0; i < entries.size(); ++i) {
    StoredRecord& outcome = stored[i];
    const StoredRecord& first = stored[extents[i].firstSharer];
    if (&first != &outcome) {
      // The record was read for the first entry at this offset: this entry
      // takes what became of it (damaged, dropped, or stored once more).
      outcome.readable = first.readable;
      if (!first.readable) {
        ++damage.unreadableRecords;
      } else if (first.collection != nullptr) {
        record = (*first.collection)[first.position];
        record.uniqueId = entries[i].uniqueId();  // each entry keeps its own ID
        outcome.collection = first.collection;
        outcome.position = outcome.collection->size();
        outcome.collection->push_back(record);
      }
      continue;
    }
    ByteReader in = recordReader(file, extents[i]);
    record.uniqueId = entries[i].uniqueId();
    outcome.readable = record.readFrom(in);
    if (!outcome.readable) {
      ++damage.unreadableRecords;
      continue;
    }
    if (record.entryKind == 0) {
      outcome.collection = &kind0Entries;
    } else if (record.entryKind == 1) {
      outcome.collection = &kind1Entries;
    } else if (record.entryKind == 2) {
      outcome.collection = &transactions;
    }
    // Any other entry kind is dropped silently.
    if (outcome.collection != nullptr) {
      outcome.position = outcome.collection->size();
      outcome.collection->push_back(record);
    }
  }
  return true;
}
