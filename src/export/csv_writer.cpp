#include "export/csv_writer.h"

#include <cstring>
#include <string>

namespace {

// One field in double quotes at `out`; a quote inside it is doubled so that
// a reader sees where the field ends. Every other byte goes out as it is.
// Returns the end of what was written, at most 2 * size + 2 bytes.
char* putField(char* out, const std::string& text) {
  *out++ = '"';
  const char* at = text.data();
  const char* const end = at + text.size();
  for (const char* quote;
       (quote = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at)))) !=
       nullptr;
       at = quote + 1) {
    const size_t length = static_cast<size_t>(quote + 1 - at);
    std::memcpy(out, at, length);
    out += length;
    *out++ = '"';
  }
  const size_t rest = static_cast<size_t>(end - at);
  if (rest > 0)
    std::memcpy(out, at, rest);
  out += rest;
  *out++ = '"';
  return out;
}

}  // namespace

void appendCsvLine(std::string& line, const TransactionRow& row) {
  const auto fields = fieldsInOrder(row);
  // Room for the longest line these fields can make (every byte a quote),
  // so that the fields are copied straight in; the line is cut to what was
  // written at the end.
  size_t room = 0;
  for (const std::string* field : fields)
    room += 2 * field->size() + 3;
  const size_t start = line.size();
  line.resize(start + room);
  char* const begin = &line[start];
  char* out = begin;
  for (const std::string* field : fields) {
    out = putField(out, *field);
    *out++ = ',';
  }
  out[-1] = '\n';  // the last field ends the line, not a comma
  line.resize(start + static_cast<size_t>(out - begin));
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
