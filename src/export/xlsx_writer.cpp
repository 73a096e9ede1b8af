#include "export/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "render/text_encoding.h"

namespace {

constexpr int kColumns = 17;

// The header row: the CSV's column names (-header), with each column's
// width in characters, room for the name and the autofilter's button.
struct Column {
  const char* name;
  double width;
};
constexpr std::array<Column, kColumns> kSheetColumns = {{
    {"Date", 12},
    {"Time", 8},
    {"Account", 18},
    {"Payee", 24},
    {"Debit/Credit", 15},
    {"Amount", 13},
    {"Currency", 11},
    {"Exchange rate", 16},
    {"Account amount", 17},
    {"Account currency", 19},
    {"Check number", 15},
    {"Category", 18},
    {"Transfer account", 19},
    {"Tax", 7},
    {"Cleared", 10},
    {"Reconciled", 13},
    {"Memo", 32},
}};

// The document's creation time is fixed, so that one backup exported twice
// gives the same bytes, as the CSV and QIF do: 1 January 2000, 00:00 UTC.
constexpr time_t kCreationTime = 946684800;

// Days from 1 March of year 0 of the Gregorian calendar, for any date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra;
}

bool isLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A display format's literal character: escaped, or in quotes when it is
// not a single ASCII character, so that no spreadsheet takes it for a code
// of its own or for its locale's separator.
std::string literal(const std::string& character) {
  if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80)
    return "\\" + character;
  return "\"" + character + "\"";
}

std::string dateFormat(const RunOptions& options) {
  if (options.isoDates)
    return "yyyy\\-mm\\-dd";
  const std::string separator = literal(outputText(options.dateSeparator, !options.utf8Output));
  const std::string year = options.twoDigitYear ? "yy" : "yyyy";
  return options.monthFirst ? "mm" + separator + "dd" + separator + year
                            : "dd" + separator + "mm" + separator + year;
}

std::string timeFormat(const RunOptions& options) {
  return "hh" + literal(outputText(options.timeSeparator, !options.utf8Output)) + "mm";
}

// A text as a cell holds it. A control character (but the tab) would be
// written as _xHHHH_, which some spreadsheets show as those seven
// characters: it becomes a blank, as a line break does in a QIF line. A
// reader turns _xHHHH_ into the character HHHH, so a text that holds such a
// run keeps it by writing its underscore as _x005F_.
bool isControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 && c != '\t';
}

bool isEscapeRun(const std::string& text, size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
    return false;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

}  // namespace

bool sheetDate(int32_t year, int month, int day, double* serial) {
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1)
    return false;
  const int monthDays = kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  if (day > monthDays)
    return false;
  // Serial numbers count from 30 December 1899 (for every date from
  // 1 March 1900 on; the handheld's dates begin in 1904).
  *serial = static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30));
  return year > 1900 || month > 2;
}

bool sheetTime(int hour, int minute, double* fraction) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
    return false;
  *fraction = static_cast<double>(hour * 60 + minute) / 1440.0;
  return true;
}

bool sheetAmount(const RoundedAmount& amount, double* value) {
  // Its significant digits are those of the count of its smallest unit.
  constexpr int64_t kFifteenDigits = 1000000000000000;
  if (!amount.isNumber || amount.minorUnits <= -kFifteenDigits ||
      amount.minorUnits >= kFifteenDigits) {
    return false;
  }
  // Both numbers are exact doubles, so the quotient is the double nearest
  // to the amount's decimal text.
  *value = static_cast<double>(amount.minorUnits) / (amount.decimals == 2 ? 100.0 : 1.0);
  return true;
}

bool sheetRate(double rate, double* value) {
  const double shown = shownRate(rate);
  if (!std::isfinite(shown))
    return false;
  *value = shown;
  return true;
}

Workbook::~Workbook() {
  if (book != nullptr)
    lxw_workbook_free(book);
}

namespace {

void note(Workbook& workbook, lxw_error error) {
  if (workbook.error == LXW_NO_ERROR && error != LXW_NO_ERROR)
    workbook.error = error;
}

void writeText(Workbook& workbook, lxw_col_t column, const std::string& value,
               lxw_format* format = nullptr) {
  if (value.empty())
    return;  // an empty cell
  const std::string* text = &value;
  if (value.find("_x") != std::string::npos ||
      std::find_if(value.begin(), value.end(), isControl) != value.end()) {
    workbook.text.clear();
    for (size_t at = 0; at < value.size(); ++at) {
      if (isEscapeRun(value, at))
        workbook.text += "_x005F";
      workbook.text += isControl(value[at]) ? ' ' : value[at];
    }
    text = &workbook.text;
  }
  // A C string ends at its first NUL; the row's texts hold none.
  note(workbook,
       worksheet_write_string(workbook.sheet, workbook.nextRow, column, text->c_str(), format));
}

void writeNumber(Workbook& workbook, lxw_col_t column, double value, lxw_format* format) {
  note(workbook, worksheet_write_number(workbook.sheet, workbook.nextRow, column, value, format));
}

}  // namespace

