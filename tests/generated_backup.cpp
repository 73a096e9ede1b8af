/*
 * Builds a list database and a transaction database from a seed and writes both into the folder.
 * The list records get fixed ids from the anonymous enum. Transactions then refer to those ids, to
 * 0, or to the kMissing* ids that no record carries. The first eight transactions take fixed
 * dates, and every other field is drawn from one mt19937 stream. The order and number of pick
 * calls therefore fix every later transaction, so adding or moving a call changes all that follow.
 */
#include "generated_backup.h"

#include <random>
#include <vector>

#include "pdb_builder.h"

// Indexed in step with accountCurrencies below: the name at i gets the currency at i and the
// record id kFirstAccount + i.
const char* const kGeneratedAccounts[5] = {
    "US Checking",
    "Caf\xe9 Tokyo",
    "Z\xfcrich \x80 Konto",
    "Savings, \"joint\"",
    "\x8c"
    "uvre",
};

namespace {

// Record ids in the list database. Each kMissing* id lies in its group's range, but no record is
// added with it, so whatever refers to it resolves to nothing.
enum : uint32_t {
  kUsd = 0x10,
  kJpy = 0x11,
  kEur = 0x12,
  kMissingCurrency = 0x1F,
  kFirstAccount = 0x20,
  kMissingAccount = 0x2F,
  kFirstCategory = 0x30,
  kMissingCategory = 0x3F,
};

// Added as kFirstCategory + i, so the five names take 0x30 to 0x34 and leave kMissingCategory
// free.
const char* const kCategories[] = {"Food", "Salary", "Miete & Nebenk\xf6sten", "\xc9pargne",
                                   "Tax \"2004\""};
const char* const kPayees[] = {"Grocer",
                               "R\xe4men Bar",
                               "Comma, Inc.",
                               "\"Quoted\" Shop",
                               "",
                               "Caf\xe9 \x80\x99",
                               "Tab\there",
                               "Long payee name "
                               "x"};
const char* const kMemos[] = {
    "",          "line one\nline two", "trailing\n", "\x93smart\x94 quotes", "carriage\rreturn",
    "semi;colon"};
// The literal is split so that the hex escape stops before the digit 7, which would otherwise be
// read as part of it.
const char* const kChecks[] = {"", "101", "DEP-0125",
                               "\xa7"
                               "7"};

}  // namespace

