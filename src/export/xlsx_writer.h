// The export as an Excel workbook (.xlsx): one sheet, "Transactions", with
// the 17 columns of the CSV under a bold, frozen header row with an
// autofilter. Each cell takes the type a spreadsheet user expects, decided
// from the row's values: dates and times as date and time cells shown in the
// run's notation, amounts and exchange rates as numbers, everything else as
// text (never a formula; control characters but the tab as blanks). Written
// with libxlsxwriter in its constant-memory mode, one row at a time.
#ifndef QMX_EXPORT_XLSX_WRITER_H_
#define QMX_EXPORT_XLSX_WRITER_H_

#include <cstdint>
#include <string>

#include "render/amounts.h"
#include "render/row.h"
#include "render/run_options.h"

// The cell values of a row's values. Each is false when the value is none
// that a spreadsheet holds as it is; the cell then takes the row's text.
//
// A calendar date that a spreadsheet can hold (1900 to 9999, the Gregorian
// calendar: no 30 February, no 29 February 2100), as the spreadsheet's
// serial day number (days since 30 December 1899).
bool sheetDate(int32_t year, int month, int day, double* serial);
// A time of day from 00:00 to 23:59, as the fraction of a day.
bool sheetTime(int hour, int minute, double* fraction);
// An amount as its text shows it, when a spreadsheet holds it exactly: at
// most 15 significant digits, as many as a spreadsheet's number keeps.
bool sheetAmount(const RoundedAmount& amount, double* value);
// A finite exchange rate as its text shows it (six significant digits).
bool sheetRate(double rate, double* value);

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// One workbook being written. Freed unwritten unless closeWorkbook wrote it.
struct Workbook {
  Workbook() = default;
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* header = nullptr;
  lxw_format* date = nullptr;
  lxw_format* time = nullptr;
  lxw_format* wholeAmount = nullptr;  // no decimals
  lxw_format* centAmount = nullptr;   // two decimals
  uint32_t nextRow = 1;
  int error = 0;     // the first failed call's libxlsxwriter error
  std::string text;  // a cell's text, kept from cell to cell
};

// Starts a workbook that closeWorkbook writes to `path`; libxlsxwriter keeps
// its working files in `workingFolder` (or the system's temporary folder)
// until then. False when it cannot start. The display formats follow the
// run's options: the date notation (-d, -s, -y, -d iso), the time
// separator (-h).
bool beginWorkbook(Workbook& workbook, const std::string& path, const std::string& workingFolder,
                   const RunOptions& options);

// Appends one transaction: the cells of its values, and the row's texts
// (in UTF-8 when `rowIsUtf8`, else in Windows-1252) for every other cell
// and for a date, time, amount or rate that a spreadsheet cannot hold as a
// value.
void appendWorkbookRow(Workbook& workbook, const TransactionValues& values,
                       const TransactionRow& row, bool rowIsUtf8);

// How many bytes of rows libxlsxwriter has written to its working file so
// far, kept or not: the most that file, and the sheet put together from it,
// needed.
uint64_t workbookRowBytes(const Workbook& workbook);

// Writes the whole file. False, with the reason, when it could not be
// written; the file may then be there in part. True does not say that it
// is whole: libxlsxwriter does not check its writes to its working files
// (see workbook_check.h).
bool closeWorkbook(Workbook& workbook, std::string* failure);

#endif  // QMX_EXPORT_XLSX_WRITER_H_
