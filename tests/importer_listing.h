// The expected listing of an importer check: what a program reading
// qmxexport's exports must find, written by a backup generator from the
// values it stores (never from the converter). scripts/check_importers.sh
// and scripts/check_gnucash.sh hand it to tests/check_imports.pl.
//
// One record a line, fields separated by tabs, every text as the hex of its
// bytes in the handheld's character set:
//   account  NAME    the QIF account list, in order
//   txn      CSV-ACCOUNT QIF-ACCOUNT YYYY-MM-DD AMOUNT STATUS NUMBER PAYEE MEMO CATEGORY TRANSFER
//            WHERE
// AMOUNT is signed (the stored amount, negated for a debit) in the account's
// currency with a point; STATUS is empty, "cleared" or "reconciled"; TRANSFER is the QIF
// name of the second account when the QIF names it in brackets under -t,
// and empty otherwise; WHERE is "csv-only" for a transaction that the QIF
// leaves out (its amount is no number an importer can book) and empty
// otherwise.
#ifndef QMX_TESTS_IMPORTER_LISTING_H_
#define QMX_TESTS_IMPORTER_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

namespace listing {

struct Transaction {
  std::string csvAccount;
  std::string qifAccount;
  int year = 0;
  int month = 0;
  int day = 0;
  std::string amount;
  std::string status;
  std::string number;
  std::string payee;
  std::string memo;
  std::string category;
  std::string transfer;
  bool csvOnly = false;
};

// The signed amount text of stored minor units (cents, or whole units when
// the currency has no decimals), negated for a debit: -1234.50 or 15000.
std::string amountText(int64_t minorUnits, bool debit, bool hasDecimals);

// "reconciled", "cleared" or empty, as the QIF marks the entry.
std::string statusText(bool cleared, bool reconciled);

std::string text(const std::vector<std::string>& accounts,
                 const std::vector<Transaction>& transactions);

// Writes text(...) to path; false when it cannot be written.
bool write(const std::string& path, const std::vector<std::string>& accounts,
           const std::vector<Transaction>& transactions);

}  // namespace listing

#endif  // QMX_TESTS_IMPORTER_LISTING_H_