bool beginWorkbook(Workbook& w, const std::string& path, const std::string& workingFolder,
                   const RunOptions& options) {
  lxw_workbook_options settings{};
  settings.constant_memory = LXW_TRUE;
  // libxlsxwriter keeps the pointer; the caller's string outlives the
  // workbook.
  settings.tmpdir = workingFolder.empty() ? nullptr : const_cast<char*>(workingFolder.c_str());
  w.book = workbook_new_opt(path.c_str(), &settings);
  if (w.book == nullptr)
    return false;
  lxw_doc_properties properties{};
  properties.created = kCreationTime;
  workbook_set_properties(w.book, &properties);
  w.sheet = workbook_add_worksheet(w.book, "Transactions");
  if (w.sheet == nullptr)
    return false;

  w.header = workbook_add_format(w.book);
  format_set_bold(w.header);
  w.date = workbook_add_format(w.book);
  format_set_num_format(w.date, dateFormat(options).c_str());
  w.time = workbook_add_format(w.book);
  format_set_num_format(w.time, timeFormat(options).c_str());
  w.wholeAmount = workbook_add_format(w.book);
  format_set_num_format(w.wholeAmount, "0;\\-0");
  w.centAmount = workbook_add_format(w.book);
  format_set_num_format(w.centAmount, "0.00;\\-0.00");

  for (lxw_col_t column = 0; column < kColumns; ++column)
    note(w, worksheet_set_column(w.sheet, column, column, kSheetColumns[column].width, nullptr));
  worksheet_freeze_panes(w.sheet, 1, 0);
  for (lxw_col_t column = 0; column < kColumns; ++column) {
    note(w, worksheet_write_string(w.sheet, 0, column, kSheetColumns[column].name, w.header));
  }
  return true;
}

void appendWorkbookRow(Workbook& workbook, const TransactionValues& values,
                       const TransactionRow& row, bool rowIsUtf8) {
  if (workbook.nextRow >= LXW_ROW_MAX) {
    note(workbook, LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    return;
  }
  const auto fields = fieldsInOrder(row);
  double value = 0.0;
  for (lxw_col_t column = 0; column < kColumns; ++column) {
    const std::string* field = fields[column];
    bool isValue = false;
    lxw_format* format = nullptr;
    if (field == &row.date) {
      isValue = sheetDate(values.year, values.month, values.day, &value);
      format = workbook.date;
    } else if (field == &row.time) {
      isValue = sheetTime(values.hour, values.minute, &value);
      format = workbook.time;
    } else if (field == &row.amount || field == &row.accountAmount) {
      const RoundedAmount& amount =
          field == &row.amount ? values.roundedAmount : values.roundedAccountAmount;
      isValue = sheetAmount(amount, &value);
      format = amount.decimals == 0 ? workbook.wholeAmount : workbook.centAmount;
    } else if (field == &row.exchangeRate) {
      isValue = sheetRate(values.exchangeRate, &value);
    }
    if (isValue) {
      writeNumber(workbook, column, value, format);
    } else {
      // A workbook holds Unicode: the texts in UTF-8.
      writeText(workbook, column, rowIsUtf8 ? *field : windows1252ToUtf8(*field));
    }
  }
  ++workbook.nextRow;
}

uint64_t workbookRowBytes(const Workbook& w) {
  if (w.sheet == nullptr || w.sheet->optimize_tmpfile == nullptr)
    return 0;
    // The position counts every byte handed to the stream, also those it
    // could not write.
#ifdef _WIN32
  const int64_t position = _ftelli64(w.sheet->optimize_tmpfile);
#else
  const int64_t position = ftello(w.sheet->optimize_tmpfile);
#endif
  return position > 0 ? static_cast<uint64_t>(position) : 0;
}

bool closeWorkbook(Workbook& w, std::string* failure) {
  // The autofilter covers the header and every row written.
  note(w, worksheet_autofilter(w.sheet, 0, 0, w.nextRow - 1, kColumns - 1));
  const lxw_error written = workbook_close(w.book);
  w.book = nullptr;  // closed and freed, whatever the result
  note(w, written);
  if (w.error == LXW_NO_ERROR)
    return true;
  *failure = lxw_strerror(static_cast<lxw_error>(w.error));
  return false;
}
