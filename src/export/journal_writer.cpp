#include "export/journal_writer.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "render/amount_units.h"
#include "render/dates.h"
#include "render/text_encoding.h"

namespace {

// The fullwidth forms of the ASCII characters that clash with the syntax.
const char kFullwidthColon[] = "\xEF\xBC\x9A";
const char kFullwidthSemicolon[] = "\xEF\xBC\x9B";
const char kFullwidthParenthesis[] = "\xEF\xBC\x88";
const char kFullwidthAsterisk[] = "\xEF\xBC\x8A";
const char kFullwidthExclamation[] = "\xEF\xBC\x81";

bool isControl(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Control characters as spaces, none at either end; with `collapse`, runs
// of spaces as one.
std::string plainLine(const std::string& text, bool collapse) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (isControl(c))
      c = ' ';
    if (c == ' ' && (line.empty() || (collapse && line.back() == ' ')))
      continue;
    line += c;
  }
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

// A memo or note as one comment line.
std::string commentText(const std::string& text) {
  return plainLine(text, false);
}

// A check number as a transaction's code: ')' would end it.
std::string journalCode(const std::string& checkNumber) {
  std::string code;
  for (char c : plainLine(checkNumber, false)) {
    if (c == ')') {
      code += "\xEF\xBC\x89";  // U+FF09 '）'
    } else {
      code += c;
    }
  }
  return code;
}

std::string categoryAccount(const JournalEntry& entry) {
  return (entry.categoryIsIncome ? "income:" : "expenses:") + journalAccountName(entry.category);
}

std::string assetAccount(const std::string& name) {
  return "assets:" + journalAccountName(name);
}

// One posting as written.
struct Posting {
  std::string account;
  int64_t units = 0;
  std::string commodity;  // as written
  uint8_t decimals = 2;
  char status = 0;        // the posting's own, when the transaction has none
  std::string price;      // " @@ ..." for a transfer between two currencies
  bool asserted = false;  // carries the account's balance assertion
};

struct Transaction {
  const JournalEntry* first = nullptr;
  const JournalEntry* second = nullptr;  // the other half of a transfer
  std::vector<Posting> postings;
};

// True when b can be the other half of a: swapped accounts, the same day,
// amounts that balance (equal and opposite in one commodity; of opposite
// signs, or both zero, in two).
bool arePartners(const JournalEntry& a, const JournalEntry& b) {
  if (b.ownAccount != a.otherAccount || b.otherAccount != a.ownAccount ||
      b.dayNumber != a.dayNumber) {
    return false;
  }
  if (a.commodity == b.commodity)
    return a.units == -b.units;
  return (a.units < 0 && b.units > 0) || (a.units > 0 && b.units < 0) ||
         (a.units == 0 && b.units == 0);
}

// The partner of each transfer half among the entries, or the entries'
// size. The first fitting half in stored order is taken, preferring one
// that shares the transaction's own currency and amount.
std::vector<size_t> pairTransfers(const std::vector<JournalEntry>& entries) {
  const size_t none = entries.size();
  std::vector<size_t> partner(entries.size(), none);
  // The halves waiting for a partner, by account, other account and day.
  std::map<std::tuple<size_t, size_t, uint32_t>, std::vector<size_t>> halves;
  for (size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& entry = entries[i];
    if (entry.ownAccount == JournalEntry::kNoAccount ||
        entry.otherAccount == JournalEntry::kNoAccount) {
      continue;
    }
    halves[{entry.ownAccount, entry.otherAccount, entry.dayNumber}].push_back(i);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& entry = entries[i];
    if (partner[i] != none || entry.ownAccount == JournalEntry::kNoAccount ||
        entry.otherAccount == JournalEntry::kNoAccount) {
      continue;
    }
    auto found = halves.find({entry.otherAccount, entry.ownAccount, entry.dayNumber});
    if (found == halves.end())
      continue;
    size_t chosen = none;
    for (size_t candidate : found->second) {
      const JournalEntry& other = entries[candidate];
      if (candidate == i || partner[candidate] != none || !arePartners(entry, other))
        continue;
      const bool sameAmount = other.currencyId == entry.currencyId &&
                              (other.amount == entry.amount || other.amount == -entry.amount);
      if (chosen == none || sameAmount) {
        chosen = candidate;
        if (sameAmount)
          break;
      }
    }
    if (chosen != none) {
      partner[i] = chosen;
      partner[chosen] = i;
    }
  }
  return partner;
}

Posting entryPosting(const JournalEntry& entry) {
  Posting posting;
  posting.account = assetAccount(entry.account);
  posting.units = entry.units;
  posting.commodity = journalCommodity(entry.commodity);
  posting.decimals = entry.decimals;
  return posting;
}

void appendAmountText(std::string& out, int64_t units, const Posting& posting) {
  appendUnits(out, units, posting.decimals);
  out += ' ';
  out += posting.commodity;
}

// The transactions in date order, stored order within a day, each with its
// postings.
std::vector<Transaction> makeTransactions(const std::vector<JournalEntry>& entries) {
  const std::vector<size_t> partner = pairTransfers(entries);
  std::vector<Transaction> transactions;
  transactions.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (partner[i] < i)
      continue;  // the second half, written with the first
    Transaction transaction;
    transaction.first = &entries[i];
    Posting own = entryPosting(entries[i]);
    if (partner[i] != entries.size()) {
      transaction.second = &entries[partner[i]];
      Posting other = entryPosting(*transaction.second);
      if (own.commodity != other.commodity) {
        // The total price in the other currency balances the two postings.
        own.price = " @@ ";
        appendUnits(own.price, other.units < 0 ? -other.units : other.units, other.decimals);
        own.price += ' ';
        own.price += other.commodity;
      }
      if (transaction.first->status != transaction.second->status) {
        own.status = transaction.first->status;
        other.status = transaction.second->status;
      }
      transaction.postings.push_back(own);
      transaction.postings.push_back(other);
    } else {
      Posting category = own;
      category.account = categoryAccount(entries[i]);
      category.units = -own.units;
      transaction.postings.push_back(own);
      transaction.postings.push_back(category);
    }
    transactions.push_back(std::move(transaction));
  }
  std::stable_sort(transactions.begin(), transactions.end(),
                   [](const Transaction& a, const Transaction& b) {
                     return a.first->dayNumber < b.first->dayNumber;
                   });
  return transactions;
}

