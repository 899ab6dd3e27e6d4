#pragma once

#include <cstdint>

namespace tabulift {

// The numbers Error::Number() carries for the failures Tabulift raises itself,
// one name per kind. The user sees these numbers, so they never change.
// Failures passed on from elsewhere keep their own numbers: the operating
// system's errno (2 no such file, 13 permission denied, ...) and the MySQL
// server's native numbers (1045, 1062, ...).
namespace error_kind {
// The MySQL client failed without saying why.
constexpr long ClientFailed = -1;
// Tabulift's general failure: what a source hands over does not fit (a row
// wider than its table, tables that differ between two readings), or the
// standard output refused the text.
constexpr long InvalidArgument = 5;
// A number outside what it may be (the port).
constexpr long Overflow = 6;
constexpr long OutOfMemory = 7;
// A table that is not there, or has no columns.
constexpr long OutOfRange = 9;
// A server run without a connection.
constexpr long NotConnected = 10;
constexpr long ServerNotFound = 11;
constexpr long AccessDenied = 12;
// A value of a type the dump cannot write.
constexpr long TypeMismatch = 13;
// The connection could not be encrypted as its TLS mode asks: the server's
// certificate is not trusted or not for that host, or it offers no TLS.
constexpr long TlsRefused = 14;
// The target table lacks a column for a source field.
constexpr long ItemNotFound = 3265;
// E_FAIL, 0x80004005 as a signed 32-bit number (-2147467259): a workbook that
// cannot be read, or a file another program holds.
constexpr long Fail = static_cast<int32_t>(0x80004005u);
}  // namespace error_kind

// The CSV reader's own findings, clear of the errno range.
namespace csv_error {
// This number alone selects the short "File already in use!" message.
constexpr long FileInUse = error_kind::Fail;
constexpr long NotText = 1001;          // NUL bytes: a binary file
constexpr long UnclosedQuote = 1002;    // a quoted field runs to the end of the file
constexpr long BadSeparator = 1003;     // not exactly one usable character
constexpr long TooManyColumns = 1004;   // more fields than a MySQL table can hold
constexpr long FileChanged = 1005;      // the file no longer matches its first reading
constexpr long NoData = 1006;           // empty, or only blank lines
constexpr long NotUtf8 = 1007;          // internal: the first reading tries UTF-8 before it looks closer
constexpr long NotRegularFile = 1008;   // a pipe or device: it cannot be read twice
constexpr long RecordTooLong = 1009;    // one record beyond what is held in memory
constexpr long BadEncoding = 1010;      // bytes that are not text in the encoding read
constexpr long UnknownEncoding = 1011;  // an encoding name iconv does not know
constexpr long WorkbookFile = 1012;     // a workbook's name on a file not read as text
constexpr long AmbiguousDates = 1013;   // day/month dates that read both ways, the order left to the data
constexpr long BadArchive = 1014;       // compressed data or an archive that is damaged or cut short
}  // namespace csv_error

}  // namespace tabulift
