/*
 * Reads a profiled file a second time: decodes it with the profiled format, skips leading lines,
 * tokenizes records and turns each field into a Value of its column's profiled type, one batch at
 * a time. Every record is checked against the profile for row count, field count, value length and
 * type, and any mismatch becomes FileChanged. Text values are copied into the batch's arena, whose
 * capacity is settled before rows are added so views into it stay valid. A record that would not
 * fit is held over in pending_ to open the next batch. Fill stores any error in the batch rather
 * than throwing it.
 */
#include "sources/csv/CsvRowReader.h"

#include <algorithm>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "records/AdoType.h"
#include "sources/Unicode.h"

namespace tabulift {

namespace {

// A batch holds about this many values and this much text; the text arena
// starts small and grows while rows fill it before the values do.
constexpr size_t kValuesPerBatch = 16 * 1024;
// The arena starts at this size and doubles after each batch that ran out of room, until its
// capacity reaches kArenaBytes.
constexpr size_t kFirstArenaBytes = 16 * 1024;
constexpr size_t kArenaBytes = 1 << 20;

[[noreturn]] void ThrowChanged(const std::string& detail) {
  throw Error(csv_error::FileChanged, "CSV",
              "The file changed while it was being read; open it again. (" + detail + ")");
}

}  // namespace

// With 8 columns a batch holds 16384 / 8 = 2048 rows, but with 100 rows it holds 101, so a small
// file's rows and the end check both fit in one Fill; zero columns count as one.
CsvRowReader::CsvRowReader(ByteSource& raw, const CsvProfile& profile, const CsvOptions& options)
    : profile_(profile),
      header_(options.header),
      text_(raw, profile.format, options.decodeChunkSize),
      lines_(text_, options.reading.skipLines),
      tokenizer_(lines_, CsvSeparatorBytes(options.separator), kMaxCsvColumns, options.bufferSize),
      rules_(options.reading),
      rowsPerBatch_(static_cast<size_t>(std::min<int64_t>(
          profile.rowCount + 1,
          static_cast<int64_t>(std::max<size_t>(1, kValuesPerBatch / std::max<size_t>(1, profile.types.size())))))) {
  for (size_t i = 0; i < profile.types.size(); ++i)
    if (profile.types[i] == CsvType::Text) textColumns_.push_back(i);
}

bool CsvRowReader::NextRecord() {
  try {
    return tokenizer_.Next();
  } catch (const Error& e) {
    // The profiling already read this content without these errors, so meeting them now means the
    // bytes differ; any other error passes on unchanged.
    switch (e.Number()) {
      case csv_error::NotText:
      case csv_error::NotUtf8:
      case csv_error::UnclosedQuote:
      case csv_error::TooManyColumns:
      case csv_error::RecordTooLong:
        ThrowChanged(e.Description());
      default:
        throw;
    }
  }
}

void CsvRowReader::Restart() {
  tokenizer_.Rewind();
  rowsRead_ = 0;
  pending_ = false;
  // The header is consumed on every restart so that the first record read is data.
  if (header_ && !NextRecord()) ThrowChanged("the header line is gone");
}

void CsvRowReader::Fill(CsvRowBatch& batch) {
  const size_t width = Width();
  batch.rows = 0;
  batch.last = false;
  batch.error = nullptr;
  batch.arena.clear();
  try {
    if (batch.arena.capacity() < kFirstArenaBytes) batch.arena.reserve(kFirstArenaBytes);
    if (batch.arenaFull && batch.arena.capacity() < kArenaBytes) batch.arena.reserve(batch.arena.capacity() * 2);
    batch.arenaFull = false;
    // The values only grow and are reused from fill to fill.
    if (batch.values.size() < rowsPerBatch_ * width) batch.values.resize(rowsPerBatch_ * width);
    while (batch.rows < rowsPerBatch_) {
      if (!pending_) {
        // After exactly the profiled number of rows, a further record means the file grew.
        if (rowsRead_ == profile_.rowCount) {
          if (NextRecord()) ThrowChanged("it has more rows than before");
          batch.last = true;
          return;
        }
        if (!NextRecord()) ThrowChanged("it has fewer rows than before");
        ++rowsRead_;
      }
      // Only text values are copied into the arena.
      size_t textBytes = 0;
      std::span<const CsvField> fields = tokenizer_.Fields();
      for (size_t i : textColumns_)
        if (i < fields.size()) textBytes += fields[i].text.size();
      // Appending past capacity would reallocate the arena and move the text that earlier rows
      // point to.
      if (batch.arena.size() + textBytes > batch.arena.capacity()) {
        if (batch.rows > 0) {
          pending_ = true;  // it opens the next batch
          batch.arenaFull = true;
          return;
        }
        // Reserving here is harmless because no value points into the arena yet.
        batch.arena.reserve(textBytes);  // one large row: the batch is still empty
      }
      pending_ = false;
      Convert(batch, batch.rows);
      ++batch.rows;
    }
  } catch (...) {
    // A row that failed partway is not counted, so the batch holds only complete rows.
    batch.error = std::current_exception();
    batch.last = true;
  }
}

void CsvRowReader::Convert(CsvRowBatch& batch, size_t row) {
  std::span<const CsvField> record = tokenizer_.Fields();
  const size_t width = Width();
  if (record.size() > width) ThrowChanged("a row has more fields than before");
  Value* values = batch.values.data() + row * width;
  const bool plain = rules_.Plain();
  for (size_t i = 0; i < width; ++i) {
    Value& value = values[i];
    // Missing trailing fields are null; in plain mode only an empty unquoted field is, so "" stays
    // empty text.
    if (i >= record.size() || (plain ? record[i].text.empty() && !record[i].quoted : rules_.IsNull(record[i]))) {
      value = Value::Null();
      continue;
    }
    std::string_view text = record[i].text;
    CsvType type = profile_.types[i];
    if (type == CsvType::Text) {
      // The column's type was sized from the first reading's values.
      if (text.size() > profile_.longestBytes[i] || (profile_.adoTypes[i] == ado::VarWChar && LongerThanVarchar(text)))
        ThrowChanged("a value is longer than before");
      size_t offset = batch.arena.size();
      batch.arena.append(text);
      value.kind = Value::Kind::Text;
      value.text = std::string_view(batch.arena.data() + offset, text.size());
      continue;
    }
    // Scratch for Classify; its result is not used here.
    uint8_t orders = kEitherOrder;
    CsvCell cell = plain ? ClassifyCsvValue(text) : rules_.Classify(text, profile_.dateOrders[i], orders);
    // A value whose type would widen the column no longer fits the type chosen when profiling.
    if (WidenCsvType(type, cell.type) != type) ThrowChanged("a value no longer fits its column");
    value = CsvCellValue(type, cell, text);
  }
}

}  // namespace tabulift
