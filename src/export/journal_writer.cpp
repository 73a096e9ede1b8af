#include "export/journal_writer.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "export/piece_writer.h"
#include "render/amount_units.h"
#include "render/amounts.h"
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

bool isBlank(char c) {
  return c == ' ' || isControl(c);
}

// Control characters as spaces, none at either end; with `collapse`, runs
// of spaces as one.
std::string plainLine(const std::string& text, bool collapse) {
  if (!collapse) {
    // The text between the first and the last character that is no blank,
    // its control characters as spaces.
    auto blank = [](char c) { return isBlank(c); };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last =
        std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), blank).base();
    std::string line(first, last);
    for (char& c : line) {
      if (isControl(c))
        c = ' ';
    }
    return line;
  }
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (isControl(c))
      c = ' ';
    if (c == ' ' && (line.empty() || line.back() == ' '))
      continue;
    line += c;
  }
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

// Appends the text from `from` on, each `c` in it written as `replacement`.
void appendReplacing(std::string& out, const std::string& text, size_t from, char c,
                     const char* replacement) {
  for (;;) {
    const size_t found = text.find(c, from);
    out.append(text, from, found == std::string::npos ? std::string::npos : found - from);
    if (found == std::string::npos)
      return;
    out += replacement;
    from = found + 1;
  }
}

// A memo or note as one comment line.
std::string commentText(const std::string& text) {
  return plainLine(text, false);
}

// A check number as a transaction's code: ')' would end it.
std::string journalCode(const std::string& checkNumber) {
  std::string code;
  appendReplacing(code, plainLine(checkNumber, false), 0, ')', "\xEF\xBC\x89");  // U+FF09 '）'
  return code;
}

std::string assetAccount(const std::string& name) {
  return "assets:" + journalAccountName(name);
}

// The text and the commodity (written) of a currency code, each kept once.
uint32_t codeOf(JournalBook& book, const std::string& text) {
  const auto known = book.codeOfText.find(text);
  if (known != book.codeOfText.end())
    return known->second;
  JournalCode code;
  code.text = text;
  const std::string written = journalCommodity(text);
  const auto commodity =
      book.commodityOfText.emplace(written, static_cast<uint32_t>(book.commodities.size())).first;
  if (commodity->second == book.commodities.size())
    book.commodities.push_back(written);
  code.commodity = commodity->second;
  const uint32_t index = static_cast<uint32_t>(book.codes.size());
  book.codes.push_back(std::move(code));
  book.codeOfText.emplace(text, index);
  return index;
}

// True when b can be the other half of a: swapped accounts, the same day,
// amounts that balance (equal and opposite in one currency; of opposite
// signs, or both zero, in two).
bool arePartners(const JournalEntry& a, const JournalEntry& b) {
  if (b.account != a.otherAccount || b.otherAccount != a.account || b.dayNumber != a.dayNumber)
    return false;
  if (a.code == b.code)
    return a.units == -b.units;
  return (a.units < 0 && b.units > 0) || (a.units > 0 && b.units < 0) ||
         (a.units == 0 && b.units == 0);
}

