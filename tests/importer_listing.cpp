/*
 * Writes the expected listing of an importer check. text() writes one line per account and then
 * one tab-separated line per transaction, and write() saves that text to a file. Every text field
 * passes through hex, so tabs, line breaks and 8-bit bytes cannot break the layout. amountText and
 * statusText build the AMOUNT and STATUS fields.
 */
#include "importer_listing.h"

#include <cstdio>
#include <fstream>

namespace listing {

namespace {

// Two lowercase digits per byte, high half first: a tab becomes 09, and an empty text stays empty.
std::string hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

}  // namespace

std::string amountText(int64_t minorUnits, bool debit, bool hasDecimals) {
  char text[64];
  // A debit negates the stored amount (a stored 0 debit keeps its "-").
  const bool negative = debit ? minorUnits >= 0 : minorUnits < 0;
  // Negated in unsigned arithmetic, so INT64_MIN yields its magnitude without signed overflow.
  const unsigned long long units = minorUnits < 0 ? 0 - static_cast<unsigned long long>(minorUnits)
                                                  : static_cast<unsigned long long>(minorUnits);
  if (hasDecimals) {
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "", units / 100,
                  units % 100);
  } else {
    std::snprintf(text, sizeof text, "%s%llu", negative ? "-" : "", units);
  }
  return text;
}

std::string statusText(bool cleared, bool reconciled) {
  return reconciled ? "reconciled" : cleared ? "cleared" : "";
}

std::string text(const std::vector<std::string>& accounts,
                 const std::vector<Transaction>& transactions) {
  std::string out;
  for (const std::string& account : accounts)
    out += "account\t" + hex(account) + "\n";
  for (const Transaction& t : transactions) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    // The date, the amount and the status are written as plain text; every other field is hex.
    out += "txn\t" + hex(t.csvAccount) + "\t" + hex(t.qifAccount) + "\t" + date + "\t" + t.amount +
           "\t" + t.status + "\t" + hex(t.number) + "\t" + hex(t.payee) + "\t" + hex(t.memo) +
           "\t" + hex(t.category) + "\t" + hex(t.transfer) + "\t" + (t.csvOnly ? "csv-only" : "") +
           "\n";
  }
  return out;
}

bool write(const std::string& path, const std::vector<std::string>& accounts,
           const std::vector<Transaction>& transactions) {
  // Binary mode keeps the line breaks as single \n bytes, and trunc replaces an earlier listing.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text(accounts, transactions);
  // Closing first makes a failed final flush show up in fail().
  file.close();
  return !file.fail();
}

}  // namespace listing
