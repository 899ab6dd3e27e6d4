#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/ColumnEvidence.h"
#include "sources/ReadingOptions.h"
#include "sources/csv/ByteSource.h"
#include "sources/csv/CsvColumnTypes.h"
#include "sources/csv/CsvTokenizer.h"
#include "sources/csv/TextEncoding.h"

namespace tabulift {

// How to read a delimited text file.
struct CsvOptions {
  std::string separator = ",";  // one character, UTF-8
  bool header = false;          // the first record names the columns
  std::string encoding;         // a name iconv knows, or empty or "auto" to choose from the bytes
  ReadingOptions reading;
  size_t bufferSize = CsvTokenizer::kDefaultBufferSize;
  size_t decodeChunkSize = 64 * 1024;
  bool readAhead = true;  // read the rows on a second thread, ahead of their use
  // From this size on, the first reading reads the file's two halves at once
  // (0: never).
  uint64_t splitSize = 8 << 20;
};

// What one full pass over a file finds: how its bytes are encoded, its
// columns with their names and types, and how many rows it has.
struct CsvProfile {
  TextFormat format;
  std::vector<std::string> names;
  std::vector<CsvType> types;
  std::vector<int> adoTypes;
  std::vector<uint64_t> longestBytes;  // per column, of its values in UTF-8
  // Per column, the order its day/month dates are read in (the options' own,
  // or for Auto the one its values allow).
  std::vector<DateOrder> dateOrders;
  std::vector<ColumnEvidence> evidence;  // per column
  int64_t rowCount = 0;
};

// The separator's bytes for a user's choice: exactly one character, not a
// quote or a line break; an empty choice means a comma. Throws tabulift::Error
// csv_error::BadSeparator.
std::string CsvSeparatorBytes(std::string_view delimiter);

// Reads the input once, streaming, and profiles it: every row votes on the
// column types, none is kept. A large file is read as two halves at once.
// Left to choose the encoding, it reads a file with a byte order mark or
// UTF-16 text by that, and any other as UTF-8; one that is not valid UTF-8
// is looked at as a whole and read again in the encoding chosen then
// (ChooseNonUtf8Format). Throws tabulift::Error: the input's own errors, a
// binary file, bytes that are not text in the encoding, an unknown encoding,
// an unclosed quote, too many columns, csv_error::NoData when the input
// holds no record at all, or csv_error::AmbiguousDates for a column whose
// day/month dates read both ways when the options leave the order to the data.
CsvProfile ProfileCsv(ByteSource& raw, const CsvOptions& options);

}  // namespace tabulift
