#include "export/csv_writer.h"

#include <cstring>
#include <string>

namespace {

// One field in double quotes at `out`; a quote inside it is doubled so that
// a reader sees where the field ends. Every other byte goes out as it is.
// Returns the end of what was written, at most 2 * size + 2 bytes.
char* putField(char* out, const std::string& text) {
  *out++ = '"';
  // A short field (a date, an amount, a flag, most names) is copied byte by
  // byte: cheaper than a search and a copy for a few bytes.
  if (text.size() < 16) {
    for (const char c : text) {
      *out++ = c;
      if (c == '"')
        *out++ = '"';
    }
    *out++ = '"';
    return out;
  }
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

// The room for the longest line these fields can make: every byte a quote.
size_t lineRoom(const TransactionRow& row) {
  size_t room = 0;
  for (const std::string* field : fieldsInOrder(row))
    room += 2 * field->size() + 3;
  return room;
}

// The line at `begin`, which has lineRoom(row) bytes; returns its end.
char* putLine(char* const begin, const TransactionRow& row) {
  char* out = begin;
  for (const std::string* field : fieldsInOrder(row)) {
    out = putField(out, *field);
    *out++ = ',';
  }
  out[-1] = '\n';  // the last field ends the line, not a comma
  return out;
}

}  // namespace

void appendCsvLine(std::string& line, const TransactionRow& row) {
  // The fields are copied straight into room made for the longest line; the
  // line is cut to what was written at the end.
  const size_t start = line.size();
  line.resize(start + lineRoom(row));
  char* const begin = &line[start];
  line.resize(start + static_cast<size_t>(putLine(begin, row) - begin));
}

size_t putCsvLine(std::string& buffer, const TransactionRow& row) {
  const size_t room = lineRoom(row);
  if (buffer.size() < room)
    buffer.resize(room);
  char* const begin = &buffer[0];
  return static_cast<size_t>(putLine(begin, row) - begin);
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
