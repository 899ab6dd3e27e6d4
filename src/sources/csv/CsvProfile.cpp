#include "sources/csv/CsvProfile.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/ColumnNames.h"
#include "sources/TextEncodingNames.h"
#include "sources/Unicode.h"
#include "sources/ValueText.h"
#include "sources/csv/CsvFieldRules.h"
#include "sources/csv/EncodingDetection.h"
#include "sources/csv/LineSkipper.h"
#include "sources/csv/TextDecoder.h"
#include "sources/csv/Utf8Validator.h"

namespace tabulift {

namespace {

// A point where a column's type, read in order, widened: the data row (from
// 1 within the part read), the type it became and the value that did it.
struct TypeStep {
  int64_t row;
  CsvType type;
  std::string value;
};

// What a part of a file has shown of one column beyond its type: the steps
// its type took, and which exact narrower types its values still allow.
struct ColumnTally {
  std::vector<TypeStep> steps;
  bool whole = false;
  int64_t least = 0, greatest = 0;
  bool decimal = true, truth = true, dateOnly = true, timeOnly = true;
  uint16_t intDigits = 0, fracDigits = 0;
  // Some value still has to be classified: the type is not text yet, or a
  // narrower type than text is still possible.
  bool Open(CsvType type) const { return type != CsvType::Text || decimal || truth || timeOnly; }

  void Add(const CsvCell& cell, std::string_view text) {
    switch (cell.type) {
      case CsvType::Integer:
      case CsvType::BigInt:
      case CsvType::WideBigInt:
        if (!whole) {
          whole = true;
          least = greatest = cell.integer;
        } else {
          least = std::min(least, cell.integer);
          greatest = std::max(greatest, cell.integer);
        }
        break;
      case CsvType::DateTime:
        if (text.size() > 10) dateOnly = false;
        break;
      default:
        break;
    }
    decimal = decimal && cell.plain;
    intDigits = std::max(intDigits, cell.intDigits);
    fracDigits = std::max(fracDigits, cell.fracDigits);
    if (truth) truth = cell.type == CsvType::Text && IsTruthWord(text);
    if (timeOnly) timeOnly = cell.type == CsvType::Text && IsTimeValue(text);
  }

  void Merge(const ColumnTally& o) {
    if (o.whole) {
      least = whole ? std::min(least, o.least) : o.least;
      greatest = whole ? std::max(greatest, o.greatest) : o.greatest;
      whole = true;
    }
    decimal = decimal && o.decimal;
    truth = truth && o.truth;
    dateOnly = dateOnly && o.dateOnly;
    timeOnly = timeOnly && o.timeOnly;
    intDigits = std::max(intDigits, o.intDigits);
    fracDigits = std::max(fracDigits, o.fracDigits);
  }
};

// What a reading of part of a file has seen.
struct Tally {
  std::vector<std::string> header;
  std::vector<CsvType> types;
  std::vector<char> longText;
  std::vector<uint64_t> longestBytes;
  std::vector<ColumnTally> columns;
  // With DateOrder::Auto: per column the day/month orders its dates allow,
  // and its first date that has a day and a month (for messages).
  std::vector<uint8_t> orders;
  std::vector<std::string> dateExample;
  int64_t rows = 0;
  bool skipped = true;  // the lines to skip were there

