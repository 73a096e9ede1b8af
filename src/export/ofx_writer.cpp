#include "export/ofx_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "export/piece_writer.h"
#include "export/qif_writer.h"
#include "render/amounts.h"
#include "render/short_text.h"
#include "render/text_encoding.h"

const char kOfxBankId[] = "QMX";
const char kQfxOrganisation[] = "QMX";
const char kQfxInstitutionId[] = "1001";

namespace {

// The codes of ISO 4217's list, each three letters and a blank.
constexpr std::string_view kIsoCodes =
    "AED AFN ALL AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BOV BRL BSD BTN "
    "BWP BYN BZD CAD CDF CHE CHF CHW CLF CLP CNY COP COU CRC CUC CUP CVE CZK DJF DKK DOP DZD EGP "
    "ERN ETB EUR FJD FKP GBP GEL GHS GIP GMD GNF GTQ GYD HKD HNL HTG HUF IDR ILS INR IQD IRR ISK "
    "JMD JOD JPY KES KGS KHR KMF KPW KRW KWD KYD KZT LAK LBP LKR LRD LSL LYD MAD MDL MGA MKD MMK "
    "MNT MOP MRU MUR MVR MWK MXN MXV MYR MZN NAD NGN NIO NOK NPR NZD OMR PAB PEN PGK PHP PKR PLN "
    "PYG QAR RON RSD RUB RWF SAR SBD SCR SDG SEK SGD SHP SLE SLL SOS SRD SSP STN SVC SYP SZL THB "
    "TJS TMT TND TOP TRY TTD TWD TZS UAH UGX USD USN UYI UYU UYW UZS VED VES VND VUV WST XAF XAG "
    "XAU XBA XBB XBC XBD XCD XCG XDR XOF XPD XPF XPT XSU XTS XUA XXX YER ZAR ZMW ZWG ZWL "
    // Withdrawn since the handheld's days, which its backups may still
    // name: the currencies the euro replaced, and the older forms of others.
    "ADP ATS AZM BEF BGL BYR CSD CYP DEM EEK ESP FIM FRF GHC GRD HRK IEP ITL LTL LUF LVL MGF "
    "MRO MTL MZM NLG PTE ROL RUR SDD SIT SKK SRG STD TMM TRL VEB VEF XEU YUM ZMK ZWD";

constexpr size_t kNameLimit = 32;
constexpr size_t kMemoLimit = 255;
constexpr size_t kCheckNumberLimit = 12;

const char kNoCurrency[] = "XXX";

bool isUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length in bytes of the text's first `limit` characters (bytes, or
// UTF-8 characters when `utf8`): the text cut at a character boundary.
size_t cutLength(std::string_view text, size_t limit, bool utf8) {
  if (!utf8)
    return std::min(text.size(), limit);
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!isUtf8Continuation(text[at]) && characters++ == limit)
      return at;
  }
  return text.size();
}

// The bytes an element's value cannot carry as they are: control
// characters (a line break would end the value) and SGML's own characters.
constexpr std::array<bool, 256> kSpecialBytes = [] {
  std::array<bool, 256> special{};
  for (int byte = 0; byte < 0x20; ++byte)
    special[byte] = true;
  special[0x7F] = true;
  special['&'] = true;
  special['<'] = true;
  special['>'] = true;
  return special;
}();

// Appends a text as an element's value: control characters as blanks, SGML's
// own characters as entities, runs of ordinary bytes at once.
void appendEscaped(std::string& out, std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  for (;;) {
    const char* const special =
        std::find_if(at, end, [](char c) { return kSpecialBytes[static_cast<unsigned char>(c)]; });
    out.append(at, static_cast<size_t>(special - at));
    if (special == end)
      return;
    const char c = *special;
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : " ";
    at = special + 1;
  }
}

// True when the text holds something besides blanks and control characters,
// which an importer would read as an empty value.
bool hasVisibleText(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; });
}

// The element's start tag ("<NAME>"), its value escaped and cut to `limit`
// characters, and the line's end.
void appendElement(std::string& out, std::string_view startTag, std::string_view value,
                   size_t limit, bool utf8) {
  out += startTag;
  appendEscaped(out, value.substr(0, cutLength(value, limit, utf8)));
  out += '\n';
}

// Room for any amount's text: 39 digits of an OfxBalance, a sign, a point.
using UnitsBuffer = std::array<char, 48>;

