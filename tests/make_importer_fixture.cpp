// Writes a backup full of the texts and numbers that trip importers up
// (quotes, commas, semicolons, line breaks, accented and Windows-1252-only
// bytes, QIF's own punctuation in category and account names, amounts with
// and without decimals, both cleared marks, transfers between accounts in
// one currency and in two, negative stored amounts) into FOLDER,
// together with FOLDER/expected.tsv: what a reader of the exports must find
// (tests/importer_listing.h), derived from the values written here and not
// from the converter. FOLDER/amounts gets a second backup with its own
// listing: amounts at the edge of what an importer can book, and amounts
// that are no number or too large, which only the CSV holds. FOLDER/sheet
// gets a third backup for the spreadsheet checks (scripts/check_spreadsheets.sh):
// texts a spreadsheet would take for a formula, a number or a date, check
// numbers with leading zeros, and dates and times that are none.
//   make_importer_fixture FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "importer_listing.h"
#include "pdb_builder.h"

namespace {

enum : uint32_t {
  kEuro = 0x101,
  kYen = 0x102,
  kDollar = 0x103,
  kMain = 0x201,
  kReserve = 0x202,
  kCard = 0x203,
  kJoint = 0x204,
  kMissingAccount = 0x2FF,  // not in the list
  kFood = 0x301,
  kCafes = 0x302,
  kSalary = 0x303,
  kGas = 0x304,
  kDeposit = 0x305,
};

const char kNoAccountName[] = "Unfiled";

struct Account {
  uint32_t id;
  uint32_t currencyId;
  bool hasDecimals;
  std::string name;
};

const Account kAccounts[] = {
    {kMain, kEuro, true, "Ch\xE8que \"Main\", Inc."},
    {kReserve, kYen, false,
     "\x80 Reserve \xAB"
     "D\xE9p\xF4t\xBB"},
    {kCard, kDollar, true, "Visa; 50% \x93Gold\x94"},
    {kJoint, kEuro, true, "Savings/Joint [Anne|Ben]"},
};

struct Category {
  uint32_t id;
  std::string name;
};

const Category kCategories[] = {
    {kFood, "Food, drink & \"fun\""},  {kCafes, "Caf\xE9s"},
    {kSalary, "Salary \x96 net"},      {kGas, "Gas/Fuel"},
    {kDeposit, "[Old] Rent|Deposit]"},
};

// One transaction with its amount in minor units of the account currency
// (cents, or whole yen), so the expected amount text needs no rounding.
struct Entry {
  int year, month, day;
  uint32_t accountId;
  uint32_t categoryId;
  int64_t minorUnits;
  bool debit, cleared, reconciled;
  std::string payee, checkNumber, memo;
  bool exported = true;  // false for a date that is never exported
  uint32_t transferAccountId = 0;
};

const Entry kEntries[] = {
    {2004, 3, 15, kMain, kFood, 1250, true, true, false, "Caf\xE9, \"Le Bon\"", "101",
     "line one\nline two"},
    {2004, 3, 16, kMain, kSalary, 250000, false, true, true, "Employer \"ACME\", Ltd.", "", ""},
    {2004, 3, 17, kReserve, kSalary, 15000, false, false, true, "M\xFCller\rBank", "",
     "dep\xF4t\r\nsecond line"},
    {2004, 3, 18, 0, 0, 799, true, false, false, "Kiosk", "", "cash \x85 no account"},
    {2004, 3, 19, kCard, kCafes, 123456, true, true, false, "O'Brien's \"Pub\"; bar", "A-7",
     "tip: 10%, \"great\""},
    {2004, 3, 20, kMain, kFood, 9999999, true, true, false, "\x8A\x9A\x8E\x9E\x9F \x84quoted\x93",
     "102", "\"\"\"\""},
    {2000, 2, 29, kReserve, kFood, 1, true, false, false, "Leap day, 2000", "", ""},
    {2099, 12, 31, kMain, kCafes, 1, false, false, true, "", "", ""},
    {2004, 13, 1, kMain, kFood, 500, true, false, false, "Never exported", "", "", false},
    {2004, 3, 21, kCard, 0, 4210, false, false, false, "Refund, \"partial\"", "",
     "memo with a\ttab"},
    {2004, 3, 22, kMain, kCafes, 7, true, true, true, "\xC6\xD8\xC5 \xDF\xFF", "9", "last"},
    {2004, 3, 23, kMain, kGas, 4575, true, true, false, "Fuel stop", "", "full tank"},
    {2004, 3, 24, kCard, kDeposit, 50000, true, false, false, "Landlord", "", ""},
    // A transfer stored as its two halves, both accounts in euros, each
    // naming the other; then one between euros and dollars (its halves'
    // amounts differ), and one to an account the list does not hold.
    {2004, 3, 25, kMain, 0, 30000, true, true, true, "Transfer \"savings\"", "103", "monthly", true,
     kJoint},
    {2004, 3, 25, kJoint, 0, 30000, false, true, false, "Transfer \"savings\"", "103", "monthly",
     true, kMain},
    {2004, 3, 26, kMain, 0, 10000, true, false, false, "Card payment", "", "", true, kCard},
    {2004, 3, 26, kCard, 0, 12000, false, false, false, "Card payment", "", "", true, kMain},
    {2004, 3, 27, kCard, kFood, 999, true, false, false, "Old account", "", "", true,
     kMissingAccount},
    // Stored negative: a debit of -5.00 is money coming in, a credit of
    // -5.00 money going out.
    {2004, 3, 28, kMain, kFood, -500, true, false, false, "Negative debit", "", ""},
    {2004, 3, 28, kMain, kSalary, -500, false, false, false, "Negative credit", "", ""},
};

const Account* findAccount(uint32_t id) {
  for (const Account& account : kAccounts) {
    if (account.id == id)
      return &account;
  }
  return nullptr;
}

std::string categoryName(uint32_t id) {
  for (const Category& category : kCategories) {
    if (category.id == id)
      return category.name;
  }
  return "Unfiled";
}

// The amount in the account's currency: cents with decimals, yen without.
double accountValue(const Entry& entry) {
  const Account* account = findAccount(entry.accountId);
  const bool decimals = account == nullptr || account->hasDecimals;  // no account: home euro
  return decimals ? static_cast<double>(entry.minorUnits) / 100.0
                  : static_cast<double>(entry.minorUnits);
}

fixture::Bytes listDatabase() {
  fixture::PdbFile file = fixture::listFile(kNoAccountName);
  file.addRecord(fixture::currencyRecord(true, true, "EUR"), kEuro);
  file.addRecord(fixture::currencyRecord(false, false, "JPY", 130.0, 0.0077), kYen);
  file.addRecord(fixture::currencyRecord(true, false, "USD", 1.2, 0.83), kDollar);
  for (const Account& account : kAccounts) {
    file.addRecord(fixture::accountRecord(account.currencyId, account.name), account.id);
  }
  for (const Category& category : kCategories) {
    file.addRecord(fixture::categoryRecord(category.name), category.id);
  }
  return file.build();
}

fixture::Bytes transactionDatabase() {
  fixture::PdbFile file = fixture::transactionFile();
  uint32_t id = 0x600001;
  for (const Entry& entry : kEntries) {
    fixture::Txn txn;
    txn.year = entry.year;
    txn.month = entry.month;
    txn.day = entry.day;
    txn.hour = 12;
    txn.minute = 30;
    txn.accountId = entry.accountId;
    txn.transferAccountId = entry.transferAccountId;
    txn.categoryId = entry.categoryId;
    const Account* account = findAccount(entry.accountId);
    txn.currencyId = account != nullptr ? account->currencyId : kEuro;
    txn.amount = txn.accountAmount = accountValue(entry);
    txn.debit = entry.debit;
    txn.cleared = entry.cleared;
    txn.reconciled = entry.reconciled;
    txn.payee = entry.payee;
    txn.checkNumber = entry.checkNumber;
    txn.memo = entry.memo;
    file.addRecord(fixture::transactionRecord(txn), id++);
  }
  return file.build();
}

std::vector<std::string> expectedAccounts() {
  std::vector<std::string> names;
  for (const Account& account : kAccounts)
    names.push_back(account.name);
  names.push_back(std::string(kNoAccountName) + " Account");
  return names;
}

std::vector<listing::Transaction> expectedTransactions() {
  const std::string unfiledAccount = std::string(kNoAccountName) + " Account";
  std::vector<listing::Transaction> out;
  for (const Entry& entry : kEntries) {
    if (!entry.exported)
      continue;
    const Account* account = findAccount(entry.accountId);
    listing::Transaction t;
    t.csvAccount = account != nullptr ? account->name : kNoAccountName;
    t.qifAccount = account != nullptr ? account->name : unfiledAccount;
    t.year = entry.year;
    t.month = entry.month;
    t.day = entry.day;
    const bool decimals = account == nullptr || account->hasDecimals;  // no account: home euro
    t.amount = listing::amountText(entry.minorUnits, entry.debit, decimals);
    t.status = listing::statusText(entry.cleared, entry.reconciled);
    t.number = entry.checkNumber;
    t.payee = entry.payee;
    t.memo = entry.memo;
    t.category = categoryName(entry.categoryId);
    // Under -t a second account in the list, other than the first and kept
    // in the same currency, is named in brackets.
    const Account* other = findAccount(entry.transferAccountId);
    if (account != nullptr && other != nullptr && other != account &&
        other->currencyId == account->currencyId) {
      t.transfer = other->name;
    }
    out.push_back(t);
  }
  return out;
}

// The amounts backup: one account in euros, one in yen.
enum : uint32_t { kOddEuro = 0x101, kOddYen = 0x102, kOddMain = 0x201, kOddYenAccount = 0x202 };

struct OddEntry {
  int day;
  uint32_t accountId;
  double value;  // as stored
  bool debit;
  std::string payee;
  std::string amount;  // as the listing has it: signed, or the CSV text
  bool csvOnly;
};

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const OddEntry kOddEntries[] = {
    {13, kOddMain, -5.0, true, "Negative debit", "5.00", false},
    {14, kOddMain, -5.0, false, "Negative credit", "-5.00", false},
    {15, kOddMain, kNan, true, "Not a number", "nan", true},
    {16, kOddMain, kInf, false, "Infinite", "inf", true},
    {17, kOddMain, -kInf, true, "Minus infinite", "-inf", true},
    {18, kOddMain, 1e20, false, "Far too large", "100000000000000000000.00", true},
    {19, kOddMain, 1e14, true, "Too large", "-100000000000000.00", true},
    {20, kOddMain, 99999999999999.5, false, "Largest", "99999999999999.50", false},
    {21, kOddMain, -99999999999999.5, true, "Largest negative debit", "99999999999999.50", false},
    {22, kOddYenAccount, 99999999999999.0, false, "Largest in yen", "99999999999999", false},
    {23, kOddYenAccount, 100000000000000.0, false, "Too large in yen", "100000000000000", true},
    {24, kOddMain, 0.01, false, "After them", "0.01", false},
};

const char* oddAccountName(uint32_t id) {
  return id == kOddMain ? "Odd Amounts" : "Yen Amounts";
}

bool writeAmountsBackup(const std::string& folder) {
  fixture::PdbFile list = fixture::listFile(kNoAccountName);
  list.addRecord(fixture::currencyRecord(true, true, "EUR"), kOddEuro);
  list.addRecord(fixture::currencyRecord(false, false, "JPY", 130.0, 0.0077), kOddYen);
  list.addRecord(fixture::accountRecord(kOddEuro, oddAccountName(kOddMain)), kOddMain);
  list.addRecord(fixture::accountRecord(kOddYen, oddAccountName(kOddYenAccount)), kOddYenAccount);
  list.addRecord(fixture::categoryRecord("Odd"), kFood);
  fixture::PdbFile trans = fixture::transactionFile();
  std::vector<listing::Transaction> expected;
  uint32_t id = 0x700001;
  for (const OddEntry& entry : kOddEntries) {
    fixture::Txn txn;
    txn.year = 2004;
    txn.month = 3;
    txn.day = entry.day;
    txn.accountId = entry.accountId;
    txn.categoryId = kFood;
    txn.currencyId = entry.accountId == kOddMain ? kOddEuro : kOddYen;
    txn.amount = txn.accountAmount = entry.value;
    txn.debit = entry.debit;
    txn.payee = entry.payee;
    trans.addRecord(fixture::transactionRecord(txn), id++);
    listing::Transaction t;
    t.csvAccount = t.qifAccount = oddAccountName(entry.accountId);
    t.year = 2004;
    t.month = 3;
    t.day = entry.day;
    t.amount = entry.amount;
    t.payee = entry.payee;
    t.category = "Odd";
    t.csvOnly = entry.csvOnly;
    expected.push_back(t);
  }
  const std::vector<std::string> accounts = {oddAccountName(kOddMain),
                                             oddAccountName(kOddYenAccount),
                                             std::string(kNoAccountName) + " Account"};
  return listing::write(folder + "expected.tsv", accounts, expected) &&
         fixture::writeFile(folder + "QMXListDB.pdb", list.build()) &&
         fixture::writeFile(folder + "QMXTransDB.pdb", trans.build());
}

// The spreadsheet backup: one account in euros.
struct SheetEntry {
  int day;
  int month;
  int year;
  int hour;
  int minute;
  double amount;
  std::string payee;
  std::string checkNumber;
  std::string memo;
};

const SheetEntry kSheetEntries[] = {
    {1, 3, 2004, 9, 5, 12.5, "=1+2", "0042", "=SUM(A1:A9)"},
    {2, 3, 2004, 23, 59, -7.25, "+49 30 1234567", "000123456789012345", "-2+3"},
    {3, 3, 2004, 0, 0, 0.01, "@user", "1e5", "TRUE"},
    {4, 3, 2004, 12, 0, 1234.5, "=HYPERLINK(\"http://example.com\",\"x\")", "12/31", "01/02/2004"},
    {30, 2, 2004, 12, 0, 1.0, "No such day", "", "3.50"},
    {29, 2, 2100, 12, 0, 2.0, "No leap year", "",
     "a\x01"
     "b\tc"},
    {29, 2, 2004, 24, 0, 3.0, "No such hour", "", "Caf\xE9 \x80"},
    {31, 12, 2099, 10, 60, 4.0, "No such minute", "-", " leading and trailing "},
    {5, 3, 2004, 8, 30, 1e15, "Beyond 15 digits", "", ""},
};

bool writeSheetBackup(const std::string& folder) {
  fixture::PdbFile list = fixture::listFile(kNoAccountName);
  list.addRecord(fixture::currencyRecord(true, true, "EUR"), kOddEuro);
  list.addRecord(fixture::accountRecord(kOddEuro, "Sheet"), kOddMain);
  list.addRecord(fixture::categoryRecord("=Category"), kFood);
  fixture::PdbFile trans = fixture::transactionFile();
  uint32_t id = 0x800001;
  for (const SheetEntry& entry : kSheetEntries) {
    fixture::Txn txn;
    txn.year = entry.year;
    txn.month = entry.month;
    txn.day = entry.day;
    txn.hour = entry.hour;
    txn.minute = entry.minute;
    txn.accountId = kOddMain;
    txn.categoryId = kFood;
    txn.currencyId = kOddEuro;
    txn.amount = txn.accountAmount = entry.amount;
    txn.payee = entry.payee;
    txn.checkNumber = entry.checkNumber;
    txn.memo = entry.memo;
    trans.addRecord(fixture::transactionRecord(txn), id++);
  }
  return fixture::writeFile(folder + "QMXListDB.pdb", list.build()) &&
         fixture::writeFile(folder + "QMXTransDB.pdb", trans.build());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_importer_fixture FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  if (!listing::write(folder + "expected.tsv", expectedAccounts(), expectedTransactions()) ||
      !fixture::writeFile(folder + "QMXListDB.pdb", listDatabase()) ||
      !fixture::writeFile(folder + "QMXTransDB.pdb", transactionDatabase()) ||
      !std::filesystem::create_directories(folder + "amounts") ||
      !writeAmountsBackup(folder + "amounts/") ||
      !std::filesystem::create_directories(folder + "sheet") ||
      !writeSheetBackup(folder + "sheet/")) {
    std::fprintf(stderr, "make_importer_fixture: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
