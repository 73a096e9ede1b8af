#include "export/qif_writer.h"

#include <cstddef>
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

// The same on the bytes from `at` to `end`.
void replaceBytes(char* at, char* const end, char from, char to) {
  while ((at = static_cast<char*>(std::memchr(at, from, static_cast<size_t>(end - at)))) !=
         nullptr) {
    *at++ = to;
  }
}

// A span this short is looked at byte by byte, for every byte to replace at
// once: cheaper than one search per byte to replace.
constexpr ptrdiff_t kShortSpan = 16;

void blankLineBreaks(char* begin, char* end) {
  if (end - begin < kShortSpan) {
    for (char* at = begin; at != end; ++at) {
      if (*at == '\r' || *at == '\n')
        *at = ' ';
    }
    return;
  }
  replaceBytes(begin, end, '\r', ' ');
  replaceBytes(begin, end, '\n', ' ');
}

// The QIF-safe form of the bytes from `begin` to `end`.
void makeQifSafe(char* begin, char* end) {
  if (end - begin < kShortSpan) {
    for (char* at = begin; at != end; ++at) {
      switch (*at) {
        case '/':
          *at = '\\';
          break;
        case '|':
          *at = '!';
          break;
        case '[':
          *at = '{';
          break;
        case ']':
          *at = '}';
          break;
        default:
          break;
      }
    }
    return;
  }
  replaceBytes(begin, end, '/', '\\');
  replaceBytes(begin, end, '|', '!');
  replaceBytes(begin, end, '[', '{');
  replaceBytes(begin, end, ']', '}');
}

// Copies a text to `at`; returns the end of the copy.
char* putText(char* at, std::string_view text) {
  if (!text.empty())
    std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// One line at `at`, as appendLine makes it; returns the end of the line.
char* putLine(char* at, std::string_view code, std::string_view text = {}) {
  at = putText(at, code);
  char* const textStart = at;
  at = putText(at, text);
  blankLineBreaks(textStart, at);
  *at++ = '\n';
  return at;
}

// The T line: the amount an importer books, the stored amount for a credit
// and negated for a debit (a debit of -5.00 is money coming in: 5.00).
char* putAmountLine(char* at, const TransactionRow& row) {
  const std::string_view amount = row.accountAmount;
  if (std::string_view(row.debitCredit) != "Debit")
    return putLine(at, "T", amount);
  if (!amount.empty() && amount[0] == '-')
    return putLine(at, "T", amount.substr(1));
  return putLine(at, "T-", amount);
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
  // The entry is written straight into room made for its longest form and
  // cut to what was written at the end: one copy per text, each line break
  // or QIF-special byte then replaced inside the copy.
  const bool transfer = !transferAccount.empty();
  const std::string_view name = transfer ? transferAccount : row.category;
  const size_t room = row.date.size() + row.accountAmount.size() + row.checkNumber.size() +
                      row.payee.size() + row.memo.size() + name.size() + 32;
  const size_t start = out.size();
  out.resize(start + room);
  char* const begin = &out[start];
  char* at = putLine(begin, "D", row.date);
  at = putAmountLine(at, row);
  if (!row.reconciled.empty()) {
    at = putLine(at, "CX");
  } else if (!row.cleared.empty()) {
    at = putLine(at, "C*");
  }
  if (!row.checkNumber.empty())
    at = putLine(at, "N", row.checkNumber);
  at = putLine(at, "P", row.payee);
  at = putLine(at, "M", row.memo);
  // The L line: its name made QIF-safe, then its line breaks blanked like
  // those of every other line.
  at = putText(at, transfer ? "L[" : "L");
  char* const nameStart = at;
  at = putText(at, name);
  makeQifSafe(nameStart, at);
  if (transfer)
    *at++ = ']';
  blankLineBreaks(nameStart, at);
  *at++ = '\n';
  at = putLine(at, "^");
  out.resize(start + static_cast<size_t>(at - begin));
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

bool isBookableAmount(const RoundedAmount& amount) {
  // Below 10^14 whole units: the count of units below 10^14 times the scale.
  int64_t limit = 1;
  for (size_t digit = 0; digit < kMaxBookableIntegerDigits; ++digit)
    limit *= 10;
  for (uint8_t decimal = 0; decimal < amount.decimals; ++decimal)
    limit *= 10;
  return amount.isNumber && amount.minorUnits > -limit && amount.minorUnits < limit;
}

std::string qifSafeName(const std::string& name) {
  std::string safe = name;
  makeQifSafe(&safe[0], &safe[0] + safe.size());
  return safe;
}
