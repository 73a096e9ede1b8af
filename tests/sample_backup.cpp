/*
 * Builds the shared fixture backups: the list database, whose records carry the header's fixed IDs
 * and the names the caller picks, and a transaction database sized and filled as asked, which is
 * returned as finished bytes.
 */
#include "sample_backup.h"

namespace sample {

fixture::PdbFile listFile(const ListNames& names) {
  fixture::PdbFile list = fixture::listFile(names.noAccount);
  list.addRecord(fixture::currencyRecord(true, true, "USD"), kUsd);
  list.addRecord(fixture::currencyRecord(false, false, "JPY"), kJpy);
  list.addRecord(fixture::labelRecord("Label"), kLabel);
  list.addRecord(fixture::accountRecord(kUsd, names.checking), kChecking);
  list.addRecord(fixture::accountRecord(kUsd, "Savings"), kSavings);
  list.addRecord(fixture::categoryRecord(names.category), kFood);
  return list;
}

fixture::Bytes transactionFile(size_t count, size_t payeeLength, size_t memoLength) {
  fixture::PdbFile file = fixture::transactionFile();
  for (size_t i = 0; i < count; ++i) {
    fixture::Txn txn;
    // Days cycle from 1 to 28 and the month advances every 28 records, wrapping after 336. For i =
    // 30, the day is 1 + 2 = 3 and the month is 1 + 1 = 2, so 3 February, and the amount is 37.5.
    txn.day = 1 + static_cast<int>(i % 28);
    txn.month = 1 + static_cast<int>(i / 28 % 12);
    txn.year = 2004;
    txn.accountId = kChecking;
    txn.categoryId = kFood;
    txn.currencyId = kUsd;
    txn.amount = txn.accountAmount = 1.25 * static_cast<double>(i % 1000);
    txn.payee = std::string(payeeLength, 'p');
    txn.memo = std::string(memoLength, 'm');
    file.addRecord(fixture::transactionRecord(txn), static_cast<uint32_t>(i + 1));
  }
  return file.build();
}

}  // namespace sample
