// One transaction as the 17 texts that the writers print: references into
// the list database resolved to names and codes, numbers formatted, flags
// turned into words; also applies the account filter of -a.
#ifndef QMX_RENDER_ROW_H_
#define QMX_RENDER_ROW_H_

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "render/amounts.h"
#include "render/run_options.h"

struct TransactionRow {
  std::string date;
  std::string time;
  std::string account;
  std::string payee;
  std::string debitCredit;
  std::string amount;
  std::string currency;
  std::string exchangeRate;
  std::string accountAmount;
  std::string accountCurrency;
  std::string checkNumber;
  std::string category;
  std::string transferAccount;
  std::string tax;
  std::string cleared;
  std::string reconciled;
  std::string memo;
};

// The values a row's texts are made from, for writers that format their
// own cells and fields (the workbook, OFX): numbers as numbers, references
// resolved to records. Filled by RowRenderer::render with the texts; the
// record pointers point into the list database or, for the default
// currency, into the renderer.
struct TransactionValues {
  uint32_t transactionId = 0;  // the transaction record's unique ID
  uint32_t dayNumber = 0;      // 0 when the date is no date (see dayNumber)
  int32_t year = 0;
  int8_t month = 0;
  int8_t day = 0;
  int8_t hour = 0;  // as stored, unchecked
  int8_t minute = 0;
  bool isDebit = false;
  bool isTax = false;
  bool isCleared = false;
  bool isReconciled = false;
  double amount = 0.0;         // as stored, in the transaction's currency
  double accountAmount = 0.0;  // as stored, in the account's currency
  // Both amounts as their texts show them, rounded to their currency's
  // decimals.
  RoundedAmount roundedAmount;
  RoundedAmount roundedAccountAmount;
  double exchangeRate = 1.0;  // accountAmount / amount; 1 for a zero amount
  // The account (null for ID 0, or an ID no account has: see accountId),
  // the transfer account likewise, and the category (null for ID 0,
  // "Unfiled", or an ID no category has).
  uint32_t accountId = 0;
  const AccountRecord* account = nullptr;
  uint32_t transferAccountId = 0;
  const AccountRecord* transferAccount = nullptr;
  uint32_t categoryId = 0;
  const CategoryRecord* category = nullptr;
  // The transaction's currency and the account's (the home currency
  // without an account); never null.
  const CurrencyRecord* currency = nullptr;
  const CurrencyRecord* accountCurrency = nullptr;
};

// Pointers to the 17 fields in column order, for a TransactionRow or a
// const TransactionRow.
template <typename Row>
auto fieldsInOrder(Row& row) {
  return std::array{&row.date,
                    &row.time,
                    &row.account,
                    &row.payee,
                    &row.debitCredit,
                    &row.amount,
                    &row.currency,
                    &row.exchangeRate,
                    &row.accountAmount,
                    &row.accountCurrency,
                    &row.checkNumber,
                    &row.category,
                    &row.transferAccount,
                    &row.tax,
                    &row.cleared,
                    &row.reconciled,
                    &row.memo};
}

// True when "all", "All" or "ALL": every account is exported.
bool isAllAccounts(const std::string& accountName);

// Renders the rows of one run. What every row takes from the list database
// (account, category and currency texts in the run's character set, each
// account's currency and whether -a chose it) is worked out once, when the
// first row needs it, so a row costs the same however large the lists are.
class RowRenderer {
 public:
  // The list database and the options are kept by reference and must
  // outlive the renderer.
  RowRenderer(const ListDatabase& listDatabase, const RunOptions& options);
  // The texts point into the renderer itself.
  RowRenderer(const RowRenderer&) = delete;
  RowRenderer& operator=(const RowRenderer&) = delete;

  // Fills row (and values, when not null) and returns true; false (only
  // `account` assigned) when the transaction belongs to another account
  // than the options' accountName.
  bool render(const TransactionRecord& record, TransactionRow& row,
              TransactionValues* values = nullptr);

 private:
  // An account as rows name it: by ID, or with ID 0 (no account) or an ID
  // no account has.
  struct AccountTexts {
    bool made = false;
    bool chosen = false;                    // its transactions pass the account filter
    const AccountRecord* record = nullptr;  // null for ID 0 and unknown IDs
    std::string_view name;                  // in the run's character set
    const CurrencyRecord* currency = nullptr;
    std::string_view currencyCode;
  };
  struct NamedText {
    bool made = false;
    std::string_view text;  // in the run's character set
  };

  const AccountTexts& account(uint32_t id);
  // The category's name; `record` is set to its record (null for ID 0 and
  // unknown IDs).
  std::string_view category(uint32_t id, const CategoryRecord** record);
  // The currency with the ID, or the default currency.
  const CurrencyRecord& currency(uint32_t id);
  // The currency's code in the run's character set.
  std::string_view currencyCode(const CurrencyRecord& currency);
  // A text of the list database as rows show it: the stored bytes, or with
  // -u their UTF-8 form, kept in `converted_`.
  std::string_view outputView(std::string_view stored);

  const ListDatabase& listDatabase_;
  const RunOptions& options_;
  const bool allAccounts_;
  const CurrencyRecord defaultCurrency_;
  const CurrencyRecord* homeCurrency_;
  // By position in the list database; the last two accounts are those of
  // ID 0 and of an unknown ID, the last currency code the default currency's.
  std::vector<AccountTexts> accounts_;
  std::vector<NamedText> categories_;
  std::vector<NamedText> currencyCodes_;
  // The -u forms of the texts above; a deque, so that each stays where it is.
  std::deque<std::string> converted_;
};

// Fills the row's texts that come from the transaction record alone (payee,
// check number, memo) as RowRenderer::render does: for a writer that keeps
// the record during the walk and formats its entry after it.
void renderRecordTexts(const TransactionRecord& record, bool utf8Output, TransactionRow& row);

// One row rendered on its own, as a RowRenderer renders it.
bool renderTransactionRow(const ListDatabase& listDatabase, const RunOptions& options,
                          const TransactionRecord& record, TransactionRow& row);

#endif  // QMX_RENDER_ROW_H_
