#include "export/qif_writer.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Every `from` byte from `start` to the end of `out` becomes `to`.
void replaceBytes(std::string& out, size_t start, char from, char to) {
  char* const end = out.data() + out.size();
  char* at = out.data() + start;
  while ((at = static_cast<char*>(std::memchr(at, from, static_cast<size_t>(end - at)))) !=
         nullptr) {
    *at++ = to;
  }
}

// A QIF line holds one field: a carriage return or line feed inside the text
// would start a line of its own, so each from `start` on becomes a space.
void blankLineBreaks(std::string& out, size_t start) {
  replaceBytes(out, start, '\r', ' ');
  replaceBytes(out, start, '\n', ' ');
}

void appendLine(std::string& out, std::string_view code, std::string_view text = {}) {
  out.append(code.data(), code.size());
  const size_t textStart = out.size();
  out.append(text.data(), text.size());
  blankLineBreaks(out, textStart);
  out += '\n';
}

void writeLine(std::ostream& stream, std::string_view code, std::string_view text = {}) {
  std::string line;
  appendLine(line, code, text);
  stream.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// The QIF-safe form of the text from `start` to the end of `out`.
void makeQifSafe(std::string& out, size_t start) {
  replaceBytes(out, start, '/', '\\');
  replaceBytes(out, start, '|', '!');
  replaceBytes(out, start, '[', '{');
  replaceBytes(out, start, ']', '}');
}

// The T line: the amount an importer books, the stored amount for a credit
// and negated for a debit (a debit of -5.00 is money coming in: 5.00).
void appendAmountLine(std::string& out, const TransactionRow& row) {
  const std::string_view amount = row.accountAmount;
  if (row.debitCredit != "Debit") {
    appendLine(out, "T", amount);
  } else if (!amount.empty() && amount[0] == '-') {
    appendLine(out, "T", amount.substr(1));
  } else {
    appendLine(out, "T-", amount);
  }
}

}  // namespace

void writeQifAccountList(std::ostream& stream, const std::vector<std::string>& names) {
  writeLine(stream, "!Option:AutoSwitch");
  writeLine(stream, "!Account");
  for (const std::string& name : names) {
    writeLine(stream, "N", name);
    writeLine(stream, "TBank");
    writeLine(stream, "^");
  }
  writeLine(stream, "!Clear:AutoSwitch");
  writeLine(stream, "!Option:AutoSwitch");
}

void appendQifAccountHeader(std::string& out, const std::string& account) {
  appendLine(out, "!Account");
  appendLine(out, "N", account);
  appendLine(out, "TBank");
  appendLine(out, "^");
  appendLine(out, "!Type:Bank");
}

void writeQifAccountHeader(std::ostream& stream, const std::string& account) {
  std::string header;
  appendQifAccountHeader(header, account);
  stream.write(header.data(), static_cast<std::streamsize>(header.size()));
}

void writeQifTypeHeader(std::ostream& stream) {
  writeLine(stream, "!Type:Bank");
}

void appendQifEntry(std::string& out, const TransactionRow& row,
                    const std::string& transferAccount) {
  appendLine(out, "D", row.date);
  appendAmountLine(out, row);
  if (!row.reconciled.empty()) {
    appendLine(out, "CX");
  } else if (!row.cleared.empty()) {
    appendLine(out, "C*");
  }
  if (!row.checkNumber.empty())
    appendLine(out, "N", row.checkNumber);
  appendLine(out, "P", row.payee);
  appendLine(out, "M", row.memo);
  // The L line: its name made QIF-safe in place, then the line ended the
  // way appendLine ends it.
  const bool transfer = !transferAccount.empty();
  out += transfer ? "L[" : "L";
  const size_t nameStart = out.size();
  out += transfer ? transferAccount : row.category;
  makeQifSafe(out, nameStart);
  if (transfer)
    out += ']';
  blankLineBreaks(out, nameStart);
  out += '\n';
  appendLine(out, "^");
}

void writeQifEntry(std::ostream& stream, const TransactionRow& row,
                   const std::string& transferAccount) {
  std::string entry;
  appendQifEntry(entry, row, transferAccount);
  stream.write(entry.data(), static_cast<std::streamsize>(entry.size()));
}

bool isBookableAmount(const std::string& amount) {
  size_t at = !amount.empty() && amount[0] == '-' ? 1 : 0;
  const size_t digitsStart = at;
  while (at < amount.size() && amount[at] >= '0' && amount[at] <= '9')
    ++at;
  const size_t integerDigits = at - digitsStart;
  return integerDigits >= 1 && integerDigits <= kMaxBookableIntegerDigits;
}

std::string qifSafeName(const std::string& name) {
  std::string safe = name;
  makeQifSafe(safe, 0);
  return safe;
}
