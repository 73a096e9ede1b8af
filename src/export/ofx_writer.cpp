#include "export/ofx_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "export/qif_writer.h"
#include "render/amounts.h"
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

// Appends a text as an element's value: control characters as blanks (a
// line break would end the value), SGML's own characters as entities.
void appendEscaped(std::string& out, std::string_view text) {
  // Runs of ordinary bytes are appended at once.
  size_t runStart = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    if (!control && c != '&' && c != '<' && c != '>')
      continue;
    out.append(text.data() + runStart, at - runStart);
    runStart = at + 1;
    out += control ? " " : c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
  }
  out.append(text.data() + runStart, text.size() - runStart);
}

// True when the text holds something besides blanks and control characters,
// which an importer would read as an empty value.
bool hasVisibleText(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; });
}

// <TAG>value, escaped and cut to `limit` characters, and the line's end.
void appendElement(std::string& out, const char* tag, std::string_view value, size_t limit,
                   bool utf8) {
  out += '<';
  out += tag;
  out += '>';
  appendEscaped(out, value.substr(0, cutLength(value, limit, utf8)));
  out += '\n';
}

// A signed count of the smallest unit as a decimal amount: "-12.50", "1500".
void appendUnits(std::string& out, OfxBalance units, uint8_t decimals) {
  const bool negative = units < 0;
  std::array<char, 48> digits{};
  size_t count = 0;
  OfxBalance rest = negative ? -units : units;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(rest % 10));
    rest /= 10;
  } while (rest != 0 || count <= decimals);
  if (negative)
    out += '-';
  for (size_t i = count; i-- > 0;) {
    out += digits[i];
    if (i == decimals && decimals != 0)
      out += '.';
  }
}

void appendDecimal(std::string& out, uint32_t value) {
  std::array<char, 10> digits{};
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    out += digits[--count];
}

void appendDate(std::string& out, uint32_t date) {
  std::array<char, 8> digits{};
  for (size_t i = digits.size(); i-- > 0; date /= 10)
    digits[i] = static_cast<char>('0' + date % 10);
  out.append(digits.data(), digits.size());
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

// The transaction's own amount, currency and rate, for the memo of a
// transaction made in another currency than its account's: "-1500 JPY at
// 0.0091" (signed like the booked amount).
std::string foreignAmountText(const TransactionValues& values, const std::string& code) {
  std::string text;
  const RoundedAmount& own = values.roundedAmount;
  if (own.isNumber) {
    appendUnits(text, values.isDebit ? -OfxBalance{own.minorUnits} : own.minorUnits, own.decimals);
  } else {
    appendAmount(text, values.isDebit ? -values.amount : values.amount, *values.currency, ".");
  }
  text += ' ';
  text += code;
  text += " at ";
  appendRate(text, values.exchangeRate, ".");
  return text;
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

OfxEntryResult addOfxEntry(OfxDocument& document, const TransactionValues& values,
                           const TransactionRow& row, bool transfer) {
  // An amount an importer cannot book would make it reject the whole file.
  if (!isBookableAmount(values.roundedAccountAmount))
    return OfxEntryResult::kUnbookable;
  const uint32_t date = calendarDate(values.year, values.month, values.day);
  if (date == 0)
    return OfxEntryResult::kUndatable;

  const auto found = document.statementOf.find(values.accountId);
  size_t index = 0;
  if (found == document.statementOf.end()) {
    index = document.statements.size();
    document.statementOf.emplace(values.accountId, index);
    OfxStatement statement;
    statement.accountId = values.accountId;
    statement.accountName = row.account;
    statement.storedCurrencyCode = row.accountCurrency;
    statement.currency = ofxCurrencyCode(*values.accountCurrency);
    statement.decimals = values.roundedAccountAmount.decimals;
    statement.firstDate = date;
    statement.lastDate = date;
    document.statements.push_back(std::move(statement));
  } else {
    index = found->second;
  }
  OfxStatement& statement = document.statements[index];
  statement.firstDate = std::min(statement.firstDate, date);
  statement.lastDate = std::max(statement.lastDate, date);

  // The amount as an importer books it: negated for a debit (a debit of
  // -5.00 is money coming in), as the QIF's T line.
  const int64_t units = values.isDebit ? -values.roundedAccountAmount.minorUnits
                                       : values.roundedAccountAmount.minorUnits;
  statement.balance += units;

  const bool hasCheckNumber = hasVisibleText(row.checkNumber);
  const char* type = units > 0 || (units == 0 && !values.isDebit) ? "CREDIT" : "DEBIT";
  if (transfer) {
    type = "XFER";
  } else if (hasCheckNumber && type[0] == 'D') {
    type = "CHECK";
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
  uint32_t uses = 0;
  if ((word & bit) != 0) {
    uses = ++document.repeatedIds[id];
  } else {
    word |= bit;
  }

  std::string& out = statement.entries;
  out += "<STMTTRN>\n<TRNTYPE>";
  out += type;
  out += "\n<DTPOSTED>";
  appendDate(out, date);
  out += "\n<TRNAMT>";
  appendUnits(out, units, values.roundedAccountAmount.decimals);
  out += "\n<FITID>";
  appendDecimal(out, id);
  if (uses > 0) {
    out += '-';
    appendDecimal(out, uses + 1);
  }
  out += '\n';
  if (hasCheckNumber)
    appendElement(out, "CHECKNUM", row.checkNumber, kCheckNumberLimit, document.utf8);
  const bool payeeCut = cutLength(row.payee, kNameLimit, document.utf8) < row.payee.size();
  if (hasVisibleText(row.payee))
    appendElement(out, "NAME", row.payee, kNameLimit, document.utf8);

  // The memo: what the other fields could not carry, then the memo itself.
  std::string& memo = document.text;
  memo.clear();
  if (row.currency != row.accountCurrency)
    appendPart(memo, foreignAmountText(values, row.currency));
  if (payeeCut)
    appendPart(memo, row.payee);
  if (cutLength(row.checkNumber, kCheckNumberLimit, document.utf8) < row.checkNumber.size())
    appendPart(memo, "No. " + row.checkNumber);
  appendPart(memo, row.memo);
  if (!memo.empty())
    appendElement(out, "MEMO", memo, kMemoLimit, document.utf8);
  out += "</STMTTRN>\n";
  return OfxEntryResult::kAdded;
}

void writeOfxDocument(std::ostream& stream, const OfxDocument& document) {
  std::string out;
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
  appendDate(out, lastDate);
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
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
  size_t number = 0;
  for (const OfxStatement& statement : document.statements) {
    out.clear();
    out += "<STMTTRNRS>\n<TRNUID>";
    out += std::to_string(++number);
    out += "\n<STATUS>\n<CODE>0\n<SEVERITY>INFO\n</STATUS>\n<STMTRS>\n<CURDEF>";
    out += statement.currency;
    out += "\n<BANKACCTFROM>\n<BANKID>";
    out += kOfxBankId;
    out += "\n<ACCTID>";
    out += ofxAccountId(statement.accountId);
    out += "\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n<DTSTART>";
    appendDate(out, statement.firstDate);
    out += "\n<DTEND>";
    appendDate(out, statement.lastDate);
    out += '\n';
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    stream.write(statement.entries.data(), static_cast<std::streamsize>(statement.entries.size()));
    out.clear();
    out += "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>";
    appendUnits(out, statement.balance, statement.decimals);
    out += "\n<DTASOF>";
    appendDate(out, statement.lastDate);
    out += "\n</LEDGERBAL>\n</STMTRS>\n</STMTTRNRS>\n";
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
  }
  out = "</BANKMSGSRSV1>\n</OFX>\n";
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}