  void Widen(size_t width) {
    if (width <= types.size()) return;
    types.resize(width, CsvType::Null);
    longText.resize(width, 0);
    longestBytes.resize(width, 0);
    columns.resize(width);
    orders.resize(width, kEitherOrder);
    dateExample.resize(width);
  }
};

// Reads the input through and counts and types its records. At the start of
// the file (`atStart`) the lines to skip go first, and then the first record
// is the header when `header` is set.
Tally Count(ByteSource& raw, TextFormat format, const std::string& separator, bool atStart, bool header,
            const CsvOptions& options) {
  TextDecoder text(raw, format, options.decodeChunkSize);
  LineSkipper lines(text, atStart ? options.reading.skipLines : 0);
  CsvTokenizer tokenizer(lines, separator, kMaxCsvColumns, options.bufferSize);
  const CsvFieldRules rules(options.reading);
  const bool plain = rules.Plain();
  const DateOrder order = options.reading.dateOrder;
  Tally tally;
  bool headerPending = header;
  std::vector<CsvType>& types = tally.types;
  std::vector<char>& longText = tally.longText;
  std::vector<uint64_t>& longest = tally.longestBytes;
  while (tokenizer.Next()) {
    std::span<const CsvField> fields = tokenizer.Fields();
    if (headerPending) {
      headerPending = false;
      for (const CsvField& f : fields) tally.header.emplace_back(f.text);
      continue;
    }
    tally.Widen(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      const CsvField& f = fields[i];
      if (plain ? f.text.empty() && !f.quoted : rules.IsNull(f)) continue;  // null: no vote
      ColumnTally& column = tally.columns[i];
      if (column.Open(types[i])) {
        CsvCell cell;
        if (plain) {
          cell = ClassifyCsvValue(f.text);
        } else {
          const uint8_t before = tally.orders[i];
          cell = rules.Classify(f.text, order, tally.orders[i]);
          if (!(before & kDayMonthSeen) && (tally.orders[i] & kDayMonthSeen)) tally.dateExample[i] = f.text;
        }
        const CsvType widened = WidenCsvType(types[i], cell.type);
        if (widened != types[i]) {
          types[i] = widened;
          column.steps.push_back({tally.rows + 1, widened, std::string(f.text.substr(0, 200))});
        }
        column.Add(cell, f.text);
      }
      if (!longText[i] && LongerThanVarchar(f.text)) longText[i] = 1;
      longest[i] = std::max<uint64_t>(longest[i], f.text.size());
    }
    ++tally.rows;
  }
  tally.skipped = lines.Skipped();
  return tally;
}

void Merge(Tally& into, const Tally& other) {
  into.Widen(other.types.size());
  for (size_t i = 0; i < other.types.size(); ++i) {
    const CsvType before = into.types[i];
    into.types[i] = WidenCsvType(before, other.types[i]);
    // The row where the whole file's type was reached: the first step of the
    // later part that, joined with the earlier part's type, gives it.
    if (into.types[i] != before) {
      for (const TypeStep& step : other.columns[i].steps) {
        if (WidenCsvType(before, step.type) != into.types[i]) continue;
        into.columns[i].steps.push_back({into.rows + step.row, into.types[i], step.value});
        break;
      }
    }
    into.columns[i].Merge(other.columns[i]);
    const uint8_t seen = (into.orders[i] | other.orders[i]) & kDayMonthSeen;
    into.orders[i] = static_cast<uint8_t>((into.orders[i] & other.orders[i] & kEitherOrder) | seen);
    if (into.dateExample[i].empty()) into.dateExample[i] = other.dateExample[i];
    into.longText[i] |= other.longText[i];
    into.longestBytes[i] = std::max(into.longestBytes[i], other.longestBytes[i]);
  }
  into.rows += other.rows;
}

// Reads a large UTF-8 file as two halves at once, split after a line break
// near the middle. Each type is the same whichever rows it sees first, so the
// halves' findings merge. The split is right only if the first half, read
// from the file's start, ends exactly there on a record's end; any doubt or
// error is left to one plain reading from the start (nullopt); notUtf8 tells
// that the file is not UTF-8.
std::optional<Tally> CountInHalves(const ByteSource& raw, TextFormat format, const std::string& separator,
                                   const CsvOptions& options, bool& notUtf8) {
  std::optional<uint64_t> size = raw.Size();
  if (!size || *size < options.splitSize || options.splitSize == 0) return std::nullopt;
  uint64_t middle = *size / 2;
  std::unique_ptr<ByteSource> probe = raw.Slice(middle, *size);
  if (!probe) return std::nullopt;
  // The first line break from the middle on, within reach.
  uint64_t split = 0;
  char piece[4096];
  for (uint64_t scanned = 0; split == 0 && scanned < 64 * 1024;) {
    size_t got = probe->Read(piece, sizeof piece);
    std::string_view text(piece, got);
    size_t lineEnd = text.find_first_of("\r\n");
    if (lineEnd != std::string_view::npos) split = middle + scanned + lineEnd + 1;
    if (got < sizeof piece) break;
    scanned += got;
  }
  if (split == 0) return std::nullopt;

  std::unique_ptr<ByteSource> first = raw.Slice(0, split);
  std::unique_ptr<ByteSource> second = raw.Slice(split, *size);
  Tally secondTally;
  std::exception_ptr secondError;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        secondTally = Count(*second, {format.encoding, 0}, separator, false, false, options);
      } catch (...) {
        secondError = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::optional<Tally> result;
  std::exception_ptr firstError;
  try {
    result = Count(*first, format, separator, true, options.header, options);
  } catch (...) {
    firstError = std::current_exception();
  }
  worker.join();
  auto isNotUtf8 = [](const std::exception_ptr& error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const Error& e) {
      return e.Number() == csv_error::NotUtf8;
    } catch (...) {
    }
    return false;
  };
  notUtf8 = isNotUtf8(firstError) || isNotUtf8(secondError);
  if (firstError || secondError) return std::nullopt;
  // No record at all in the first half: the header, if any, is in the second.
  if (options.header && result->header.empty()) return std::nullopt;
  if (!result->skipped) return std::nullopt;  // the lines to skip reach into the second half
  Merge(*result, secondTally);
  return result;
}

CsvProfile Finish(Tally tally, TextFormat format, const CsvOptions& options) {
  CsvProfile profile;
  profile.format = format;
  profile.rowCount = tally.rows;
  size_t width = std::max(tally.header.size(), tally.types.size());
  if (width == 0) throw Error(csv_error::NoData, "CSV", "The file holds no data: it is empty or has only blank lines.");
  tally.Widen(width);
  if (options.header) {
    tally.header.resize(width);  // columns beyond the header get generated names
    profile.names = MakeUniqueColumnNames(tally.header);
  } else {
    profile.names = GeneratedColumnNames(width);
  }
  const DateOrder order = options.reading.dateOrder;
  profile.dateOrders.assign(width, order);
  for (size_t i = 0; i < width; ++i) {
    if (order != DateOrder::Auto || tally.types[i] != CsvType::DateTime || !(tally.orders[i] & kDayMonthSeen)) continue;
    const uint8_t orders = tally.orders[i] & kEitherOrder;
    if (orders == kEitherOrder)
      throw Error(csv_error::AmbiguousDates, "CSV",
                  "The dates of column '" + profile.names[i] + "', such as '" + tally.dateExample[i] +
                      "', read both as day/month and as month/day: choose the date order (DMY or MDY).");
    if (orders == 0) tally.types[i] = CsvType::Text;  // some read only day first, others only month first
    profile.dateOrders[i] = orders == kDayFirst ? DateOrder::DMY : DateOrder::MDY;
  }
  profile.types = tally.types;
  profile.longestBytes = tally.longestBytes;
  for (size_t i = 0; i < width; ++i) {
    profile.adoTypes.push_back(AdoTypeOf(tally.types[i], tally.longText[i] != 0));
    const ColumnTally& c = tally.columns[i];
    ColumnEvidence& e = profile.evidence.emplace_back();
    const CsvType type = tally.types[i];
    if (!c.steps.empty()) {
      e.row = c.steps.back().row + (options.header ? 1 : 0) + options.reading.skipLines;
      e.value = c.steps.back().value;
    }
    e.whole = c.whole && (type == CsvType::Integer || type == CsvType::BigInt || type == CsvType::WideBigInt);
    e.least = c.least;
    e.greatest = c.greatest;
    const bool any = type != CsvType::Null;
    e.decimal = any && c.decimal && type != CsvType::DateTime;
    e.intDigits = c.intDigits;
    e.fracDigits = c.fracDigits;
    e.truth = any && c.truth;
    e.dateOnly = type == CsvType::DateTime && c.dateOnly;
    e.timeOnly = any && c.timeOnly;
  }
  return profile;
}

}  // namespace

