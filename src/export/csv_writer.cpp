#include "export/csv_writer.h"

#include <cstring>
#include <string>

namespace {

// One field in double quotes; a quote inside it is doubled so that a reader
// sees where the field ends. Every other byte goes out as it is.
void appendField(std::string& line, const std::string& text) {
  line += '"';
  const char* at = text.data();
  const char* const end = at + text.size();
  for (const char* quote;
       (quote = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at)))) !=
       nullptr;
       at = quote + 1) {
    line.append(at, static_cast<size_t>(quote + 1 - at));
    line += '"';
  }
  line.append(at, static_cast<size_t>(end - at));
  line += '"';
}

}  // namespace

void appendCsvLine(std::string& line, const TransactionRow& row) {
  bool first = true;
  for (const std::string* field : fieldsInOrder(row)) {
    if (!first)
      line += ',';
    first = false;
    appendField(line, *field);
  }
  line += '\n';
}

// The line is put together first and handed to the stream in one piece: one
// write and one flush per line, however many fields it has.
void writeCsvLine(std::ostream& stream, const TransactionRow& row) {
  std::string line;
  line.reserve(512);
  appendCsvLine(line, row);
  stream.write(line.data(), static_cast<std::streamsize>(line.size()));
  stream.flush();
}

void writeCsvHeader(std::ostream& stream) {
  TransactionRow names;
  names.date = "Date";
  names.time = "Time";
  names.account = "Account";
  names.payee = "Payee";
  names.debitCredit = "Debit/Credit";
  names.amount = "Amount";
  names.currency = "Currency";
  names.exchangeRate = "Exchange rate";
  names.accountAmount = "Account amount";
  names.accountCurrency = "Account currency";
  names.checkNumber = "Check number";
  names.category = "Category";
  names.transferAccount = "Transfer account";
  names.tax = "Tax";
  names.cleared = "Cleared";
  names.reconciled = "Reconciled";
  names.memo = "Memo";
  writeCsvLine(stream, names);
}
