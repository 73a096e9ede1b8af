// One transaction as one CSV line: the 17 fields of the row, each in double
// quotes (a quote inside a field doubled), joined by commas, then flushed.
#ifndef QMX_EXPORT_CSV_WRITER_H_
#define QMX_EXPORT_CSV_WRITER_H_

#include <cstddef>
#include <ostream>
#include <string>

#include "render/row.h"

void writeCsvLine(std::ostream& stream, const TransactionRow& row);

// The same line appended to `line`, for a caller that writes and flushes
// it itself.
void appendCsvLine(std::string& line, const TransactionRow& row);

// The same line at the start of `buffer`, which only ever grows (its bytes
// past the line are left as they are); returns the line's length. For a
// caller that puts one line after another into the same buffer.
size_t putCsvLine(std::string& buffer, const TransactionRow& row);

// The line of the 17 column names (-header), quoted like the rows, then
// flushed: "Date","Time","Account",...,"Memo".
void writeCsvHeader(std::ostream& stream);

#endif  // QMX_EXPORT_CSV_WRITER_H_
