/*
 * Turns one transaction record into the row's texts, resolving its account, transfer account,
 * category and currency IDs against the list database. RowRenderer works out each account's,
 * category's and currency code's text the first time a row needs it and keeps it in vectors
 * indexed by list position. With -u those texts are converted to UTF-8 and kept in a deque, so the
 * views handed out stay valid. render resolves the record's own account first and stops there when
 * the account filter rejects it; otherwise it formats every column and, on request, fills
 * TransactionValues. renderTransactionRow builds a fresh renderer, so nothing carries over between
 * its calls.
 */
#include "render/row.h"

#include <cstring>
#include <string_view>

#include "render/amounts.h"
#include "render/dates.h"
#include "render/text_encoding.h"

namespace {

// Shown for an account or category ID that no record in the list database has.
const char kNotFound[] = "???";

// Replaces `text`, keeping its memory (see assignFieldText).
void setText(std::string& text, std::string_view value) {
  text.clear();
  text.append(value.data(), value.size());
}

// Line feeds become spaces so that a memo stays on one line.
void assignMemoText(std::string& memo, const TransactionRecord& record) {
  assignFieldText(memo, record.memo);
  // For an empty memo `at` equals `end`, so memchr searches zero bytes and the loop does not run.
  char* at = &memo[0];
  char* const end = at + memo.size();
  // Each line feed found is replaced and the search resumes just after it; carriage returns are
  // left as they are.
  while ((at = static_cast<char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) !=
         nullptr) {
    *at++ = ' ';
  }
}

// A set flag gives its word and a clear one an empty text, so the column stays blank.
std::string_view flagText(uint8_t flag, std::string_view word) {
  return flag != 0 ? word : std::string_view();
}

// A text the row takes from a transaction record, converted with -u.
template <size_t N>
void assignRecordText(std::string& text, const std::array<char, N>& field, bool utf8Output) {
  assignFieldText(text, field);
  if (utf8Output)
    text = windows1252ToUtf8(text);
}

}  // namespace

bool isAllAccounts(const std::string& accountName) {
  // Compared as views: the lengths are known, so no string is measured.
  const std::string_view name = accountName;
  // Only these three spellings select every account; any other text, such as "aLL", is compared as
  // an account name.
  return name == "all" || name == "All" || name == "ALL";
}

void renderRecordTexts(const TransactionRecord& record, bool utf8Output, TransactionRow& row) {
  assignRecordText(row.payee, record.payee, utf8Output);
  assignRecordText(row.checkNumber, record.checkNumber, utf8Output);
  // The line feeds are replaced in the stored bytes first; the whole memo is then converted.
  assignMemoText(row.memo, record);
  if (utf8Output)
    row.memo = windows1252ToUtf8(row.memo);
}

RowRenderer::RowRenderer(const ListDatabase& listDatabase, const RunOptions& options)
    : listDatabase_(listDatabase),
      options_(options),
      allAccounts_(isAllAccounts(options.accountName)),
      defaultCurrency_(defaultCurrency()),
      homeCurrency_(listDatabase.findHomeCurrency() < listDatabase.currencies().size()
                        ? &listDatabase.currencies()[listDatabase.findHomeCurrency()]
                        : &defaultCurrency_),
      accounts_(listDatabase.accounts().size() + 2),
      categories_(listDatabase.categories().size()),
      currencyCodes_(listDatabase.currencies().size() + 1) {}

std::string_view RowRenderer::outputView(std::string_view stored) {
  if (!options_.utf8Output)
    return stored;
  // Called at most once per cached slot, so `converted_` grows by at most one string per slot.
  converted_.push_back(windows1252ToUtf8(std::string(stored)));
  return converted_.back();
}

const RowRenderer::AccountTexts& RowRenderer::account(uint32_t id) {
  const std::vector<AccountRecord>& accounts = listDatabase_.accounts();
  const size_t count = accounts.size();
  // A missing ID comes back from findAccount as `count`; ID 0 is mapped there without a search.
  // With 5 accounts, ID 0 lands in slot 5 and an unknown ID 42 in slot 6.
  const size_t found = id == 0 ? count : listDatabase_.findAccount(id);
  // Position `count` is ID 0, `count + 1` every ID no account has.
  const size_t position = id != 0 && found == count ? count + 1 : found;
  AccountTexts& texts = accounts_[position];
  if (texts.made)
    return texts;
  std::string_view stored;
  if (position < count) {
    stored = std::string_view(accounts[position].name.data(), fieldLength(accounts[position].name));
    texts.record = &accounts[position];
    // An account whose currency ID is unknown gets the default currency.
    texts.currency = &currency(accounts[position].currencyId);
  } else {
    const auto& noAccount = listDatabase_.appInfo.noAccountName;
    stored = position == count ? std::string_view(noAccount.data(), fieldLength(noAccount))
                               : std::string_view(kNotFound);
    // Without an account a transaction is kept in the home currency.
    texts.currency = homeCurrency_;
  }
  texts.made = true;
  texts.name = outputView(stored);
  texts.currencyCode = currencyCode(*texts.currency);
  // With -u the account filter also takes the account name in UTF-8, the
  // form a UTF-8 terminal passes.
  texts.chosen = allAccounts_ || stored == options_.accountName ||
                 (options_.utf8Output && texts.name == options_.accountName);
  return texts;
}

