// Reads back a workbook the program wrote, for the tests: the entries of its
// zip container (inflated with zlib) and the cells of its one sheet as the
// sheet's XML states them.
#ifndef QMX_TESTS_WORKBOOK_READER_H_
#define QMX_TESTS_WORKBOOK_READER_H_

#include <map>
#include <string>

// The bytes of the entry `name` of the zip archive `archive`; false when
// there is no such entry or it cannot be inflated.
bool zipEntry(const std::string& archive, const std::string& name, std::string* content);

// One cell of a sheet: its type attribute ("" for a number, "inlineStr" for
// a text), its style index and its value (the number's text, or the text
// with the XML escapes undone; _xHHHH_ runs are left as they are).
struct SheetCell {
  std::string type;
  std::string style;
  std::string value;
};

// The cells of xl/worksheets/sheet1.xml by reference ("A1", "Q30"); false
// when the workbook has no such sheet or a cell in it is cut short.
bool sheetCells(const std::string& workbookBytes, std::map<std::string, SheetCell>* cells);

#endif  // QMX_TESTS_WORKBOOK_READER_H_