std::string CsvSeparatorBytes(std::string_view delimiter) {
  if (delimiter.empty()) return ",";
  Utf8Validator utf8;
  auto lead = static_cast<unsigned char>(delimiter[0]);
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  bool one = delimiter.size() == length && utf8.Feed(delimiter.data(), delimiter.size()) && utf8.Complete();
  if (!one || delimiter == "\"" || delimiter == "\r" || delimiter == "\n" || delimiter == std::string_view("\0", 1))
    throw Error(csv_error::BadSeparator, "CSV",
                "The separator must be one character other than a double quote or a line break.");
  return std::string(delimiter);
}

CsvProfile ProfileCsv(ByteSource& raw, const CsvOptions& options) {
  const std::string separator = CsvSeparatorBytes(options.separator);
  std::string head(4096, '\0');
  raw.Rewind();
  head.resize(raw.Read(head.data(), head.size()));
  raw.Rewind();
  const bool automatic = IsAutomaticEncoding(options.encoding);
  TextFormat format;
  if (automatic) {
    format = DetectTextFormat(head);
  } else {
    std::optional<std::string> name = CanonicalEncodingName(options.encoding);
    if (!name)
      throw Error(csv_error::UnknownEncoding, "CSV",
                  "The encoding '" + options.encoding + "' is not known; 'iconv -l' lists the names.");
    format = ChosenTextFormat(*name, head);
  }
  if (format.IsUtf8()) {
    bool notUtf8 = false;
    if (std::optional<Tally> tally = CountInHalves(raw, format, separator, options, notUtf8))
      return Finish(std::move(*tally), format, options);
    if (!notUtf8) {
      try {
        return Finish(Count(raw, format, separator, true, options.header, options), format, options);
      } catch (const Error& e) {
        if (e.Number() != csv_error::NotUtf8) throw;
      }
    }
    if (!automatic) ThrowNotUtf8(raw, format.bomSize);
    format = ChooseNonUtf8Format(raw, format.bomSize);
  }
  raw.Rewind();
  return Finish(Count(raw, format, separator, true, options.header, options), format, options);
}
}  // namespace tabulift
