// The export as an OFX file (1.0.2, SGML, as banks serve it) for the finance
// programs that import OFX, or as Quicken's Web Connect file (QFX: the
// same with the sign-on's <FI> block and an <INTU.BID>). One bank statement
// per account, each in its account's currency, holding the account's
// transactions; each transaction keyed by the record's unique ID (FITID) so
// that an importer recognises it again on the next import.
//
// The export walks the transactions in stored order, accounts mixed, and
// the file lists them statement by statement, so each transaction is kept
// until the walk has ended: as the values its entry is made from and the
// record its texts come from, never as text. The file is then written
// straight into its stream.
#ifndef QMX_EXPORT_OFX_WRITER_H_
#define QMX_EXPORT_OFX_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdb/list_database.h"
#include "pdb/transaction_database.h"
#include "render/amounts.h"
#include "render/row.h"

// The constants of every file: the bank ID of every statement and, in a
// QFX file, the institution Quicken is told the file comes from.
extern const char kOfxBankId[];
extern const char kQfxOrganisation[];
extern const char kQfxInstitutionId[];

// True when the code is an ISO 4217 currency code: of a currency in use, one
// of the list's own (XXX, XAU, ...), or one withdrawn since 1999 (DEM, FRF,
// ...), in capital letters.
bool isIsoCurrencyCode(const std::string& code);

// The statement's currency: the account currency's code when it is an ISO
// code (also when stored in small letters), else "XXX", ISO's code for "no
// currency", so that an importer shows it instead of booking the account
// in a currency it is not kept in.
std::string ofxCurrencyCode(const CurrencyRecord& currency);

// The account ID (ACCTID) of the account with this unique ID: "QMX" and the
// ID in eight hexadecimal digits, the same on every run and for no other
// account. ID 0 (transactions without an account) has one of its own too.
std::string ofxAccountId(uint32_t accountId);

// A statement's balance in its currency's smallest unit: every bookable
// amount is below 10^16 of them, so 65,535 of them need more than 64 bits.
__extension__ typedef __int128 OfxBalance;

struct OfxStatement {
  uint32_t accountId = 0;
  std::array<char, 3> currency{};  // CURDEF
  uint8_t decimals = 2;            // of the account's currency
  uint32_t firstDate = 0;          // YYYYMMDD as a number
  uint32_t lastDate = 0;
  uint32_t transactions = 0;  // how many it holds
  OfxBalance balance = 0;     // the sum of the amounts
};

enum class OfxType : uint8_t { kCredit, kDebit, kCheck, kTransfer };

// One transaction of a statement, as its entry is written after the walk.
struct OfxTransaction {
  const TransactionRecord* record = nullptr;  // its payee, check number and memo
  uint32_t statement = 0;                     // its position in the statements
  uint32_t date = 0;                          // DTPOSTED, YYYYMMDD as a number
  int64_t units = 0;    // TRNAMT in the smallest unit, signed as an importer books it
  uint32_t fitid = 0;   // the record's unique ID
  uint32_t repeat = 0;  // 0, or the number of this use of a repeated ID
  OfxType type = OfxType::kCredit;
  bool isDebit = false;
  // Made in another currency than its account's: that currency (null
  // otherwise; a record of the list database or the renderer's default
  // currency), the amount in it (as stored and rounded) and the rate, for
  // the memo.
  const CurrencyRecord* foreignCurrency = nullptr;
  RoundedAmount foreignRounded;
  double foreignAmount = 0.0;
  double rate = 1.0;
};

// What became of one transaction offered to the OFX file.
enum class OfxEntryResult {
  kAdded,
  kUnbookable,  // its amount is not a number an importer can book
  kUndatable,   // its date is no calendar date (OFX dates are Gregorian, four-digit years)
};

struct OfxDocument {
  static constexpr uint32_t kNoStatement = UINT32_MAX;

  bool utf8 = false;  // the texts are UTF-8 (-u), else Windows-1252 bytes
  bool qfx = false;
  std::vector<OfxStatement> statements;      // in the order their accounts first appear
  std::vector<OfxTransaction> transactions;  // in stored order
  // Each account's statement: by the account's position in the list
  // database (kNoStatement while it has none), and by ID for transactions
  // whose account ID no account has (or 0).
  const AccountRecord* firstAccount = nullptr;
  std::vector<uint32_t> statementOfAccount;
  std::unordered_map<uint32_t, uint32_t> statementOfId;
  // The statements whose account's currency code is no ISO code (they say
  // XXX): the account's name and its stored code, in the CSV's texts.
  std::vector<std::pair<std::string, std::string>> unknownCurrencies;
  // The transaction IDs used so far, a bit each, and how often each ID
  // used more than once (a damaged backup) has been repeated.
  std::vector<uint64_t> seenIds;
  std::unordered_map<uint32_t, uint32_t> repeatedIds;
};

// A document for the accounts of the list database and at most
// `transactionCount` transactions. The list database must outlive it.
OfxDocument beginOfxDocument(const ListDatabase& listDatabase, size_t transactionCount, bool utf8,
                             bool qfx);

// Adds one exported transaction to its account's statement. `transfer`:
// the transaction is one half of a transfer pair (-t), typed XFER. The
// record and the currencies `values` points to must outlive the document.
OfxEntryResult addOfxEntry(OfxDocument& document, const TransactionRecord& record,
                           const TransactionValues& values, const TransactionRow& row,
                           bool transfer);

// The whole file: header, sign-on and every statement, written in pieces
// of about 64 KiB.
void writeOfxDocument(std::ostream& stream, const OfxDocument& document);

#endif  // QMX_EXPORT_OFX_WRITER_H_
