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

bool TransactionDatabase::readFrom(ByteSource& file) {
  *this = TransactionDatabase();
  std::vector<RecordListEntry> entries;
  if (!readStructure(file, "Dat2", &header, appInfo.data(), appInfo.size(), &entries, &damage)) {
    return false;
  }
  // Nearly every record is a regular transaction; reserving keeps the
  // largest backups from doubling their memory while the collection grows.
  transactions.reserve(entries.size());
  // One record read into again and again: every read sets all of its fields.
  TransactionRecord record;
  for (const RecordListEntry& entry : entries) {
    ByteReader in = recordReader(file, entry);
    if (!record.readFrom(in)) {
      ++damage.unreadableRecords;
    } else if (record.entryKind == 0) {
      kind0Entries.push_back(record);
    } else if (record.entryKind == 1) {
      kind1Entries.push_back(record);
    } else if (record.entryKind == 2) {
      transactions.push_back(record);
    }
    // Any other entry kind is dropped silently.
  }
  return true;
}
