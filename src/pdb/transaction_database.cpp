#include "pdb/transaction_database.h"

bool TransactionRecord::readFrom(ByteReader& in) {
  return in.readI8(&day) && in.readI8(&month) && in.readI16(&year) && in.readI8(&hour) &&
         in.readI8(&minute) && in.readU16(&entryKind) && in.readU32(&accountId) &&
         in.readU32(&transferAccountId) && in.readU32(&categoryId) && in.readU32(&currencyId) &&
         in.readF64(&amount) && in.readF64(&accountAmount) && in.readU8(&isDebit) &&
         in.readU8(&auxByte1) && in.readU32(&auxValue) && in.readU16(&auxWord) &&
         in.readU8(&isTax) && in.readU8(&isCleared) && in.readU8(&isReconciled) &&
         in.readU8(&auxByte2) && in.readU8(&auxByte3) && in.readText(&payee) &&
         in.readText(&checkNumber) && in.readText(&memo);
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
  for (size_t i = 0; i < entries.size(); ++i) {
    TransactionRecord record;
    bool readable = false;
    const StoredRecord& first = stored[extents[i].firstSharer];
    if (extents[i].firstSharer != i) {
      readable = first.readable;
      if (first.collection != nullptr)
        record = (*first.collection)[first.position];
    } else {
      ByteReader in = recordReader(file, extents[i]);
      readable = record.readFrom(in);
    }
    stored[i].readable = readable;
    if (!readable) {
      ++damage.unreadableRecords;
    } else if (record.entryKind == 0) {
      stored[i].collection = &kind0Entries;
    } else if (record.entryKind == 1) {
      stored[i].collection = &kind1Entries;
    } else if (record.entryKind == 2) {
      stored[i].collection = &transactions;
    }
    // Any other entry kind is dropped silently.
    if (stored[i].collection != nullptr) {
      stored[i].position = stored[i].collection->size();
      stored[i].collection->push_back(record);
    }
  }
  return true;
}