std::string_view RowRenderer::category(uint32_t id, const CategoryRecord** record) {
  *record = nullptr;
  // No slot and no record for ID 0.
  if (id == 0)
    return "Unfiled";
  const size_t index = listDatabase_.findCategory(id);
  // findCategory reports a missing ID as the list's size, which `categories_` matches.
  if (index == categories_.size())
    return kNotFound;
  *record = &listDatabase_.categories()[index];
  NamedText& name = categories_[index];
  if (!name.made) {
    const auto& stored = listDatabase_.categories()[index].name;
    name.made = true;
    name.text = outputView(std::string_view(stored.data(), fieldLength(stored)));
  }
  return name.text;
}

const CurrencyRecord& RowRenderer::currency(uint32_t id) {
  const size_t index = listDatabase_.findCurrency(id);
  // An unknown currency ID falls back to the default currency, whose code takes the last slot of
  // `currencyCodes_`.
  return index < listDatabase_.currencies().size() ? listDatabase_.currencies()[index]
                                                   : defaultCurrency_;
}

std::string_view RowRenderer::currencyCode(const CurrencyRecord& currency) {
  // The list's currencies by position, the default currency last.
  const CurrencyRecord* const first = listDatabase_.currencies().data();
  const size_t count = listDatabase_.currencies().size();
  // The address decides the slot: with 3 listed currencies the default currency, lying outside the
  // list's storage, takes slot 3.
  const bool listed = &currency >= first && &currency < first + count;
  NamedText& code = currencyCodes_[listed ? static_cast<size_t>(&currency - first) : count];
  if (!code.made) {
    code.made = true;
    code.text = outputView(std::string_view(currency.code.data(), fieldLength(currency.code)));
  }
  return code.text;
}

bool RowRenderer::render(const TransactionRecord& record, TransactionRow& row,
                         TransactionValues* values) {
  // The texts are assigned into the row's strings, which keep their memory
  // from the row before: a caller that reuses one row allocates nothing.
  const AccountTexts& ownAccount = account(record.accountId);
  // Assigned before the filter check, so a rejected row still names its account.
  setText(row.account, ownAccount.name);
  if (!ownAccount.chosen)
    return false;
  // For ID 0 or an unknown account this is the home currency.
  const CurrencyRecord& accountCurrency = *ownAccount.currency;
  const AccountTexts& transferAccount = account(record.transferAccountId);
  setText(row.transferAccount, transferAccount.name);
  const CurrencyRecord& currency = this->currency(record.currencyId);
  const CategoryRecord* categoryRecord = nullptr;
  setText(row.category, category(record.categoryId, &categoryRecord));

  const RunOptions& options = options_;
  row.date.clear();
  if (options.isoDates) {
    appendIsoDate(row.date, record.month, record.day, record.year);
  } else {
    appendDate(row.date, record.month, record.day, record.year, options.monthFirst,
               options.dateSeparator, options.twoDigitYear);
  }
  row.time.clear();
  appendTime(row.time, record.hour, record.minute, options.timeSeparator);
  setText(row.debitCredit, record.isDebit != 0 ? "Debit" : "Credit");
  row.amount.clear();
  appendAmount(row.amount, record.amount, currency, options.decimalSymbol,
               values != nullptr ? &values->roundedAmount : nullptr);
  setText(row.currency, currencyCode(currency));
  // A zero amount (either sign) has no rate; it counts as one to one.
  const double rate = record.amount == 0.0 ? 1.0 : record.accountAmount / record.amount;
  row.exchangeRate.clear();
  appendRate(row.exchangeRate, rate, options.decimalSymbol);
  row.accountAmount.clear();
  appendAmount(row.accountAmount, record.accountAmount, accountCurrency, options.decimalSymbol,
               values != nullptr ? &values->roundedAccountAmount : nullptr);
  setText(row.accountCurrency, ownAccount.currencyCode);
  setText(row.tax, flagText(record.isTax, "Tax"));
  setText(row.cleared, flagText(record.isCleared, "Cleared"));
  setText(row.reconciled, flagText(record.isReconciled, "Reconciled"));
  renderRecordTexts(record, options.utf8Output, row);
  // Without `values` the texts alone are the result.
  if (values == nullptr)
    return true;
  TransactionValues& v = *values;
  v.transactionId = record.uniqueId;
  // 0 when the stored date is no valid date.
  v.dayNumber = dayNumber(record.month, record.day, record.year);
  v.year = record.year;
  v.month = record.month;
  v.day = record.day;
  v.hour = record.hour;
  v.minute = record.minute;
  v.isDebit = record.isDebit != 0;
  v.isTax = record.isTax != 0;
  v.isCleared = record.isCleared != 0;
  v.isReconciled = record.isReconciled != 0;
  v.amount = record.amount;
  v.accountAmount = record.accountAmount;
  v.exchangeRate = rate;
  v.accountId = record.accountId;
  v.account = ownAccount.record;
  v.transferAccountId = record.transferAccountId;
  v.transferAccount = transferAccount.record;
  v.categoryId = record.categoryId;
  v.category = categoryRecord;
  v.currency = &currency;
  v.accountCurrency = &accountCurrency;
  return true;
}

bool renderTransactionRow(const ListDatabase& listDatabase, const RunOptions& options,
                          const TransactionRecord& record, TransactionRow& row) {
  // The caches die with this renderer; a caller rendering many rows keeps one RowRenderer instead.
  RowRenderer renderer(listDatabase, options);
  return renderer.render(record, row);
}
