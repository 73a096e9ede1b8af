// The lines of a QIF file: the account list of an all-accounts file, the
// account header before each run of one account's entries, the type header
// of a one-account file, and the entry of one transaction.
#ifndef QMX_EXPORT_QIF_WRITER_H_
#define QMX_EXPORT_QIF_WRITER_H_

#include <ostream>
#include <string>
#include <vector>

#include "render/row.h"

void writeQifAccountList(std::ostream& stream, const std::vector<std::string>& names);
void writeQifAccountHeader(std::ostream& stream, const std::string& account);
void appendQifAccountHeader(std::string& out, const std::string& account);
void writeQifTypeHeader(std::ostream& stream);

// The entry of one transaction. Its L line names the category, or, when
// transferAccount is not empty, that account in brackets (a transfer); the
// name in either is made QIF-safe.
void writeQifEntry(std::ostream& stream, const TransactionRow& row,
                   const std::string& transferAccount = std::string());
// The same entry appended to `out`, for a caller that writes it itself.
void appendQifEntry(std::string& out, const TransactionRow& row,
                    const std::string& transferAccount = std::string());

// A name as an L line can carry it whole. QIF readers take '/' there for the
// start of a class, '|' for a second category, ']' for the end and a leading
// '[' for the start of an account name, and drop or misplace what follows;
// so '/' becomes '\', '|' becomes '!', and '[' and ']' become '{' and '}'
// (both, wherever they stand, so that a pair stays a pair). Every other
// byte is kept; the bytes mapped are ASCII, so the rule holds for
// Windows-1252 and UTF-8 texts alike.
std::string qifSafeName(const std::string& name);

#endif  // QMX_EXPORT_QIF_WRITER_H_