// The partner of each transfer half among the entries, or kNone. The first
// fitting half in stored order is taken, preferring one that shares the
// transaction's own currency and amount.
std::vector<uint32_t> pairTransfers(const std::vector<JournalEntry>& entries) {
  constexpr uint32_t none = JournalEntry::kNone;
  std::vector<uint32_t> partner(entries.size(), none);
  // The halves by account, other account and day, stored order within each.
  auto key = [&](uint32_t i) {
    const JournalEntry& entry = entries[i];
    return std::make_tuple(entry.account, entry.otherAccount, entry.dayNumber);
  };
  std::vector<uint32_t> halves;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (entries[i].otherAccount != none)
      halves.push_back(i);
  }
  std::stable_sort(halves.begin(), halves.end(),
                   [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& entry = entries[i];
    if (partner[i] != none || entry.otherAccount == none)
      continue;
    const auto wanted = std::make_tuple(entry.otherAccount, entry.account, entry.dayNumber);
    const auto first =
        std::lower_bound(halves.begin(), halves.end(), wanted,
                         [&](uint32_t half, const auto& k) { return key(half) < k; });
    uint32_t chosen = none;
    for (auto at = first; at != halves.end() && key(*at) == wanted; ++at) {
      const uint32_t candidate = *at;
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

// One transaction of the journal: an entry and, for a transfer, the other
// half, written with it.
struct Transaction {
  uint32_t first = 0;
  uint32_t second = JournalEntry::kNone;
};

// The transactions in date order, stored order within a day.
std::vector<Transaction> makeTransactions(const std::vector<JournalEntry>& entries) {
  const std::vector<uint32_t> partner = pairTransfers(entries);
  std::vector<Transaction> transactions;
  transactions.reserve(entries.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (partner[i] != JournalEntry::kNone && partner[i] < i)
      continue;  // the second half, written with the first
    transactions.push_back({i, partner[i]});
  }
  std::stable_sort(transactions.begin(), transactions.end(),
                   [&](const Transaction& a, const Transaction& b) {
                     return entries[a.first].dayNumber < entries[b.first].dayNumber;
                   });
  return transactions;
}

// The comment text of an amount made in another currency than its
// account's; empty for none.
std::string foreignAmount(const JournalBook& book, const JournalEntry& entry) {
  std::string text;
  if (entry.foreignCode == JournalEntry::kNone)
    return text;
  appendUnits(text, entry.foreignUnits, entry.foreignDecimals);
  text += ' ';
  text += book.commodities[book.codes[entry.foreignCode].commodity];
  text += " at rate ";
  appendRate(text, entry.rate, ".");
  return text;
}

// The asset account of an entry as its postings and balances name it.
std::string_view entryAccount(const JournalBook& book, const JournalEntry& entry) {
  return journalName(book.assetAccounts, entry.account);
}

const std::string& entryCommodity(const JournalBook& book, const JournalEntry& entry) {
  return book.commodities[book.codes[entry.code].commodity];
}

// What is written of one transaction, its texts taken from its records
// again; the rows keep their memory from one transaction to the next.
struct TransactionScratch {
  TransactionRow first;
  TransactionRow second;
};

void appendLine(std::string& out, const std::string& indent, const std::string& text) {
  out += indent;
  out += text;
  out += '\n';
}

void appendHeader(std::string& out, const JournalEntry& first, const JournalEntry* second,
                  const TransactionRow& row) {
  const TransactionRecord& record = *first.record;
  appendIsoDate(out, record.month, record.day, record.year);
  const bool oneStatus = second == nullptr || second->status == first.status;
  if (oneStatus && first.status != 0) {
    out += ' ';
    out += first.status;
  }
  const std::string code = journalCode(row.checkNumber);
  if (!code.empty()) {
    out += " (";
    out += code;
    out += ')';
  }
  const std::string description = journalDescription(row.payee);
  if (!description.empty()) {
    out += ' ';
    out += description;
  }
  out += '\n';
}

// The comment lines under the header: the memo, the foreign amount, and
// what the second half of a transfer says differently, or that a transfer
// half has no partner here.
void appendComments(std::string& out, const JournalBook& book, const JournalEntry& first,
                    const JournalEntry* second, const TransactionScratch& texts) {
  auto comment = [&](const std::string& text) {
    if (!text.empty())
      appendLine(out, "    ; ", text);
  };
  const TransactionRow& one = texts.first;
  comment(commentText(one.memo));
  const std::string firstForeign = foreignAmount(book, first);
  comment(commentText(firstForeign));
  if (second == nullptr) {
    if (first.otherAccount != JournalEntry::kNone) {
      const AccountRecord& other = book.listDatabase->accounts()[first.otherAccount];
      comment(commentText("transfer with " + windows1252ToUtf8(fieldText(other.name)) +
                          ", whose other half is not in this journal"));
    }
    return;
  }
  const TransactionRow& two = texts.second;
  // The second account's name as one component: its asset account without
  // "assets:".
  const std::string secondAccount(entryAccount(book, *second).substr(7));
  if (journalDescription(two.payee) != journalDescription(one.payee))
    comment(commentText(secondAccount + " payee " + two.payee));
  if (journalCode(two.checkNumber) != journalCode(one.checkNumber))
    comment(commentText(secondAccount + " check number " + two.checkNumber));
  if (commentText(two.memo) != commentText(one.memo))
    comment(commentText(secondAccount + " memo " + two.memo));
  const std::string secondForeign = foreignAmount(book, *second);
  if (!secondForeign.empty() && commentText(secondForeign) != commentText(firstForeign))
    comment(commentText(secondAccount + " " + secondForeign));
}

// One posting: its status (when the transaction has none), account, amount
// and, for a transfer between two currencies, the total price in the other
// (" @@ 700 JPY"); with `total`, the account's balance assertion.
void appendPosting(std::string& out, char status, std::string_view account, int64_t units,
                   uint8_t decimals, const std::string& commodity, const std::string& price,
                   const UnitSum* total) {
  out += "    ";
  if (status != 0) {
    out += status;
    out += ' ';
  }
  out += account;
  out += "  ";
  appendUnits(out, units, decimals);
  out += ' ';
  out += commodity;
  out += price;
  if (total != nullptr) {
    out += " = ";
    appendUnitSum(out, *total, decimals);
    out += ' ';
    out += commodity;
  }
  out += '\n';
}

// Each asset account's balance in one commodity, and the posting that
// carries its assertion: the last in date order, which is the file's order.
struct Balance {
  UnitSum total;
  uint32_t transaction = 0;  // its position in the file
  bool second = false;       // the transaction's second posting
};

// The positions of the names, sorted by name.
std::vector<uint32_t> sortedByName(const JournalNames& names) {
  std::vector<uint32_t> order(names.spans.size());
  for (uint32_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return journalName(names, a) < journalName(names, b); });
  return order;
}

void setName(JournalNames& names, size_t position, const std::string& name) {
  names.spans[position] = {static_cast<uint32_t>(names.text.size()),
                           static_cast<uint32_t>(name.size())};
  names.text += name;
}

}  // namespace

std::string_view journalName(const JournalNames& names, size_t position) {
  const JournalNames::Span span = names.spans[position];
  return std::string_view(names.text).substr(span.start, span.length);
}

std::string journalAccountName(const std::string& name) {
  std::string safe;
  appendReplacing(safe, plainLine(name, true), 0, ':', kFullwidthColon);
  return safe.empty() ? "(no name)" : safe;
}

std::string journalDescription(const std::string& payee) {
  std::string safe;
  const std::string line = plainLine(payee, false);
  size_t from = 0;
  if (!line.empty()) {
    const char c = line[0];
    const char* const fullwidth = c == '('   ? kFullwidthParenthesis
                                  : c == '*' ? kFullwidthAsterisk
                                  : c == '!' ? kFullwidthExclamation
                                             : nullptr;
    if (fullwidth != nullptr) {
      safe += fullwidth;
      from = 1;
    }
  }
  appendReplacing(safe, line, from, ';', kFullwidthSemicolon);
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
                             const TransactionDatabase& transactionDatabase,
                             size_t transactionCount) {
  JournalBook book;
  book.listDatabase = &listDatabase;
  const std::vector<AccountRecord>& accounts = listDatabase.accounts();
  book.assetAccounts.spans.resize(accounts.size() + 2);
  // Room for the names as they are stored with "assets:" before each,
  // which is their length unless they hold characters beyond ASCII, and
  // for the two names past the list's, which are short.
  size_t length = 512;
  for (const AccountRecord& account : accounts)
    length += fieldLength(account.name) + 7;
  book.assetAccounts.text.reserve(length);
  for (size_t i = 0; i < accounts.size(); ++i)
    setName(book.assetAccounts, i, assetAccount(windows1252ToUtf8(fieldText(accounts[i].name))));
  book.categoryAccounts.spans.resize(2 * (listDatabase.categories().size() + 2));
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
  book.entries.reserve(transactionCount);
  return book;
}

bool addJournalEntry(JournalBook& book, const TransactionRecord& record, const TransactionRow& row,
                     const TransactionValues& values, bool utf8Texts) {
  if (!isBookable(values.roundedAccountAmount))
    return false;
  auto text = [utf8Texts](const std::string& stored) {
    return utf8Texts ? stored : windows1252ToUtf8(stored);
  };
  // A currency's code, taken from the row the first time the currency is
  // met.
  auto code = [&](const CurrencyRecord* currency, const std::string& shown) {
    const auto known = book.codeOfCurrency.find(currency);
    if (known != book.codeOfCurrency.end())
      return known->second;
    const uint32_t index = codeOf(book, text(shown));
    book.codeOfCurrency.emplace(currency, index);
    return index;
  };
  const ListDatabase& listDatabase = *book.listDatabase;
  JournalEntry entry;
  entry.record = &record;
  entry.dayNumber = values.dayNumber;
  entry.status = values.isReconciled ? '*' : values.isCleared ? '!' : 0;

  // The account: its position in the list, or one of the two past it.
  const size_t accountCount = listDatabase.accounts().size();
  const AccountRecord* const firstAccount = listDatabase.accounts().data();
  const size_t account = values.account != nullptr
                             ? static_cast<size_t>(values.account - firstAccount)
                             : accountCount + (values.accountId == 0 ? 0 : 1);
  if (journalName(book.assetAccounts, account).empty())
    setName(book.assetAccounts, account, assetAccount(text(row.account)));
  entry.account = static_cast<uint32_t>(account);

  // The category and its side.
  const size_t categoryCount = listDatabase.categories().size();
  const size_t category =
      values.category != nullptr
          ? static_cast<size_t>(values.category - listDatabase.categories().data())
          : categoryCount + (values.categoryId == 0 ? 0 : 1);
  const bool income = std::binary_search(book.incomeCategories.begin(), book.incomeCategories.end(),
                                         values.categoryId);
  const size_t categoryAccount = 2 * category + (income ? 1 : 0);
  if (journalName(book.categoryAccounts, categoryAccount).empty()) {
    setName(book.categoryAccounts, categoryAccount,
            (income ? "income:" : "expenses:") + journalAccountName(text(row.category)));
  }
  entry.categoryAccount = static_cast<uint32_t>(categoryAccount);

  entry.code = code(values.accountCurrency, row.accountCurrency);
  entry.decimals = values.roundedAccountAmount.decimals;
  const int64_t units = values.roundedAccountAmount.minorUnits;
  entry.units = values.isDebit ? -units : units;
  if (values.currency != values.accountCurrency && values.roundedAmount.isNumber) {
    entry.foreignCode = code(values.currency, row.currency);
    entry.foreignUnits = values.roundedAmount.minorUnits;
    entry.foreignDecimals = values.roundedAmount.decimals;
    entry.rate = values.exchangeRate;
  }
  if (values.account != nullptr && values.transferAccount != nullptr &&
      values.account != values.transferAccount) {
    entry.otherAccount = static_cast<uint32_t>(values.transferAccount - firstAccount);
  }
  entry.currencyId = values.currency->uniqueId;
  entry.amount = values.amount;
  book.entries.push_back(entry);
  return true;
}

void writeJournal(std::ostream& stream, const JournalBook& book) {
  const std::vector<JournalEntry>& entries = book.entries;
  const std::vector<Transaction> transactions = makeTransactions(entries);

  // Each asset account's balance per commodity, keyed by the account's name
  // and the commodity's as numbers, and which postings carry an assertion.
  // Each asset account's position as a number that two positions of one
  // name share.
  const std::vector<uint32_t> byName = sortedByName(book.assetAccounts);
  std::vector<uint32_t> accountNumbers(byName.size());
  uint32_t number = 0;
  for (size_t i = 0; i < byName.size(); ++i) {
    if (i > 0 && journalName(book.assetAccounts, byName[i]) !=
                     journalName(book.assetAccounts, byName[i - 1]))
      ++number;
    accountNumbers[byName[i]] = number;
  }
  auto balanceKey = [&](const JournalEntry& entry) {
    return uint64_t{accountNumbers[entry.account]} << 32 | book.codes[entry.code].commodity;
  };
  std::unordered_map<uint64_t, Balance> balances;
  std::vector<uint8_t> decimals(book.commodities.size());  // the most of each commodity
  std::vector<bool> usedCommodities(book.commodities.size());
  std::vector<bool> usedCategories(book.categoryAccounts.spans.size());
  for (uint32_t at = 0; at < transactions.size(); ++at) {
    const Transaction& transaction = transactions[at];
    for (const uint32_t half : {transaction.first, transaction.second}) {
      if (half == JournalEntry::kNone)
        continue;
      const JournalEntry& entry = entries[half];
      const uint32_t commodity = book.codes[entry.code].commodity;
      decimals[commodity] = std::max(decimals[commodity], entry.decimals);
      usedCommodities[commodity] = true;
      Balance& balance = balances[balanceKey(entry)];
      balance.total.add(entry.units);
      balance.transaction = at;
      balance.second = half == transaction.second;
    }
    if (transaction.second == JournalEntry::kNone)
      usedCategories[entries[transaction.first].categoryAccount] = true;
  }
  // Bit 0: the first posting carries its account's assertion; bit 1: the
  // second.
  std::vector<uint8_t> asserted(transactions.size());
  for (const auto& balance : balances)
    asserted[balance.second.transaction] |= balance.second.second ? 2 : 1;

  PieceWriter pieces(stream);
  std::string& out = pieces.text;

  out += "; An hledger journal written by qmxexport: hledger -f FILE check -s\n\n";
  std::vector<uint32_t> commodities;
  for (uint32_t i = 0; i < book.commodities.size(); ++i) {
    if (usedCommodities[i])
      commodities.push_back(i);
  }
  std::sort(commodities.begin(), commodities.end(),
            [&](uint32_t a, uint32_t b) { return book.commodities[a] < book.commodities[b]; });
  for (const uint32_t commodity : commodities) {
    // A decimal point always, so that hledger never takes a comma for one.
    out += "commodity 1,000.";
    out.append(decimals[commodity], '0');
    out += ' ';
    out += book.commodities[commodity];
    out += '\n';
  }
  if (!commodities.empty())
    out += '\n';

  // Every account of the list, those of the postings and the categories
  // booked against, each name once, sorted: the asset accounts (assets:)
  // sort before the categories (expenses:, income:).
  std::vector<std::string_view> accounts;
  for (const uint32_t position : byName) {
    const std::string_view account = journalName(book.assetAccounts, position);
    if (!account.empty() && (accounts.empty() || accounts.back() != account))
      accounts.push_back(account);
  }
  const size_t assetCount = accounts.size();
  for (size_t i = 0; i < book.categoryAccounts.spans.size(); ++i) {
    if (usedCategories[i])
      accounts.push_back(journalName(book.categoryAccounts, i));
  }
  std::sort(accounts.begin() + static_cast<std::ptrdiff_t>(assetCount), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
  for (const std::string_view account : accounts) {
    out += "account ";
    out += account;
    out += '\n';
    pieces.handOver();
  }
  if (!accounts.empty())
    out += '\n';

  TransactionScratch texts;
  std::string price;
  for (uint32_t at = 0; at < transactions.size(); ++at) {
    const Transaction& transaction = transactions[at];
    const JournalEntry& first = entries[transaction.first];
    const JournalEntry* const second =
        transaction.second != JournalEntry::kNone ? &entries[transaction.second] : nullptr;
    // The texts in UTF-8, as a run with -u renders them.
    renderRecordTexts(*first.record, true, texts.first);
    if (second != nullptr)
      renderRecordTexts(*second->record, true, texts.second);
    appendHeader(out, first, second, texts.first);
    appendComments(out, book, first, second, texts);
    auto total = [&](const JournalEntry& entry, uint8_t bit) -> const UnitSum* {
      return (asserted[at] & bit) != 0 ? &balances.at(balanceKey(entry)).total : nullptr;
    };
    const std::string& commodity = entryCommodity(book, first);
    price.clear();
    if (second == nullptr) {
      appendPosting(out, 0, entryAccount(book, first), first.units, first.decimals, commodity,
                    price, total(first, 1));
      appendPosting(out, 0, journalName(book.categoryAccounts, first.categoryAccount), -first.units,
                    first.decimals, commodity, price, nullptr);
    } else {
      const std::string& otherCommodity = entryCommodity(book, *second);
      if (commodity != otherCommodity) {
        // The total price in the other currency balances the two postings.
        price = " @@ ";
        appendUnits(price, second->units < 0 ? -second->units : second->units, second->decimals);
        price += ' ';
        price += otherCommodity;
      }
      const bool twoStatuses = first.status != second->status;
      appendPosting(out, twoStatuses ? first.status : 0, entryAccount(book, first), first.units,
                    first.decimals, commodity, price, total(first, 1));
      appendPosting(out, twoStatuses ? second->status : 0, entryAccount(book, *second),
                    second->units, second->decimals, otherCommodity, std::string(),
                    total(*second, 2));
    }
    out += '\n';
    pieces.handOver();
  }
  pieces.flush();
}
