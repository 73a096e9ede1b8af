// The lines of a QIF file: the account list of an all-accounts file, the
// account header before each run of one account's entries, the type header
// of a one-account file, and the entry of one transaction.
#ifndef QMX_EXPORT_QIF_WRITER_H_
#define QMX_EXPORT_QIF_WRITER_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "render/row.h"

void writeQifAccountList(std::ostream& stream, const std::vector<std::string>& names);
void writeQifAccountHeader(std::ostream& stream, const std::string& account);
void appendQifAccountHeader(std::string& out, const std::string& account);
void writeQifTypeHeader(std::ostream& stream);

// The entry of one transaction. Its T line holds the amount in the
// account's currency, negated for a debit. Its L line names the category, or, when
// transferAccount is not empty, that account in brackets (a transfer); the
// name in either is made QIF-safe.
void writeQifEntry(std::ostream& stream, const TransactionRow& row,
                   const std::string& transferAccount = std::string());
// The same entry appended to `out`, for a caller that writes it itself.
void appendQifEntry(std::string& out, const TransactionRow& row,
                    const std::string& transferAccount = std::string());

// The most integer digits of an amount that a QIF entry carries: an
// importer keeps each amount as a 63-bit count of the currency's smallest
// unit (GnuCash fails beyond 2^63 of them), so with up to four decimals in
// the currency an importer is asked for, 14 digits always fit.
constexpr size_t kMaxBookableIntegerDigits = 14;

// True when an amount text, as formatAmount writes it, is a number an
// importer can book: not "nan", "inf" or "-inf", and less than 10^14 in
// magnitude. The export leaves out of the QIF the entries that fail.
bool isBookableAmount(const std::string& amount);
// The same for an amount as its text shows it.
bool isBookableAmount(const RoundedAmount& amount);

// A name as an L line can carry it whole. QIF readers take '/' there for the
// start of a class, '|' for a second category, ']' for the end and a leading
// '[' for the start of an account name, and drop or misplace what follows;
// so '/' becomes '\', '|' becomes '!', and '[' and ']' become '{' and '}'
// (both, wherever they stand, so that a pair stays a pair). Every other
// byte is kept; the bytes mapped are ASCII, so the rule holds for
// Windows-1252 and UTF-8 texts alike.
std::string qifSafeName(const std::string& name);

#endif  // QMX_EXPORT_QIF_WRITER_H_
