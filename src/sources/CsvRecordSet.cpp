/*
 * Reads a CSV file twice. Open profiles it with ProfileCsv, and the constructor builds a decoder
 * and tokenizer over the same byte source for a second pass of one record per row. Each Load
 * checks its record against the profile, so any difference between the passes surfaces as
 * FileChanged. Text values point into the tokenizer's buffer.
 */
#include "sources/CsvRecordSet.h"

#include "common/Error.h"
#include "sources/AdoType.h"
#include "sources/CsvErrors.h"

namespace tabulift {

namespace {

[[noreturn]] void ThrowChanged(const std::string& detail) {
  throw Error(csv_error::FileChanged, "CSV",
              "The file changed while it was being read; open it again. (" + detail + ")");
}

}  // namespace

std::shared_ptr<CsvRecordSet> CsvRecordSet::Open(std::unique_ptr<ByteSource> raw, const CsvOptions& options) {
  CsvProfile profile = ProfileCsv(*raw, options);
  return std::make_shared<CsvRecordSet>(std::move(raw), std::move(profile), options);
}

CsvRecordSet::CsvRecordSet(std::unique_ptr<ByteSource> raw, CsvProfile profile, const CsvOptions& options)
    : raw_(std::move(raw)),
      profile_(std::move(profile)),
      header_(options.header),
      rowCount_(profile_.rowCount) {
  // The decoder reads raw_ and the tokenizer reads the decoder, so they are built in that order;
  // Close releases them in reverse.
  text_ = std::make_unique<TextDecoder>(*raw_, profile_.format, options.decodeChunkSize);
  tokenizer_ = std::make_unique<CsvTokenizer>(*text_, CsvSeparatorBytes(options.separator), kMaxCsvColumns,
                                              options.bufferSize);
  fields_.reserve(profile_.names.size());
  for (size_t i = 0; i < profile_.names.size(); ++i)
    fields_.push_back(Field{profile_.names[i], profile_.adoTypes[i], Value::Null()});
  MoveFirst();
}

bool CsvRecordSet::NextRecord() {
  try {
    return tokenizer_->Next();
  } catch (const Error& e) {
    // The profiling pass read the same bytes without these failures, so meeting them now means the
    // file changed.
    switch (e.Number()) {
      case csv_error::NotText:
      case csv_error::NotUtf8:
      case csv_error::UnclosedQuote:
      case csv_error::TooManyColumns:
      case csv_error::RecordTooLong: ThrowChanged(e.Description());
      default: throw;
    }
  }
}

void CsvRecordSet::MoveFirst() {
  current_ = 0;
  // A closed record set has no tokenizer. It stays at its end with null values, since Close set
  // rowCount_ to 0.
  if (!tokenizer_) {  // closed
    ClearValues();
    return;
  }
  tokenizer_->Rewind();
  // The header record is skipped here. Profiling saw it, so its absence means the file changed.
  if (header_ && !NextRecord()) ThrowChanged("the header line is gone");
  Load();
}

void CsvRecordSet::MoveNext() {
  if (current_ >= rowCount_) return;
  ++current_;
  Load();
}

void CsvRecordSet::Close() {
  tokenizer_.reset();
  text_.reset();
  raw_.reset();
  rowCount_ = 0;
  current_ = 0;
  ClearValues();
}

void CsvRecordSet::ClearValues() {
  for (Field& f : fields_) f.Value = Value::Null();
}

void CsvRecordSet::Load() {
  // Once the current row passes the last, one more record would mean the file grew since
  // profiling.
  if (current_ >= rowCount_) {
    ClearValues();
    if (tokenizer_ && NextRecord()) ThrowChanged("it has more rows than before");
    return;
  }
  if (!NextRecord()) ThrowChanged("it has fewer rows than before");
  std::span<const CsvField> record = tokenizer_->Fields();
  if (record.size() > fields_.size()) ThrowChanged("a row has more fields than before");
  for (size_t i = 0; i < fields_.size(); ++i) {
    Value& value = fields_[i].Value;
    // Missing trailing fields and empty unquoted fields are null, as profiling treated them.
    if (i >= record.size() || (record[i].text.empty() && !record[i].quoted)) {
      value = Value::Null();
      continue;
    }
    std::string_view text = record[i].text;
    CsvType type = profile_.types[i];
    if (type == CsvType::Text) {
      // The profile typed this column VarWChar, so a value too long for a varchar no longer fits.
      if (fields_[i].Type == ado::VarWChar && LongerThanVarchar(text))
        ThrowChanged("a value is longer than before");
      value.kind = Value::Kind::Text;
      value.text = text;
      continue;
    }
    CsvCell cell = ClassifyCsvValue(text);
    // If this value would widen the profiled type, it does not fit its column.
    if (WidenCsvType(type, cell.type) != type) ThrowChanged("a value no longer fits its column");
    value = CsvCellValue(type, cell, text);
  }
}

}  // namespace tabulift
