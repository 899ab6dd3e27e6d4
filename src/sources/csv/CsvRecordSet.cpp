/*
 * Opens a delimited file by profiling it, then serves its rows through a CsvReadAhead over a
 * CsvRowReader. current_ counts rows against the profiled row count, while batch_ and batchRow_
 * track the position inside the batch being read. Each move copies one row's values into the
 * fields; text values point into that batch's arena, so they hold only until a later move hands
 * the batch back.
 */
#include "sources/csv/CsvRecordSet.h"

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

std::shared_ptr<CsvRecordSet> CsvRecordSet::Open(std::unique_ptr<ByteSource> raw, const CsvOptions& options) {
  CsvProfile profile = ProfileCsv(*raw, options);
  return std::make_shared<CsvRecordSet>(std::move(raw), std::move(profile), options);
}

// rowCount_ can be taken from profile_ because profile_ is declared, and so initialized, before
// it.
CsvRecordSet::CsvRecordSet(std::unique_ptr<ByteSource> raw, CsvProfile profile, const CsvOptions& options)
    : raw_(std::move(raw)), profile_(std::move(profile)), rowCount_(profile_.rowCount) {
  // The reader refers to *raw_ and profile_, so both must outlive it; Close and member order keep
  // that.
  reader_ = std::make_unique<CsvRowReader>(*raw_, profile_, options);
  readAhead_ = std::make_unique<CsvReadAhead>(*reader_, options.readAhead);
  fields_.reserve(profile_.names.size());
  for (size_t i = 0; i < profile_.names.size(); ++i) {
    fields_.push_back(Field{profile_.names[i], profile_.adoTypes[i], Value::Null(), profile_.longestBytes[i]});
    // Fields past the end of the evidence list keep their default evidence.
    if (i < profile_.evidence.size()) fields_.back().Evidence = profile_.evidence[i];
  }
  SetFirstRowNumber((options.header ? 2 : 1) + options.reading.skipLines);  // as the file numbers its lines
  MoveFirst();
}

CsvRecordSet::~CsvRecordSet() = default;

void CsvRecordSet::MoveFirst() {
  current_ = 0;
  batch_ = nullptr;
  batchRow_ = 0;
  // After Close there is no reader: the fields are emptied and Eof holds.
  if (!readAhead_) {  // closed
    ClearValues();
    return;
  }
  readAhead_->Restart();
  Load();
}

void CsvRecordSet::MoveNext() {
  // At the end the cursor stays at rowCount_ and the fields stay empty.
  if (current_ >= rowCount_) return;
  ++current_;
  Load();
}

void CsvRecordSet::Close() {
  readAhead_.reset();  // stops its thread before the reader goes
  reader_.reset();
  raw_.reset();
  batch_ = nullptr;
  rowCount_ = 0;
  current_ = 0;
  ClearValues();
}

void CsvRecordSet::ClearValues() {
  for (Field& f : fields_) f.Value = Value::Null();
}

const Value* CsvRecordSet::NextRow() {
  // Loops because a batch can come back with no rows, such as a last batch that holds only the end
  // check or an error.
  while (!batch_ || batchRow_ == batch_->rows) {
    if (batch_ && batch_->last) {
      // A stored error surfaces only after the rows read before it have been used.
      if (batch_->error) std::rethrow_exception(batch_->error);
      return nullptr;
    }
    batch_ = readAhead_->Next(batch_);
    batchRow_ = 0;
  }
  // Rows are laid out one after another; with 4 fields, row 2 starts at values[8].
  return batch_->values.data() + batchRow_++ * fields_.size();
}

void CsvRecordSet::Load() {
  // Past the last row, one more request lets the reader's end-of-file check run and its stored
  // error surface; a row there means the file grew.
  if (current_ >= rowCount_) {
    ClearValues();
    // All rows are read; what the reader found after them may still be an error.
    if (readAhead_ && NextRow())
      throw Error(csv_error::FileChanged, "CSV", "The file changed while it was being read; open it again.");
    return;
  }
  const Value* row = NextRow();
  // No row before rowCount_ means the file ended early.
  if (!row) throw Error(csv_error::FileChanged, "CSV", "The file changed while it was being read; open it again.");
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i].Value = row[i];
}

}  // namespace tabulift