// A signed count of the smallest unit as a decimal amount: "-12.50", "1500".
// The digits are put together from the last at the buffer's end, by 64-bit
// division wherever the rest fits (every single amount does).
std::string_view unitsText(UnitsBuffer& text, OfxBalance units, uint8_t decimals) {
  __extension__ typedef unsigned __int128 Magnitude;
  Magnitude rest = units < 0 ? -static_cast<Magnitude>(units) : static_cast<Magnitude>(units);
  size_t at = text.size();
  size_t count = 0;
  do {
    unsigned digit = 0;
    if (rest >> 64 == 0) {
      const uint64_t small = static_cast<uint64_t>(rest);
      digit = static_cast<unsigned>(small % 10);
      rest = small / 10;
    } else {
      digit = static_cast<unsigned>(rest % 10);
      rest /= 10;
    }
    text[--at] = static_cast<char>('0' + digit);
    if (++count == decimals)
      text[--at] = '.';
  } while (rest != 0 || count <= decimals);
  if (units < 0)
    text[--at] = '-';
  return std::string_view(text.data() + at, text.size() - at);
}

void appendUnits(std::string& out, OfxBalance units, uint8_t decimals) {
  UnitsBuffer text;
  out += unitsText(text, units, decimals);
}

// A number in decimal digits; a date as YYYYMMDD (its year has four digits).
void appendDecimal(std::string& out, uint32_t value) {
  std::array<char, 10> digits;
  const char* const end = std::to_chars(digits.begin(), digits.end(), value).ptr;
  out.append(digits.data(), static_cast<size_t>(end - digits.data()));
}

// YYYYMMDD of a Gregorian calendar date with a four-digit year; 0 when the
// values are no such date (the handheld also stores days such as 45 January
// and 29 February 2100, which its own calendar counts on from).
uint32_t calendarDate(int32_t year, int month, int day) {
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1)
    return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0))
    return 0;
  return static_cast<uint32_t>(year) * 10000 + static_cast<uint32_t>(month) * 100 +
         static_cast<uint32_t>(day);
}

// Appends the transaction's own amount, currency and rate, for the memo of
// a transaction made in another currency than its account's: "-1500 JPY at
// 0.0091" (signed like the booked amount).
void appendForeignAmount(std::string& out, const OfxTransaction& transaction, bool utf8) {
  const RoundedAmount& own = transaction.foreignRounded;
  if (own.isNumber) {
    appendUnits(out, transaction.isDebit ? -OfxBalance{own.minorUnits} : own.minorUnits,
                own.decimals);
  } else {
    appendAmount(out, transaction.isDebit ? -transaction.foreignAmount : transaction.foreignAmount,
                 *transaction.foreignCurrency, ".");
  }
  out += ' ';
  out += outputText(fieldText(transaction.foreignCurrency->code), utf8);
  out += " at ";
  appendRate(out, transaction.rate, ".");
}

void appendPart(std::string& memo, std::string_view part) {
  if (!hasVisibleText(part))
    return;
  if (!memo.empty())
    memo += "; ";
  memo += part;
}

}  // namespace

bool isIsoCurrencyCode(const std::string& code) {
  if (code.size() != 3)
    return false;
  for (size_t at = 0; at + 3 <= kIsoCodes.size(); at += 4) {
    if (kIsoCodes.compare(at, 3, code) == 0)
      return true;
  }
  return false;
}

std::string ofxCurrencyCode(const CurrencyRecord& currency) {
  std::string code = fieldText(currency.code);
  for (char& c : code) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return isIsoCurrencyCode(code) ? code : kNoCurrency;
}

std::string ofxAccountId(uint32_t accountId) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string id = "QMX";
  for (int shift = 28; shift >= 0; shift -= 4)
    id += kHex[(accountId >> shift) & 0xF];
  return id;
}

OfxDocument beginOfxDocument(const ListDatabase& listDatabase, size_t transactionCount, bool utf8,
                             bool qfx) {
  OfxDocument document;
  document.utf8 = utf8;
  document.qfx = qfx;
  document.firstAccount = listDatabase.accounts().data();
  document.statementOfAccount.assign(listDatabase.accounts().size(), OfxDocument::kNoStatement);
  // Every account's statement and one for transactions without an account
  // fit without the vectors growing (and, while they grow, being twice).
  document.statements.reserve(listDatabase.accounts().size() + 1);
  document.transactions.reserve(transactionCount);
  return document;
}

