// The list backup (QMXListDB.pdb): accounts, labels, currencies and
// categories, each tagged with its record-list unique ID, with look-ups by
// ID that return a position or the collection's size when nothing matches.
#ifndef QMX_PDB_LIST_DATABASE_H_
#define QMX_PDB_LIST_DATABASE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdb/byte_reader.h"
#include "pdb/container.h"

struct ListAppInfo {
  std::array<uint8_t, 292> reserved{};
  std::array<char, 30> noAccountName{};
};

struct AccountRecord {
  uint32_t uniqueId = 0;
  uint16_t kind = 0;
  uint32_t auxValue1 = 0;
  uint32_t currencyId = 0;
  double creditLimit = 0.0;
  uint32_t auxValue2 = 0;
  std::array<char, 50> name{};
  std::array<char, 304> extraText{};

  // False when the record runs past the end of the file.
  bool readFrom(ByteReader& in);
};

struct LabelRecord {
  uint32_t uniqueId = 0;
  uint16_t kind = 0;
  std::array<char, 52> label{};

  bool readFrom(ByteReader& in);
};

struct CurrencyRecord {
  uint32_t uniqueId = 0;
  uint16_t kind = 0;
  uint8_t hasDecimals = 0;
  uint8_t isHome = 0;
  double rateA = 0.0;
  double rateB = 0.0;
  std::array<char, 8> code{};

  bool readFrom(ByteReader& in);
};

// Two decimals, code "???", both rates 1.0, not a home currency.
CurrencyRecord defaultCurrency();

struct CategoryRecord {
  uint32_t uniqueId = 0;
  uint16_t kind = 0;
  std::array<uint8_t, 3> attributeBytes{};
  std::array<char, 51> name{};

  bool readFrom(ByteReader& in);
};

// What became of one listed record: unreadable, passed over (a kind other
// than 0..3), or stored at a position of the collection of its kind.
struct StoredListRecord {
  bool readable = false;
  int16_t kind = -1;
  size_t position = 0;
};

struct ListDatabase {
  PdbHeader header;
  ListAppInfo appInfo;
  DamageReport damage;

  // True for a file identified as creator "QZ05", type "Dat1" (also when it
  // is damaged: see `damage`); false for a missing or foreign file.
  bool read(const std::string& path);
  // The same on a file image already in memory.
  bool readImage(const std::vector<uint8_t>& image);
  // The same on an open source.
  bool readFrom(ByteSource& file);

  std::string noAccountName() const { return fieldText(appInfo.noAccountName); }

  // The records of each kind, in record-list order.
  const std::vector<AccountRecord>& accounts() const { return accounts_; }
  const std::vector<LabelRecord>& labels() const { return labels_; }
  const std::vector<CurrencyRecord>& currencies() const { return currencies_; }
  const std::vector<CategoryRecord>& categories() const { return categories_; }

  // Append a record after those already held. The look-ups see it at once;
  // an ID already taken keeps finding the earlier record.
  void addAccount(const AccountRecord& record);
  void addLabel(const LabelRecord& record);
  void addCurrency(const CurrencyRecord& record);
  void addCategory(const CategoryRecord& record);

  // First match in record-list order, or the collection's size.
  size_t findAccount(uint32_t id) const;
  size_t findCurrency(uint32_t id) const;
  size_t findHomeCurrency() const;
  size_t findCategory(uint32_t id) const;

 private:
  // Reads one record by its kind into its collection under the ID; a kind
  // other than 0..3 is passed over. Unreadable when the record does not fit
  // its extent.
  StoredListRecord readRecord(ByteSource& file, const RecordExtent& extent, uint32_t uniqueId);
  // The record of `first` once more, under another entry's ID: entries that
  // share an offset are one record, read once.
  StoredListRecord addSharer(const StoredListRecord& first, uint32_t uniqueId);

  // The collections and the indexes behind the look-ups change together, in
  // the adders, so that no record can be added that the look-ups miss.
  std::vector<AccountRecord> accounts_;
  std::vector<LabelRecord> labels_;
  std::vector<CurrencyRecord> currencies_;
  std::vector<CategoryRecord> categories_;
  std::unordered_map<uint32_t, size_t> accountIndex_;
  std::unordered_map<uint32_t, size_t> currencyIndex_;
  std::unordered_map<uint32_t, size_t> categoryIndex_;
  size_t homeCurrencyIndex_ = kNoHomeCurrency;

  static constexpr size_t kNoHomeCurrency = static_cast<size_t>(-1);
};

#endif  // QMX_PDB_LIST_DATABASE_H_
