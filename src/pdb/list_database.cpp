/*
 * Reads the list backup's records into four collections, chosen by the kind in each record's first
 * two bytes, and keeps ID indexes for accounts, currencies and categories plus the position of the
 * first home currency. readFrom resets the database, lets readStructure check identity and read
 * the record list and the 322-byte block, then walks the entries in list order. The first entry at
 * each offset is parsed by readRecord; later entries at that offset get a copy from addSharer.
 * Both append through the adders, so the indexes stay in step with the collections.
 */
#include "pdb/list_database.h"

#include <algorithm>

CurrencyRecord defaultCurrency() {
  CurrencyRecord currency;
  currency.uniqueId = 0;
  // Kind 2 is the kind that readRecord routes to the currencies.
  currency.kind = 2;
  currency.hasDecimals = 1;
  currency.isHome = 0;
  currency.rateA = 1.0;
  currency.rateB = 1.0;
  currency.code = {'?', '?', '?', 0, 0, 0, 0, 0};
  return currency;
}

namespace {

// Appends a record and indexes its ID unless an earlier record holds it.
template <typename Record>
void append(const Record& record, std::vector<Record>* records,
            std::unordered_map<uint32_t, size_t>* index) {
  // emplace leaves an existing key alone. size() is taken before the push, so a new key maps to
  // the position the record is about to take: with 3 accounts held, a new ID maps to 3.
  index->emplace(record.uniqueId, records->size());
  records->push_back(record);
}

size_t lookUp(const std::unordered_map<uint32_t, size_t>& index, uint32_t id, size_t absent) {
  auto found = index.find(id);
  return found == index.end() ? absent : found->second;
}

}  // namespace

void ListDatabase::addAccount(const AccountRecord& record) {
  append(record, &accounts_, &accountIndex_);
}

void ListDatabase::addLabel(const LabelRecord& record) {
  // Labels have no index, so there is no look-up by ID for them.
  labels_.push_back(record);
}

void ListDatabase::addCurrency(const CurrencyRecord& record) {
  // Checked before the append, so size() is the position this record takes. Only the first home
  // currency is kept; later ones are stored but never returned by findHomeCurrency.
  if (homeCurrencyIndex_ == kNoHomeCurrency && record.isHome != 0)
    homeCurrencyIndex_ = currencies_.size();
  append(record, &currencies_, &currencyIndex_);
}

void ListDatabase::addCategory(const CategoryRecord& record) {
  append(record, &categories_, &categoryIndex_);
}

size_t ListDatabase::findAccount(uint32_t id) const {
  return lookUp(accountIndex_, id, accounts_.size());
}

size_t ListDatabase::findCurrency(uint32_t id) const {
  return lookUp(currencyIndex_, id, currencies_.size());
}

size_t ListDatabase::findHomeCurrency() const {
  return homeCurrencyIndex_ == kNoHomeCurrency ? currencies_.size() : homeCurrencyIndex_;
}

size_t ListDatabase::findCategory(uint32_t id) const {
  return lookUp(categoryIndex_, id, categories_.size());
}

bool AccountRecord::readFrom(ByteReader& in) {
  // Each read runs only if the one before it succeeded. On a short record the later fields keep
  // their values and the result is false. The skip passes the two bytes between auxValue2 and
  // name.
  return in.readU16(&kind) && in.readU32(&auxValue1) && in.readU32(&currencyId) &&
         in.readF64(&creditLimit) && in.readU32(&auxValue2) && in.skip(2) && in.readText(&name) &&
         in.readText(&extraText);
}

bool LabelRecord::readFrom(ByteReader& in) {
  return in.readU16(&kind) && in.skip(2) && in.readText(&label);
}

bool CurrencyRecord::readFrom(ByteReader& in) {
  return in.readU16(&kind) && in.readU8(&hasDecimals) && in.readU8(&isHome) && in.readF64(&rateA) &&
         in.readF64(&rateB) && in.readChars(&code);
}

bool CategoryRecord::readFrom(ByteReader& in) {
  return in.readU16(&kind) && in.readArray(&attributeBytes) && in.readText(&name);
}

