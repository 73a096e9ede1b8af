// Reads back a workbook file that libxlsxwriter put together, before it may
// replace anything: libxlsxwriter does not check its writes to its own
// working files, so a folder that runs short while it works leaves a file
// that is cut somewhere inside and still looks like a workbook. The zip
// container is read whole: its directory, every entry inflated and checked
// against its size and checksum, every XML part complete up to the end of
// its root element, and the sheet holding every row written.
#ifndef QMX_EXPORT_WORKBOOK_CHECK_H_
#define QMX_EXPORT_WORKBOOK_CHECK_H_

#include <cstdint>
#include <string>

// True when the workbook at `path` is whole and its sheet holds `rows` rows
// (the header row included); otherwise false, with what is wrong in
// `fault`.
bool workbookIsWhole(const std::string& path, uint32_t rows, std::string* fault);

#endif  // QMX_EXPORT_WORKBOOK_CHECK_H_