OfxEntryResult addOfxEntry(OfxDocument& document, const TransactionRecord& record,
                           const TransactionValues& values, const TransactionRow& row,
                           bool transfer) {
  // An amount an importer cannot book would make it reject the whole file.
  if (!isBookableAmount(values.roundedAccountAmount))
    return OfxEntryResult::kUnbookable;
  const uint32_t date = calendarDate(values.year, values.month, values.day);
  if (date == 0)
    return OfxEntryResult::kUndatable;

  // The account's statement, or a new one.
  uint32_t* found = nullptr;
  if (values.account != nullptr) {
    found =
        &document.statementOfAccount[static_cast<size_t>(values.account - document.firstAccount)];
  } else {
    found =
        &document.statementOfId.emplace(values.accountId, OfxDocument::kNoStatement).first->second;
  }
  if (*found == OfxDocument::kNoStatement) {
    *found = static_cast<uint32_t>(document.statements.size());
    OfxStatement statement;
    statement.accountId = values.accountId;
    const std::string currency = ofxCurrencyCode(*values.accountCurrency);
    std::copy_n(currency.begin(), statement.currency.size(), statement.currency.begin());
    if (currency == kNoCurrency && row.accountCurrency != kNoCurrency)
      document.unknownCurrencies.emplace_back(row.account, row.accountCurrency);
    statement.decimals = values.roundedAccountAmount.decimals;
    statement.firstDate = date;
    statement.lastDate = date;
    document.statements.push_back(statement);
  }
  OfxStatement& statement = document.statements[*found];
  statement.firstDate = std::min(statement.firstDate, date);
  statement.lastDate = std::max(statement.lastDate, date);
  ++statement.transactions;

  OfxTransaction transaction;
  transaction.record = &record;
  transaction.statement = *found;
  transaction.date = date;
  // The amount as an importer books it: negated for a debit (a debit of
  // -5.00 is money coming in), as the QIF's T line.
  transaction.units = values.isDebit ? -values.roundedAccountAmount.minorUnits
                                     : values.roundedAccountAmount.minorUnits;
  statement.balance += transaction.units;

  const int64_t units = transaction.units;
  transaction.type =
      units > 0 || (units == 0 && !values.isDebit) ? OfxType::kCredit : OfxType::kDebit;
  if (transfer) {
    transaction.type = OfxType::kTransfer;
  } else if (hasVisibleText(row.checkNumber) && transaction.type == OfxType::kDebit) {
    transaction.type = OfxType::kCheck;
  }

  // The FITID: the record's unique ID. A damaged backup may list one ID
  // twice: each repeat, in stored order, gets its number of uses after it.
  // The IDs are 24 bits; a bit per ID tells a first use from a repeat, and
  // only repeats are counted.
  const uint32_t id = values.transactionId & 0xFFFFFFu;
  if (document.seenIds.empty())
    document.seenIds.resize((uint32_t{1} << 24) / 64);
  uint64_t& word = document.seenIds[id / 64];
  const uint64_t bit = uint64_t{1} << (id % 64);
  transaction.fitid = id;
  if ((word & bit) != 0) {
    transaction.repeat = ++document.repeatedIds[id] + 1;
  } else {
    word |= bit;
  }

  if (row.currency != row.accountCurrency) {
    transaction.foreignCurrency = values.currency;
    transaction.foreignRounded = values.roundedAmount;
    transaction.foreignAmount = values.amount;
    transaction.rate = values.exchangeRate;
  }
  transaction.isDebit = values.isDebit;
  document.transactions.push_back(transaction);
  return OfxEntryResult::kAdded;
}

