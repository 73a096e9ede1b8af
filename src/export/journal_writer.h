// A journal for plain-text accounting, as hledger and Ledger read it: a
// commodity directive per currency, an account directive per account, one
// transaction per exported transaction (one for both halves of a transfer),
// and a balance assertion on each account's last posting. Texts are UTF-8;
// names that would clash with the journal's syntax are written as
// look-alikes (journalAccountName, journalDescription).
//
// Transfers are paired and balances asserted over the whole export, so
// each transaction is kept until the walk has ended: as the values its
// postings are made from, positions in the book's tables of names and
// codes, and the record its texts come from, never as text. The journal is
// then written straight into its stream.
#ifndef QMX_EXPORT_JOURNAL_WRITER_H_
#define QMX_EXPORT_JOURNAL_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "render/row.h"

// One exported transaction as the journal keeps it until it is written.
struct JournalEntry {
  static constexpr uint32_t kNone = UINT32_MAX;

  const TransactionRecord* record = nullptr;  // its date, payee, check number and memo
  int64_t units = 0;                          // in the account's currency; positive brings money in
  // The transaction's own amount, which the two halves of a transfer share
  // with its currency (currencyId).
  double amount = 0.0;
  // Made in another currency than the account's: the rounded amount in
  // that currency and the rate, for a comment ("12000 JPY at rate
  // 0.0067"), with the currency's code foreignCode.
  int64_t foreignUnits = 0;
  double rate = 1.0;
  uint32_t dayNumber = 0;  // for the order and the pairing of transfers
  // Its account: a position in JournalBook::assetAccounts.
  uint32_t account = 0;
  // A transfer half: the position of the other account in the list
  // database; kNone when it is none (no second account, one not in the
  // list, or the same account). The half's own account is then `account`.
  uint32_t otherAccount = kNone;
  uint32_t categoryAccount = 0;  // a position in JournalBook::categoryAccounts
  uint32_t code = 0;             // the account currency's, in JournalBook::codes
  uint32_t currencyId = 0;
  uint32_t foreignCode = kNone;  // in JournalBook::codes; kNone: made in the account's currency
  uint8_t foreignDecimals = 0;
  uint8_t decimals = 2;  // of the account's currency
  char status = 0;       // '*' reconciled, '!' cleared, 0 neither
};
static_assert(sizeof(JournalEntry) <= 72, "a journal entry stays small");

// Names kept one after another in one text, each by its place in it: a
// string apiece would cost more than the name for short names.
struct JournalNames {
  struct Span {
    uint32_t start = 0;
    uint32_t length = 0;  // 0: not made yet
  };
  std::string text;
  std::vector<Span> spans;
};

// The name at a position; empty while it is not made.
std::string_view journalName(const JournalNames& names, size_t position);

// A currency code as the journal names it.
struct JournalCode {
  std::string text;        // UTF-8
  uint32_t commodity = 0;  // its commodity as written, in JournalBook::commodities
};

struct JournalBook {
  // The list database the accounts come from; it must outlive the book.
  const ListDatabase* listDatabase = nullptr;
  // Every asset account as postings name it ("assets:Checking"), declared
  // also when it has no transaction: by position in the list database, then
  // those of transactions without an account and with an account ID no
  // account has (empty until one is used).
  JournalNames assetAccounts;
  // The categories booked under income: (sorted IDs), the others under
  // expenses:.
  std::vector<uint32_t> incomeCategories;
  // Each category as postings name it ("expenses:Food"), made when first
  // used: two per category position in the list database (expenses, then
  // income), then two for ID 0 and two for an ID no category has.
  JournalNames categoryAccounts;
  // The currency codes used, each text once, and the commodities they are
  // written as, each once.
  std::vector<JournalCode> codes;
  std::vector<std::string> commodities;
  std::map<std::string, uint32_t> codeOfText;
  std::map<std::string, uint32_t> commodityOfText;
  // The code of each currency record met so far.
  std::unordered_map<const CurrencyRecord*, uint32_t> codeOfCurrency;
  // In stored order.
  std::vector<JournalEntry> entries;
};

// A book with the backup's accounts and its categories' sides, for at most
// `transactionCount` transactions. A category is income when every
// transaction of the backup that names it, whatever the export's filters,
// brings money in (an amount that is no number or zero counts neither
// way); a category used both ways, or only for money out, is an expense, a
// refund a negative expense. So a category keeps its name in every journal
// of the same backup.
JournalBook beginJournalBook(const ListDatabase& listDatabase,
                             const TransactionDatabase& transactionDatabase,
                             size_t transactionCount);

// Adds one exported transaction from its values; the names of its account,
// category and currencies are taken from its rendered row (texts in the
// run's character set: UTF-8 with `utf8Texts`, else Windows-1252, converted
// here) the first time each is used. False, adding nothing, when its
// amount in the account's currency is not one an importer can book
// (isBookable). The record must outlive the book.
bool addJournalEntry(JournalBook& book, const TransactionRecord& record, const TransactionRow& row,
                     const TransactionValues& values, bool utf8Texts);

// Writes the whole journal, in pieces of about 64 KiB. Two halves of a
// transfer (each in the other's account, on the same day, their amounts
// opposite: equal in one currency, of opposite signs in two, then with the
// total price of the other) make one transaction; a half without its
// partner is booked against its category with a comment saying so.
// Transactions are in date order, stored order within a day; each one's
// texts are taken from its record again (renderRecordTexts).
void writeJournal(std::ostream& stream, const JournalBook& book);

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
