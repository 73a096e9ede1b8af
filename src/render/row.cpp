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

// The account text for an account ID, into `text`: noAccountName for 0,
// "???" when no account has the ID. Returns the account's position, or the
// collection's size when there is none.
size_t assignAccountText(std::string& text, const ListDatabase& listDatabase, uint32_t id) {
  if (id == 0) {
    assignFieldText(text, listDatabase.appInfo.noAccountName);
    return listDatabase.accounts().size();
  }
  const size_t found = listDatabase.findAccount(id);
  if (found == listDatabase.accounts().size()) {
    setText(text, kNotFound);
  } else {
    assignFieldText(text, listDatabase.accounts()[found].name);
  }
  return found;
}

// The currency with the given ID, or the default currency.
CurrencyRecord currencyById(const ListDatabase& listDatabase, uint32_t id) {
  const size_t index = listDatabase.findCurrency(id);
  return index < listDatabase.currencies().size() ? listDatabase.currencies()[index]
                                                  : defaultCurrency();
}

void assignCategoryText(std::string& text, const ListDatabase& listDatabase, uint32_t id,
                        const std::string& defaultCategory) {
  if (id == 0) {
    setText(text, defaultCategory);
    return;
  }
  const size_t index = listDatabase.findCategory(id);
  if (index == listDatabase.categories().size()) {
    setText(text, kNotFound);
  } else {
    assignFieldText(text, listDatabase.categories()[index].name);
  }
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

// With -u the account filter also takes the account name in UTF-8, the form
// a UTF-8 terminal passes.
bool isChosenAccount(const std::string& account, const RunOptions& options) {
  return isAllAccounts(options.accountName) || account == options.accountName ||
         (options.utf8Output && windows1252ToUtf8(account) == options.accountName);
}

// With -u every text taken from the databases becomes UTF-8; the fixed texts
// are ASCII and stay as they are.
void convertDatabaseTexts(TransactionRow& row) {
  for (std::string* text : {&row.account, &row.payee, &row.currency, &row.accountCurrency,
                            &row.checkNumber, &row.category, &row.transferAccount, &row.memo}) {
    *text = windows1252ToUtf8(*text);
  }
}

}  // namespace

bool isAllAccounts(const std::string& accountName) {
  // Compared as views: the lengths are known, so no string is measured.
  const std::string_view name = accountName;
  return name == "all" || name == "All" || name == "ALL";
}

bool renderTransactionRow(const ListDatabase& listDatabase, const CurrencyRecord& homeCurrency,
                          const std::string& defaultCategory, const RunOptions& options,
                          const TransactionRecord& record, TransactionRow& row) {
  // The texts are assigned into the row's strings, which keep their memory
  // from the row before: a caller that reuses one row allocates nothing.
  const size_t account = assignAccountText(row.account, listDatabase, record.accountId);
  if (!isChosenAccount(row.account, options))
    return false;
  const CurrencyRecord accountCurrency =
      account < listDatabase.accounts().size()
          ? currencyById(listDatabase, listDatabase.accounts()[account].currencyId)
          : homeCurrency;
  assignAccountText(row.transferAccount, listDatabase, record.transferAccountId);
  const CurrencyRecord currency = currencyById(listDatabase, record.currencyId);
  assignCategoryText(row.category, listDatabase, record.categoryId, defaultCategory);

  row.date.clear();
  if (options.isoDates) {
    appendIsoDate(row.date, record.month, record.day, record.year);
  } else {
    appendDate(row.date, record.month, record.day, record.year, options.monthFirst,
               options.dateSeparator, options.twoDigitYear);
  }
  row.time.clear();
  appendTime(row.time, record.hour, record.minute, options.timeSeparator);
  assignFieldText(row.payee, record.payee);
  setText(row.debitCredit, record.isDebit != 0 ? "Debit" : "Credit");
  row.amount.clear();
  appendAmount(row.amount, record.amount, currency, options.decimalSymbol);
  assignFieldText(row.currency, currency.code);
  // A zero amount (either sign) has no rate; it counts as one to one.
  const double rate = record.amount == 0.0 ? 1.0 : record.accountAmount / record.amount;
  row.exchangeRate.clear();
  appendRate(row.exchangeRate, rate, options.decimalSymbol);
  row.accountAmount.clear();
  appendAmount(row.accountAmount, record.accountAmount, accountCurrency, options.decimalSymbol);
  assignFieldText(row.accountCurrency, accountCurrency.code);
  assignFieldText(row.checkNumber, record.checkNumber);
  setText(row.tax, flagText(record.isTax, "Tax"));
  setText(row.cleared, flagText(record.isCleared, "Cleared"));
  setText(row.reconciled, flagText(record.isReconciled, "Reconciled"));
  assignMemoText(row.memo, record);
  if (options.utf8Output)
    convertDatabaseTexts(row);
  return true;
}
