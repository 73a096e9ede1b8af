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

}  // namespace sample