namespace {

constexpr size_t kAppInfoSize = 322;
// Ties the block that readStructure fills to the two arrays it is split into: 292 + 30 bytes. Both
// are byte arrays, so the struct has no padding.
static_assert(sizeof(ListAppInfo) == kAppInfoSize, "the list block is 322 bytes");

// Reads the record of the extent into its collection. False when it does not
// fit its extent.
template <typename Record, typename Add>
bool readInto(ByteSource& file, const RecordExtent& extent, uint32_t uniqueId, Add add) {
  Record record;
  // A fresh reader at the extent's start, so readFrom reads the kind again as its first field.
  ByteReader in = recordReader(file, extent);
  if (!record.readFrom(in))
    return false;
  // The ID is set, and the record added, only after a whole read.
  record.uniqueId = uniqueId;
  add(record);
  return true;
}

// Another entry at the offset of a record already read: the same record under
// the entry's own ID.
template <typename Record, typename Add>
void addCopy(const std::vector<Record>& records, size_t position, uint32_t uniqueId, Add add) {
  // Copied into a local before add, because appending to the same vector may reallocate it and
  // invalidate a reference into it.
  Record record = records[position];
  record.uniqueId = uniqueId;
  add(record);
}

}  // namespace

bool ListDatabase::read(const std::string& path) {
  *this = ListDatabase();
  ByteSource file;
  return file.open(path) && readFrom(file);
}

bool ListDatabase::readImage(const std::vector<uint8_t>& image) {
  ByteSource file(image);
  return readFrom(file);
}

bool ListDatabase::readFrom(ByteSource& file) {
  *this = ListDatabase();
  std::array<uint8_t, kAppInfoSize> block{};
  std::vector<RecordListEntry> entries;
  bool identified =
      readStructure(file, "Dat1", &header, block.data(), block.size(), &entries, &damage);
  if (identified) {
    auto nameStart = block.begin() + appInfo.reserved.size();
    std::copy(block.begin(), nameStart, appInfo.reserved.begin());
    std::copy(nameStart, block.end(), appInfo.noAccountName.begin());
    // Forcing the last character to NUL keeps fieldText inside the 30-byte array even when the
    // file's name fills it.
    appInfo.noAccountName.back() = '\0';
    const std::vector<RecordExtent> extents = recordExtents(entries, file.size());
    std::vector<StoredListRecord> stored(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      // firstSharer is the lowest list position at this offset. So whenever first differs from i,
      // stored[first] was filled by an earlier iteration.
      const size_t first = extents[i].firstSharer;
      stored[i] = first == i ? readRecord(file, extents[i], entries[i].uniqueId())
                             : addSharer(stored[first], entries[i].uniqueId());
      // Adds to the entries that readStructure already counted as missing. A sharer of an
      // unreadable record counts too.
      if (!stored[i].readable)
        ++damage.unreadableRecords;
    }
  }
  return identified;
}

StoredListRecord ListDatabase::readRecord(ByteSource& file, const RecordExtent& extent,
                                          uint32_t uniqueId) {
  StoredListRecord stored;
  ByteReader in = recordReader(file, extent);
  // When the record is too short for the kind bytes, it is returned unreadable and nothing is
  // stored.
  if (!in.readI16(&stored.kind))
    return stored;
  switch (stored.kind) {
    case 0:
      // The position is taken before the read; it names the appended record only when readable is
      // true.
      stored.position = accounts_.size();
      stored.readable =
          readInto<AccountRecord>(file, extent, uniqueId, [this](auto& r) { addAccount(r); });
      break;
    case 1:
      stored.position = labels_.size();
      stored.readable =
          readInto<LabelRecord>(file, extent, uniqueId, [this](auto& r) { addLabel(r); });
      break;
    case 2:
      stored.position = currencies_.size();
      stored.readable =
          readInto<CurrencyRecord>(file, extent, uniqueId, [this](auto& r) { addCurrency(r); });
      break;
    case 3:
      stored.position = categories_.size();
      stored.readable =
          readInto<CategoryRecord>(file, extent, uniqueId, [this](auto& r) { addCategory(r); });
      break;
    default:
      stored.readable = true;  // a record of another kind is passed over silently
      break;
  }
  return stored;
}

StoredListRecord ListDatabase::addSharer(const StoredListRecord& first, uint32_t uniqueId) {
  StoredListRecord stored = first;
  // A sharer of an unreadable record stays unreadable and adds nothing.
  if (!first.readable)
    return stored;
  switch (first.kind) {
    case 0:
      stored.position = accounts_.size();
      // Example: accounts hold 3 records and first.position is 1. The copy lands at position 3
      // under the new ID, while the earlier ID still finds position 1.
      addCopy(accounts_, first.position, uniqueId, [this](auto& r) { addAccount(r); });
      break;
    case 1:
      stored.position = labels_.size();
      addCopy(labels_, first.position, uniqueId, [this](auto& r) { addLabel(r); });
      break;
    case 2:
      stored.position = currencies_.size();
      addCopy(currencies_, first.position, uniqueId, [this](auto& r) { addCurrency(r); });
      break;
    case 3:
      stored.position = categories_.size();
      addCopy(categories_, first.position, uniqueId, [this](auto& r) { addCategory(r); });
      break;
    default:
      break;
  }
  return stored;
}
