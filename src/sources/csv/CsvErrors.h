#pragma once

namespace tabulift {

// Error numbers of the CSV reader. Failures of the operating system carry its
// errno value (2 no such file, 13 permission denied, 21 a folder, ...); the
// reader's own findings use the numbers below, clear of the errno range.
namespace csv_error {
// E_FAIL: another program holds the file. This number alone selects the short
// "File already in use!" message.
constexpr long FileInUse = -2147467259;  // 0x80004005
constexpr long NotText = 1001;           // NUL bytes: a binary file
constexpr long UnclosedQuote = 1002;     // a quoted field runs to the end of the file
constexpr long BadSeparator = 1003;      // not exactly one usable character
constexpr long TooManyColumns = 1004;    // more fields than a MySQL table can hold
constexpr long FileChanged = 1005;       // the file no longer matches its first reading
constexpr long NoData = 1006;            // empty, or only blank lines
constexpr long NotUtf8 = 1007;           // internal: the first reading tries UTF-8 before it looks closer
constexpr long NotRegularFile = 1008;    // a pipe or device: it cannot be read twice
constexpr long RecordTooLong = 1009;     // one record beyond what is held in memory
constexpr long BadEncoding = 1010;       // bytes that are not text in the encoding read
constexpr long UnknownEncoding = 1011;   // an encoding name iconv does not know
constexpr long WorkbookFile = 1012;      // a workbook's name on a file not read as text
}  // namespace csv_error

// The most columns a MySQL table can have; a wider file cannot be converted.
constexpr int kMaxCsvColumns = 4096;

}  // namespace tabulift