bool writeGeneratedBackup(const std::string& folder, uint32_t seed, int transactionCount) {
  // Raw engine output only: the distributions of the standard library differ
  // between implementations, the engine's sequence does not.
  std::mt19937 random(seed);
  // Each call consumes exactly one engine output. The picks of entryKind and transferAccountId run
  // only on some branches, so the position in the stream depends on earlier results.
  auto pick = [&random](uint32_t count) { return static_cast<uint32_t>(random() % count); };

  fixture::PdbFile list = fixture::listFile("Unfiled");
  list.addRecord(fixture::currencyRecord(true, true, "USD"), kUsd);
  list.addRecord(fixture::currencyRecord(false, false, "JPY", 110.0, 0.009), kJpy);
  list.addRecord(fixture::currencyRecord(true, false, "EUR", 0.9, 1.1), kEur);
  // The fifth account is bound to a currency id with no record.
  const uint32_t accountCurrencies[] = {kUsd, kJpy, kEur, kUsd, kMissingCurrency};
  for (uint32_t i = 0; i < 5; ++i) {
    list.addRecord(fixture::accountRecord(accountCurrencies[i], kGeneratedAccounts[i]),
                   kFirstAccount + i);
  }
  for (uint32_t i = 0; i < sizeof kCategories / sizeof *kCategories; ++i)
    list.addRecord(fixture::categoryRecord(kCategories[i]), kFirstCategory + i);
  list.addRecord(fixture::labelRecord("Business"), 0x40);

  // Seven choices: the five accounts, 0 and an id that no record carries.
  const uint32_t accounts[] = {kFirstAccount,     kFirstAccount + 1, kFirstAccount + 2,
                               kFirstAccount + 3, kFirstAccount + 4, 0,
                               kMissingAccount};
  const uint32_t currencies[] = {kUsd, kJpy, kEur, 0, kMissingCurrency};
  const uint32_t categories[] = {0,
                                 kFirstCategory,
                                 kFirstCategory + 1,
                                 kFirstCategory + 2,
                                 kFirstCategory + 3,
                                 kFirstCategory + 4,
                                 kMissingCategory};
  // Dates that the range switches and the notations act on differently.
  const int fixedDates[][3] = {{29, 2, 2000}, {28, 2, 2001},  {13, 4, 2001}, {29, 2, 2004},
                               {1, 3, 2004},  {31, 12, 1999}, {1, 1, 1904},  {1, 3, 2100}};
  fixture::PdbFile transactions = fixture::transactionFile();
  // A count up to 8 uses only fixed dates, and a count of 0 or less writes a transaction file
  // without records.
  for (int n = 0; n < transactionCount; ++n) {
    fixture::Txn t;
    if (n < 8) {
      t.day = fixedDates[n][0];
      t.month = fixedDates[n][1];
      t.year = fixedDates[n][2];
    } else {
      // Years 1998 to 2006, and days only up to 28, so every drawn date exists in any month.
      t.year = 1998 + static_cast<int>(pick(9));
      t.month = 1 + static_cast<int>(pick(12));
      t.day = 1 + static_cast<int>(pick(28));
    }
    t.hour = static_cast<int>(pick(24));
    t.minute = static_cast<int>(pick(60));
    // One transaction in twenty takes kind 0 or 1; the others take 2.
    t.entryKind = pick(20) == 0 ? static_cast<uint16_t>(pick(2)) : 2;  // a few not exported
    t.accountId = accounts[pick(sizeof accounts / sizeof *accounts)];
    // pick(5) reaches only the five real accounts, so a transfer never names 0 or the missing id.
    t.transferAccountId = pick(4) == 0 ? accounts[pick(5)] : 0;
    t.categoryId = categories[pick(sizeof categories / sizeof *categories)];
    t.currencyId = currencies[pick(sizeof currencies / sizeof *currencies)];
    switch (pick(5)) {
      case 0:
        t.amount = static_cast<double>(pick(100000)) / 100.0;  // whole cents
        break;
      case 1:
        // For example, a pick of 1234 gives 1234.005, which a double holds only approximately, so
        // rounding it to cents is sensitive.
        t.amount = static_cast<double>(pick(2000)) + 0.005;  // a half cent
        break;
      case 2:
        t.amount = static_cast<double>(pick(1000)) + 0.5;  // a half unit
        break;
      case 3:
        t.amount = 0.0;
        break;
      default:
        // Up to 999999.999, with a third decimal below the cent.
        t.amount = static_cast<double>(pick(1000000000)) / 1000.0;
    }
    // In one of three, the account amount differs from the amount, as a converted sum would.
    t.accountAmount = pick(3) == 0 ? t.amount * 0.91 : t.amount;
    t.debit = pick(2) == 0;
    t.tax = pick(7) == 0;
    t.cleared = pick(2) == 0;
    t.reconciled = pick(3) == 0;
    t.payee = kPayees[pick(sizeof kPayees / sizeof *kPayees)];
    t.checkNumber = kChecks[pick(sizeof kChecks / sizeof *kChecks)];
    t.memo = kMemos[pick(sizeof kMemos / sizeof *kMemos)];
    // Transaction ids start at 0x100 and follow n.
    transactions.addRecord(fixture::transactionRecord(t), 0x100 + static_cast<uint32_t>(n));
  }
  // The && skips the transaction file when the list file could not be written.
  return fixture::writeFile(folder + "/QMXListDB.pdb", list.build()) &&
         fixture::writeFile(folder + "/QMXTransDB.pdb", transactions.build());
}
