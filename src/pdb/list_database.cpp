#include "pdb/list_database.h"

#include <algorithm>

CurrencyRecord defaultCurrency() {
  CurrencyRecord currency;
  currency.uniqueId = 0;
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
  labels_.push_back(record);
}

void ListDatabase::addCurrency(const CurrencyRecord& record) {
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
static_assert(sizeof(ListAppInfo) == kAppInfoSize, "the list block is 322 bytes");

// Reads the record at the entry into its collection. False when the record
// runs past the end of the file.
template <typename Record, typename Add>
bool readInto(ByteSource& file, const RecordListEntry& entry, Add add) {
  Record record;
  ByteReader in = recordReader(file, entry);
  if (!record.readFrom(in))
    return false;
  record.uniqueId = entry.uniqueId();
  add(record);
  return true;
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
    appInfo.noAccountName.back() = '\0';
    for (const RecordListEntry& entry : entries) {
      if (!readRecord(file, entry))
        ++damage.unreadableRecords;
    }
  }
  return identified;
}

bool ListDatabase::readRecord(ByteSource& file, const RecordListEntry& entry) {
  int16_t kind = 0;
  ByteReader in = recordReader(file, entry);
  if (!in.readI16(&kind))
    return false;
  switch (kind) {
    case 0:
      return readInto<AccountRecord>(file, entry, [this](auto& r) { addAccount(r); });
    case 1:
      return readInto<LabelRecord>(file, entry, [this](auto& r) { addLabel(r); });
    case 2:
      return readInto<CurrencyRecord>(file, entry, [this](auto& r) { addCurrency(r); });
    case 3:
      return readInto<CategoryRecord>(file, entry, [this](auto& r) { addCategory(r); });
    default:
      return true;  // a record of another kind is passed over silently
  }
}
