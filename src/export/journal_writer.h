// A journal for plain-text accounting, as hledger and Ledger read it: a
// commodity directive per currency, an account directive per account, one
// transaction per exported transaction (one for both halves of a transfer),
// and a balance assertion on each account's last posting. Texts are UTF-8;
// names that would clash with the journal's syntax are written as
// look-alikes (journalAccountName, journalDescription).
#ifndef QMX_EXPORT_JOURNAL_WRITER_H_
#define QMX_EXPORT_JOURNAL_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "render/row.h"

// One exported transaction as the journal takes it: typed values and UTF-8
// texts, not yet escaped.
struct JournalEntry {
  static constexpr size_t kNoAccount = static_cast<size_t>(-1);

  uint32_t dayNumber = 0;  // for the order and the pairing of transfers
  std::string date;        // YYYY-MM-DD
  char status = 0;         // '*' reconciled, '!' cleared, 0 neither
  std::string checkNumber;
  std::string payee;
  std::string memo;
  std::string account;   // the account's name
  std::string category;  // the category's name
  bool categoryIsIncome = false;
  std::string commodity;  // the account currency's code
  uint8_t decimals = 2;
  int64_t units = 0;  // in the account's currency; positive brings money in
  // Made in another currency than the account's: that amount, its code and
  // the rate ("12000 JPY at rate 0.0067"); empty otherwise.
  std::string foreignAmount;
  // A transfer half: the positions of its account and of the other account
  // in the list database; kNoAccount when it is none (no second account,
  // one not in the list, or the same account).
  size_t ownAccount = kNoAccount;
  size_t otherAccount = kNoAccount;
  std::string otherAccountName;
  // The transaction's own currency and amount, which the two halves of a
  // transfer share.
  uint32_t currencyId = 0;
  double amount = 0.0;
};

struct JournalBook {
  // Every account of the backup, declared also when it has no transaction.
  std::vector<std::string> accounts;
  // In stored order.
  std::vector<JournalEntry> entries;
  // The categories booked under income: (sorted IDs), the others under
  // expenses:.
  std::vector<uint32_t> incomeCategories;
};

// A book with the backup's accounts (UTF-8) and its categories' sides. A
// category is income when every transaction of the backup that names it,
// whatever the export's filters, brings money in (an amount that is no
// number or zero counts neither way); a category used both ways, or only
// for money out, is an expense, a refund a negative expense. So a category
// keeps its name in every journal of the same backup.
JournalBook beginJournalBook(const ListDatabase& listDatabase,
                             const TransactionDatabase& transactionDatabase);

// Adds one exported transaction from its rendered row (texts in the run's
// character set: UTF-8 with `utf8Texts`, else Windows-1252, converted
// here) and its values. False, adding nothing, when its amount in the
// account's currency is not one an importer can book (isBookable).
bool addJournalEntry(JournalBook& book, const ListDatabase& listDatabase, const TransactionRow& row,
                     const TransactionValues& values, bool utf8Texts);

// Appends the whole journal. Two halves of a transfer (each in the other's
// account, on the same day, their amounts opposite: equal in one currency,
// of opposite signs in two, then with the total price of the other) make
// one transaction; a half without its partner is booked against its
// category with a comment saying so. Transactions are in date order,
// stored order within a day.
void appendJournal(std::string& out, const JournalBook& book);

// A name as one component of a journal account name: blanks and control
// characters run together into one space, none at either end; ':' (which
// would start a sub-account) becomes U+FF1A '：'; an empty name "(no name)".
std::string journalAccountName(const std::string& name);

// A payee as a transaction's description: control characters become spaces,
// none at either end; ';' (which would start a comment) becomes U+FF1B
// '；', and a leading '(' (a code), '*' or '!' (a status) its fullwidth form.
std::string journalDescription(const std::string& payee);

// A currency code as a commodity: as it is when it is letters only, else in
// double quotes, with '"' written as '\''; an empty code is "???".
std::string journalCommodity(const std::string& code);

#endif  // QMX_EXPORT_JOURNAL_WRITER_H_