namespace {

const char* const kTypeNames[] = {"CREDIT", "DEBIT", "CHECK", "XFER"};

// What the entries of a run share while they are written: the texts taken
// from each record and the memo being made, which keep their memory.
struct EntryScratch {
  TransactionRow row;
  std::string memo;
};

// Appends one <STMTTRN> block.
void appendEntry(std::string& out, const OfxTransaction& transaction, uint8_t decimals, bool utf8,
                 EntryScratch& scratch) {
  TransactionRow& row = scratch.row;
  renderRecordTexts(*transaction.record, utf8, row);
  // The short lines, put together before they are appended.
  ShortText head;
  head.put("<STMTTRN>\n<TRNTYPE>");
  head.put(kTypeNames[static_cast<size_t>(transaction.type)]);
  head.put("\n<DTPOSTED>");
  head.putNumber(transaction.date);
  head.put("\n<TRNAMT>");
  head.appendTo(out);
  ShortText amount;
  UnitsBuffer units;
  amount.put(unitsText(units, transaction.units, decimals));
  amount.put("\n<FITID>");
  amount.putNumber(transaction.fitid);
  if (transaction.repeat > 0) {
    amount.put('-');
    amount.putNumber(transaction.repeat);
  }
  amount.put('\n');
  amount.appendTo(out);
  if (hasVisibleText(row.checkNumber))
    appendElement(out, "<CHECKNUM>", row.checkNumber, kCheckNumberLimit, utf8);
  const bool payeeCut = cutLength(row.payee, kNameLimit, utf8) < row.payee.size();
  if (hasVisibleText(row.payee))
    appendElement(out, "<NAME>", row.payee, kNameLimit, utf8);

  // The memo: what the other fields could not carry, then the memo itself.
  std::string& memo = scratch.memo;
  memo.clear();
  if (transaction.foreignCurrency != nullptr)
    appendForeignAmount(memo, transaction, utf8);
  if (payeeCut)
    appendPart(memo, row.payee);
  if (cutLength(row.checkNumber, kCheckNumberLimit, utf8) < row.checkNumber.size())
    appendPart(memo, "No. " + row.checkNumber);
  appendPart(memo, row.memo);
  if (!memo.empty())
    appendElement(out, "<MEMO>", memo, kMemoLimit, utf8);
  out += "</STMTTRN>\n";
}

void appendStatementStart(std::string& out, const OfxStatement& statement, size_t number) {
  out += "<STMTTRNRS>\n<TRNUID>";
  appendDecimal(out, static_cast<uint32_t>(number));
  out += "\n<STATUS>\n<CODE>0\n<SEVERITY>INFO\n</STATUS>\n<STMTRS>\n<CURDEF>";
  out.append(statement.currency.data(), statement.currency.size());
  out += "\n<BANKACCTFROM>\n<BANKID>";
  out += kOfxBankId;
  out += "\n<ACCTID>";
  out += ofxAccountId(statement.accountId);
  out += "\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n<DTSTART>";
  appendDecimal(out, statement.firstDate);
  out += "\n<DTEND>";
  appendDecimal(out, statement.lastDate);
  out += '\n';
}

void appendStatementEnd(std::string& out, const OfxStatement& statement) {
  out += "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>";
  appendUnits(out, statement.balance, statement.decimals);
  out += "\n<DTASOF>";
  appendDecimal(out, statement.lastDate);
  out += "\n</LEDGERBAL>\n</STMTRS>\n</STMTTRNRS>\n";
}

// The records are read statement by statement, skipping those of other
// accounts, which the processor does not see coming: the texts of the
// record a few entries ahead are asked into the cache while this one is
// written.
constexpr size_t kLookAhead = 8;

void prefetchTexts(const TransactionRecord& record) {
  constexpr size_t kCacheLine = 64;
  const char* const first = record.payee.data();
  const char* const last = record.memo.data() + record.memo.size();
  for (const char* at = first; at < last; at += kCacheLine)
    __builtin_prefetch(at);
}

}  // namespace

void writeOfxDocument(std::ostream& stream, const OfxDocument& document) {
  PieceWriter pieces(stream);
  std::string& out = pieces.text;
  out += "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\n";
  out += document.utf8 ? "ENCODING:UTF-8\nCHARSET:NONE\n" : "ENCODING:USASCII\nCHARSET:1252\n";
  out += "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";
  // The server's time: the last day of the export, so that one backup
  // exported twice gives the same bytes.
  uint32_t lastDate = 19040101;
  for (const OfxStatement& statement : document.statements)
    lastDate = std::max(lastDate, statement.lastDate);
  out += "<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n<STATUS>\n<CODE>0\n<SEVERITY>INFO\n</STATUS>\n";
  out += "<DTSERVER>";
  appendDecimal(out, lastDate);
  out += "\n<LANGUAGE>ENG\n";
  if (document.qfx) {
    out += "<FI>\n<ORG>";
    out += kQfxOrganisation;
    out += "\n<FID>";
    out += kQfxInstitutionId;
    out += "\n</FI>\n<INTU.BID>";
    out += kQfxInstitutionId;
    out += '\n';
  }
  out += "</SONRS>\n</SIGNONMSGSRSV1>\n<BANKMSGSRSV1>\n";

  // The transactions statement by statement, in stored order within each:
  // where each statement's run starts, then each transaction's position.
  const std::vector<OfxStatement>& statements = document.statements;
  const std::vector<OfxTransaction>& transactions = document.transactions;
  std::vector<uint32_t> next(statements.size());
  uint32_t start = 0;
  for (size_t i = 0; i < statements.size(); ++i) {
    next[i] = start;
    start += statements[i].transactions;
  }
  std::vector<uint32_t> order(transactions.size());
  for (size_t i = 0; i < transactions.size(); ++i)
    order[next[transactions[i].statement]++] = static_cast<uint32_t>(i);

  EntryScratch scratch;
  size_t at = 0;
  for (size_t number = 0; number < statements.size(); ++number) {
    const OfxStatement& statement = statements[number];
    appendStatementStart(out, statement, number + 1);
    for (uint32_t count = 0; count < statement.transactions; ++count) {
      if (at + kLookAhead < order.size())
        prefetchTexts(*transactions[order[at + kLookAhead]].record);
      appendEntry(out, transactions[order[at++]], statement.decimals, document.utf8, scratch);
      pieces.handOver();
    }
    appendStatementEnd(out, statement);
  }
  out += "</BANKMSGSRSV1>\n</OFX>\n";
  pieces.flush();
}
