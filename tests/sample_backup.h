// The list database most end-to-end tests export against, written byte by
// byte: dollars (the home currency, two decimals) and yen (no decimals), a
// checking and a savings account in dollars, one category and one label.
#ifndef QMX_TESTS_SAMPLE_BACKUP_H_
#define QMX_TESTS_SAMPLE_BACKUP_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdb_builder.h"

namespace sample {

// The unique IDs of the sample list's records.
constexpr uint32_t kUsd = 0x10;
constexpr uint32_t kJpy = 0x11;
constexpr uint32_t kChecking = 0x20;
constexpr uint32_t kSavings = 0x21;
constexpr uint32_t kFood = 0x30;
constexpr uint32_t kLabel = 0x40;

struct ListNames {
  std::string noAccount = "Unfiled";
  std::string checking = "US Checking";
  std::string category = "Food";
};

// Records in this order: USD, JPY, the label, the checking account, Savings,
// the category.
fixture::PdbFile listFile(const ListNames& names = ListNames());

// A transaction database of `count` transactions of the checking account in
// dollars, spread over 2004, with payees and memos of the given lengths: a
// backup as large as they come for count 65,535 and long texts.
fixture::Bytes transactionFile(size_t count, size_t payeeLength, size_t memoLength);

}  // namespace sample

#endif  // QMX_TESTS_SAMPLE_BACKUP_H_
