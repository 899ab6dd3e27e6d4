#pragma once

#include <memory>

#include "records/RecordSet.h"
#include "sources/csv/ByteSource.h"
#include "sources/csv/CsvProfile.h"
#include "sources/csv/CsvReadAhead.h"
#include "sources/csv/CsvRowReader.h"

namespace tabulift {

// A delimited text file as a record set. Opening reads the file once to learn
// its encoding, columns, types and row count; the rows are then read again in
// small batches, by default on a second thread that keeps a few batches ahead,
// so memory stays small whatever the file's size. The record set keeps the
// file open until Close.
//
// Moving throws tabulift::Error csv_error::FileChanged when the file no longer
// matches what the first reading found, and passes on read errors.
class CsvRecordSet : public RecordSet {
 public:
  // Throws tabulift::Error (see ProfileCsv).
  static std::shared_ptr<CsvRecordSet> Open(std::unique_ptr<ByteSource> raw, const CsvOptions& options);

  CsvRecordSet(std::unique_ptr<ByteSource> raw, CsvProfile profile, const CsvOptions& options);
  ~CsvRecordSet() override;

  int64_t RecordCount() const override { return rowCount_; }
  void MoveFirst() override;
  void MoveNext() override;
  bool Eof() const override { return current_ >= rowCount_; }
  void Close() override;

  const TextFormat& Format() const { return profile_.format; }

 private:
  // Puts the values of the current row into the fields.
  void Load();
  void ClearValues();
  // The next row's values, or null after the last row.
  const Value* NextRow();

  std::unique_ptr<ByteSource> raw_;
  CsvProfile profile_;
  std::unique_ptr<CsvRowReader> reader_;
  std::unique_ptr<CsvReadAhead> readAhead_;
  CsvRowBatch* batch_ = nullptr;
  size_t batchRow_ = 0;
  int64_t rowCount_;
  int64_t current_ = 0;
};

}  // namespace tabulift