void appendLine(std::string& out, const std::string& indent, const std::string& text) {
  out += indent;
  out += text;
  out += '\n';
}

void appendHeader(std::string& out, const Transaction& transaction) {
  const JournalEntry& first = *transaction.first;
  out += first.date;
  const bool oneStatus =
      transaction.second == nullptr || transaction.second->status == first.status;
  if (oneStatus && first.status != 0) {
    out += ' ';
    out += first.status;
  }
  const std::string code = journalCode(first.checkNumber);
  if (!code.empty()) {
    out += " (";
    out += code;
    out += ')';
  }
  const std::string description = journalDescription(first.payee);
  if (!description.empty()) {
    out += ' ';
    out += description;
  }
  out += '\n';
}

// The comment lines under the header: the memo, the foreign amount, and
// what the second half of a transfer says differently, or that a transfer
// half has no partner here.
void appendComments(std::string& out, const Transaction& transaction) {
  const JournalEntry& first = *transaction.first;
  auto comment = [&](const std::string& text) {
    if (!text.empty())
      appendLine(out, "    ; ", text);
  };
  comment(commentText(first.memo));
  comment(commentText(first.foreignAmount));
  if (transaction.second == nullptr) {
    if (first.ownAccount != JournalEntry::kNoAccount &&
        first.otherAccount != JournalEntry::kNoAccount) {
      comment(commentText("transfer with " + first.otherAccountName +
                          ", whose other half is not in this journal"));
    }
    return;
  }
  const JournalEntry& second = *transaction.second;
  const std::string secondAccount = journalAccountName(second.account);
  if (journalDescription(second.payee) != journalDescription(first.payee))
    comment(commentText(secondAccount + " payee " + second.payee));
  if (journalCode(second.checkNumber) != journalCode(first.checkNumber))
    comment(commentText(secondAccount + " check number " + second.checkNumber));
  if (commentText(second.memo) != commentText(first.memo))
    comment(commentText(secondAccount + " memo " + second.memo));
  if (!second.foreignAmount.empty() &&
      commentText(second.foreignAmount) != commentText(first.foreignAmount))
    comment(commentText(secondAccount + " " + second.foreignAmount));
}

void appendPosting(std::string& out, const Posting& posting, const UnitSum* total) {
  out += "    ";
  if (posting.status != 0) {
    out += posting.status;
    out += ' ';
  }
  out += posting.account;
  out += "  ";
  appendAmountText(out, posting.units, posting);
  out += posting.price;
  if (total != nullptr) {
    out += " = ";
    appendUnitSum(out, *total, posting.decimals);
    out += ' ';
    out += posting.commodity;
  }
  out += '\n';
}

}  // namespace

std::string journalAccountName(const std::string& name) {
  std::string safe;
  for (char c : plainLine(name, true)) {
    if (c == ':') {
      safe += kFullwidthColon;
    } else {
      safe += c;
    }
  }
  return safe.empty() ? "(no name)" : safe;
}

std::string journalDescription(const std::string& payee) {
  std::string safe;
  const std::string line = plainLine(payee, false);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ';') {
      safe += kFullwidthSemicolon;
    } else if (i == 0 && c == '(') {
      safe += kFullwidthParenthesis;
    } else if (i == 0 && c == '*') {
      safe += kFullwidthAsterisk;
    } else if (i == 0 && c == '!') {
      safe += kFullwidthExclamation;
    } else {
      safe += c;
    }
  }
  return safe;
}

