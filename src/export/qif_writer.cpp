#include "export/qif_writer.h"

#include <algorithm>
#include <string>

namespace {

// A QIF line holds one field: a carriage return or line feed inside the text
// would start a line of its own, so each becomes a space.
void writeLine(std::ostream& stream, const char* code, const std::string& text = "") {
  std::string line = code;
  const size_t textStart = line.size();
  line += text;
  std::replace_if(
      line.begin() + static_cast<std::ptrdiff_t>(textStart), line.end(),
      [](char c) { return c == '\r' || c == '\n'; }, ' ');
  line += '\n';
  stream.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// The amount an importer books: the stored amount for a credit, negated for
// a debit (a debit of -5.00 is money coming in: 5.00).
std::string signedAmount(const TransactionRow& row) {
  const std::string& amount = row.accountAmount;
  if (row.debitCredit != "Debit")
    return amount;
  return !amount.empty() && amount[0] == '-' ? amount.substr(1) : "-" + amount;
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

void writeQifAccountHeader(std::ostream& stream, const std::string& account) {
  writeLine(stream, "!Account");
  writeLine(stream, "N", account);
  writeLine(stream, "TBank");
  writeLine(stream, "^");
  writeQifTypeHeader(stream);
}

void writeQifTypeHeader(std::ostream& stream) {
  writeLine(stream, "!Type:Bank");
}

void writeQifEntry(std::ostream& stream, const TransactionRow& row,
                   const std::string& transferAccount) {
  writeLine(stream, "D", row.date);
  writeLine(stream, "T", signedAmount(row));
  if (!row.reconciled.empty()) {
    writeLine(stream, "CX");
  } else if (!row.cleared.empty()) {
    writeLine(stream, "C*");
  }
  if (!row.checkNumber.empty())
    writeLine(stream, "N", row.checkNumber);
  writeLine(stream, "P", row.payee);
  writeLine(stream, "M", row.memo);
  if (transferAccount.empty()) {
    writeLine(stream, "L", qifSafeName(row.category));
  } else {
    writeLine(stream, "L", "[" + qifSafeName(transferAccount) + "]");
  }
  writeLine(stream, "^");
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
  for (char& c : safe) {
    switch (c) {
      case '/':
        c = '\\';
        break;
      case '|':
        c = '!';
        break;
      case '[':
        c = '{';
        break;
      case ']':
        c = '}';
        break;
      default:
        break;
    }
  }
  return safe;
}
