#include "render/row.h"

#include <cstring>
#include <string_view>

#include "render/amounts.h"
#include "render/dates.h"
#include "render/text_encoding.h"

namespace {

const char kNotFound[] = "???";

// Replaces `text`, keeping its memory (see assignFieldText).
void setText(std::string& text, std::string_view value) {
  text.clear();
  text.append(value.data(), value.size());
}

// Line feeds become spaces so that a memo stays on one line.
void assignMemoText(std::string& memo, const TransactionRecord& record) {
  assignFieldText(memo, record.memo);
  char* at = &memo[0];
  char* const end = at + memo.size();
  while ((at = static_cast<char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) !=
         nullptr) {
    *at++ = ' ';
  }
}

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
  return name == "all" || name == "All" || name == "ALL";
}

RowRenderer::RowRenderer(const ListDatabase& listDatabase, const RunOptions& options)
    : listDatabase_(listDatabase),
      options_(options),
      allAccounts_(isAllAccounts(options.accountName)),
      homeCurrency_([&] {
        const size_t index = listDatabase.findHomeCurrency();
        return index < listDatabase.currencies().size() ? listDatabase.currencies()[index]
                                                        : defaultCurrency();
      }()),
      defaultCurrency_(defaultCurrency()),
      accounts_(listDatabase.accounts().size() + 2),
      categories_(listDatabase.categories().size()),
      currencyCodes_(listDatabase.currencies().size() + 1),
      defaultCategory_("Unfiled"),
      unknownText_(kNotFound) {}

RowRenderer::AccountTexts RowRenderer::makeAccount(const std::string& storedName,
                                                   const CurrencyRecord& currency,
                                                   const std::string& currencyCode) const {
  AccountTexts texts;
  texts.made = true;
  // With -u the account filter also takes the account name in UTF-8, the
  // form a UTF-8 terminal passes.
  texts.name = outputText(storedName, options_.utf8Output);
  texts.chosen = allAccounts_ || storedName == options_.accountName ||
                 (options_.utf8Output && texts.name == options_.accountName);
  texts.currency = currency;
  texts.currencyCode = currencyCode;
  return texts;
}

const RowRenderer::AccountTexts& RowRenderer::account(uint32_t id) {
  const size_t count = listDatabase_.accounts().size();
  const size_t found = id == 0 ? count : listDatabase_.findAccount(id);
  // Position `count` is ID 0, `count + 1` every ID no account has.
  const size_t position = id != 0 && found == count ? count + 1 : found;
  AccountTexts& texts = accounts_[position];
  if (!texts.made) {
    if (position < count) {
      const AccountRecord& record = listDatabase_.accounts()[position];
      const std::string* code = nullptr;
      const CurrencyRecord& own = currency(record.currencyId, &code);
      texts = makeAccount(fieldText(record.name), own, *code);
    } else {
      // Without an account a transaction is kept in the home currency.
      texts = makeAccount(position == count ? listDatabase_.noAccountName() : unknownText_,
                          homeCurrency_,
                          outputText(fieldText(homeCurrency_.code), options_.utf8Output));
    }
  }
  return texts;
}

const std::string& RowRenderer::category(uint32_t id) {
  if (id == 0)
    return defaultCategory_;
  const size_t index = listDatabase_.findCategory(id);
  if (index == categories_.size())
    return unknownText_;
  NamedText& name = categories_[index];
  if (!name.made) {
    name.made = true;
    name.text = outputText(fieldText(listDatabase_.categories()[index].name), options_.utf8Output);
  }
  return name.text;
}

const CurrencyRecord& RowRenderer::currency(uint32_t id, const std::string** code) {
  const size_t index = listDatabase_.findCurrency(id);
  const bool known = index < listDatabase_.currencies().size();
  const CurrencyRecord& record = known ? listDatabase_.currencies()[index] : defaultCurrency_;
  NamedText& text = currencyCodes_[known ? index : currencyCodes_.size() - 1];
  if (!text.made) {
    text.made = true;
    text.text = outputText(fieldText(record.code), options_.utf8Output);
  }
  *code = &text.text;
  return record;
}

bool RowRenderer::render(const TransactionRecord& record, TransactionRow& row) {
  // The texts are assigned into the row's strings, which keep their memory
  // from the row before: a caller that reuses one row allocates nothing.
  const AccountTexts& ownAccount = account(record.accountId);
  setText(row.account, ownAccount.name);
  if (!ownAccount.chosen)
    return false;
  const CurrencyRecord& accountCurrency = ownAccount.currency;
  setText(row.transferAccount, account(record.transferAccountId).name);
  const std::string* currencyCode = nullptr;
  const CurrencyRecord& currency = this->currency(record.currencyId, &currencyCode);
  setText(row.category, category(record.categoryId));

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
  assignRecordText(row.payee, record.payee, options.utf8Output);
  setText(row.debitCredit, record.isDebit != 0 ? "Debit" : "Credit");
  row.amount.clear();
  appendAmount(row.amount, record.amount, currency, options.decimalSymbol);
  setText(row.currency, *currencyCode);
  // A zero amount (either sign) has no rate; it counts as one to one.
  const double rate = record.amount == 0.0 ? 1.0 : record.accountAmount / record.amount;
  row.exchangeRate.clear();
  appendRate(row.exchangeRate, rate, options.decimalSymbol);
  row.accountAmount.clear();
  appendAmount(row.accountAmount, record.accountAmount, accountCurrency, options.decimalSymbol);
  setText(row.accountCurrency, ownAccount.currencyCode);
  assignRecordText(row.checkNumber, record.checkNumber, options.utf8Output);
  setText(row.tax, flagText(record.isTax, "Tax"));
  setText(row.cleared, flagText(record.isCleared, "Cleared"));
  setText(row.reconciled, flagText(record.isReconciled, "Reconciled"));
  assignMemoText(row.memo, record);
  if (options.utf8Output)
    row.memo = windows1252ToUtf8(row.memo);
  return true;
}

bool renderTransactionRow(const ListDatabase& listDatabase, const RunOptions& options,
                          const TransactionRecord& record, TransactionRow& row) {
  RowRenderer renderer(listDatabase, options);
  return renderer.render(record, row);
}
