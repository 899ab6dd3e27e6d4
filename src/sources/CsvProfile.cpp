/*
 * Profiles a delimited text file in one full pass before it is read as a record set. The separator
 * is checked, the encoding is detected from the first bytes, and every record is tokenized: this
 * counts the data rows, widens each column's type from its non-null values and notes columns whose
 * text is too long for a varchar. A header record, when asked for, supplies the names; otherwise
 * they are generated. Detected UTF-8 that proves invalid is profiled again as Windows-1252.
 */
#include "sources/CsvProfile.h"

#include <algorithm>

#include "common/Error.h"
#include "sources/ColumnNames.h"
#include "sources/CsvErrors.h"
#include "sources/TextDecoder.h"
#include "sources/Utf8Validator.h"

namespace tabulift {

namespace {

CsvProfile Scan(ByteSource& raw, TextFormat format, const std::string& separator, const CsvOptions& options) {
  TextDecoder text(raw, format, options.decodeChunkSize);
  CsvTokenizer tokenizer(text, separator, kMaxCsvColumns, options.bufferSize);

  CsvProfile profile;
  profile.format = format;
  std::vector<std::string> header;
  bool headerPending = options.header;
  std::vector<CsvType>& types = profile.types;
  std::vector<char> longText;

  while (tokenizer.Next()) {
    std::span<const CsvField> fields = tokenizer.Fields();
    if (headerPending) {
      headerPending = false;
      for (const CsvField& f : fields) header.emplace_back(f.text);
      continue;
    }
    // Rows may differ in width. Columns first seen in a later row start as Null, so earlier rows
    // count as nulls there.
    if (fields.size() > types.size()) {
      types.resize(fields.size(), CsvType::Null);
      longText.resize(fields.size(), 0);
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      const CsvField& f = fields[i];
      if (f.text.empty() && !f.quoted) continue;  // null: no vote
      // A Text column stays Text, so its values are not classified again.
      if (types[i] != CsvType::Text) types[i] = WidenCsvType(types[i], ClassifyCsvValue(f.text).type);
      if (!longText[i] && LongerThanVarchar(f.text)) longText[i] = 1;
    }
    ++profile.rowCount;
  }

  // A header wider than every row still makes columns, left Null typed. With neither a header nor
  // a row there is nothing to load.
  size_t width = std::max(header.size(), types.size());
  if (width == 0)
    throw Error(csv_error::NoData, "CSV", "The file holds no data: it is empty or has only blank lines.");
  types.resize(width, CsvType::Null);
  longText.resize(width, 0);
  for (size_t i = 0; i < width; ++i) profile.adoTypes.push_back(AdoTypeOf(types[i], longText[i] != 0));
  if (options.header) {
    header.resize(width);  // columns beyond the header get generated names
    profile.names = MakeUniqueColumnNames(header);
  } else {
    profile.names = GeneratedColumnNames(width);
  }
  return profile;
}

}  // namespace

std::string CsvSeparatorBytes(std::string_view delimiter) {
  if (delimiter.empty()) return ",";
  Utf8Validator utf8;
  auto lead = static_cast<unsigned char>(delimiter[0]);
  // The expected byte length of the first UTF-8 sequence, from its lead byte: ";" gives 1 and "é"
  // gives 2. ",;" has two bytes but its lead wants 1, so it is refused.
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  bool one = delimiter.size() == length && utf8.Feed(delimiter.data(), delimiter.size()) && utf8.Complete();
  if (!one || delimiter == "\"" || delimiter == "\r" || delimiter == "\n" || delimiter == std::string_view("\0", 1))
    throw Error(csv_error::BadSeparator, "CSV",
                "The separator must be one character other than a double quote or a line break.");
  return std::string(delimiter);
}

CsvProfile ProfileCsv(ByteSource& raw, const CsvOptions& options) {
  const std::string separator = CsvSeparatorBytes(options.separator);
  std::string head(512, '\0');
  // Rewinding before and after the 512-byte peek lets both detection and the scan start at the
  // first byte.
  raw.Rewind();
  head.resize(raw.Read(head.data(), head.size()));
  raw.Rewind();
  TextFormat format = DetectTextFormat(head);
  if (format.encoding == TextEncoding::Utf8) {
    try {
      return Scan(raw, format, separator, options);
    } catch (const Error& e) {
      // Only invalid UTF-8 triggers the Windows-1252 retry; any other failure stands.
      if (e.Number() != csv_error::NotUtf8) throw;
    }
    format.encoding = TextEncoding::Windows1252;
    raw.Rewind();
  }
  return Scan(raw, format, separator, options);
}

}  // namespace tabulift