std::string journalCommodity(const std::string& code) {
  const std::string line = plainLine(code, false);
  if (line.empty())
    return "\"???\"";
  const bool letters = std::all_of(line.begin(), line.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  if (letters)
    return line;
  std::string quoted = "\"";
  for (char c : line)
    quoted += c == '"' ? '\'' : c;
  return quoted + "\"";
}

JournalBook beginJournalBook(const ListDatabase& listDatabase,
                             const TransactionDatabase& transactionDatabase) {
  JournalBook book;
  for (const AccountRecord& account : listDatabase.accounts())
    book.accounts.push_back(windows1252ToUtf8(fieldText(account.name)));
  // Each category's ways, from the signed amounts as stored.
  std::map<uint32_t, std::pair<bool, bool>> ways;  // money in, money out
  for (const TransactionRecord& record : transactionDatabase.transactions) {
    const double signedAmount = record.isDebit != 0 ? -record.accountAmount : record.accountAmount;
    std::pair<bool, bool>& way = ways[record.categoryId];
    way.first = way.first || signedAmount > 0.0;
    way.second = way.second || signedAmount < 0.0;
  }
  for (const auto& way : ways) {
    if (way.second.first && !way.second.second)
      book.incomeCategories.push_back(way.first);
  }
  return book;
}

bool addJournalEntry(JournalBook& book, const ListDatabase& listDatabase, const TransactionRow& row,
                     const TransactionValues& values, bool utf8Texts) {
  if (!isBookable(values.roundedAccountAmount))
    return false;
  auto text = [utf8Texts](const std::string& stored) {
    return utf8Texts ? stored : windows1252ToUtf8(stored);
  };
  JournalEntry entry;
  entry.dayNumber = values.dayNumber;
  appendIsoDate(entry.date, values.month, values.day, values.year);
  entry.status = values.isReconciled ? '*' : values.isCleared ? '!' : 0;
  entry.checkNumber = text(row.checkNumber);
  entry.payee = text(row.payee);
  entry.memo = text(row.memo);
  entry.account = text(row.account);
  entry.category = text(row.category);
  entry.categoryIsIncome = std::binary_search(book.incomeCategories.begin(),
                                              book.incomeCategories.end(), values.categoryId);
  entry.commodity = text(row.accountCurrency);
  entry.decimals = values.roundedAccountAmount.decimals;
  const int64_t units = values.roundedAccountAmount.minorUnits;
  entry.units = values.isDebit ? -units : units;
  if (values.currency != values.accountCurrency && values.roundedAmount.isNumber) {
    appendUnits(entry.foreignAmount, values.roundedAmount.minorUnits,
                values.roundedAmount.decimals);
    entry.foreignAmount += ' ' + journalCommodity(text(row.currency)) + " at rate ";
    appendRate(entry.foreignAmount, values.exchangeRate, ".");
  }
  const AccountRecord* const first = listDatabase.accounts().data();
  if (values.account != nullptr && values.transferAccount != nullptr &&
      values.account != values.transferAccount) {
    entry.ownAccount = static_cast<size_t>(values.account - first);
    entry.otherAccount = static_cast<size_t>(values.transferAccount - first);
    entry.otherAccountName = text(row.transferAccount);
  }
  entry.currencyId = values.currency->uniqueId;
  entry.amount = values.amount;
  book.entries.push_back(std::move(entry));
  return true;
}

void appendJournal(std::string& out, const JournalBook& book) {
  std::vector<Transaction> transactions = makeTransactions(book.entries);

  // Each asset account's balance, per commodity, asserted on its last
  // posting (the last in date order, which is the file's order).
  std::map<std::pair<std::string, std::string>, std::pair<Posting*, UnitSum>> balances;
  std::map<std::string, uint8_t> commodities;  // the most decimals of each
  std::vector<std::string> accounts;
  for (const std::string& name : book.accounts)
    accounts.push_back(assetAccount(name));
  for (Transaction& transaction : transactions) {
    for (size_t i = 0; i < transaction.postings.size(); ++i) {
      Posting& posting = transaction.postings[i];
      accounts.push_back(posting.account);
      uint8_t& decimals = commodities[posting.commodity];
      decimals = std::max(decimals, posting.decimals);
      const bool asset = i == 0 || transaction.second != nullptr;
      if (!asset)
        continue;
      auto& balance = balances[{posting.account, posting.commodity}];
      balance.first = &posting;
      balance.second.add(posting.units);
    }
  }
  std::map<const Posting*, const UnitSum*> assertions;
  for (const auto& balance : balances)
    assertions[balance.second.first] = &balance.second.second;

  out += "; An hledger journal written by qmxexport: hledger -f FILE check -s\n\n";
  for (const auto& commodity : commodities) {
    // A decimal point always, so that hledger never takes a comma for one.
    out += "commodity 1,000.";
    out.append(commodity.second, '0');
    out += ' ';
    out += commodity.first;
    out += '\n';
  }
  if (!commodities.empty())
    out += '\n';
  std::sort(accounts.begin(), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
  for (const std::string& account : accounts)
    appendLine(out, "account ", account);
  if (!accounts.empty())
    out += '\n';

  for (const Transaction& transaction : transactions) {
    appendHeader(out, transaction);
    appendComments(out, transaction);
    for (const Posting& posting : transaction.postings) {
      const auto assertion = assertions.find(&posting);
      appendPosting(out, posting, assertion == assertions.end() ? nullptr : assertion->second);
    }
    out += '\n';
  }
}
