#pragma once

#include <memory>

#include "sources/ByteSource.h"
#include "sources/CsvProfile.h"
#include "sources/CsvTokenizer.h"
#include "sources/RecordSet.h"
#include "sources/TextDecoder.h"

namespace tabulift {

// A delimited text file as a record set. Opening reads the file once to learn
// its encoding, columns, types and row count; the rows are then read again,
// one per MoveNext, into one reusable buffer, so memory stays small whatever
// the file's size. The record set keeps the file open until Close.
//
// Moving throws tabulift::Error csv_error::FileChanged when the file no longer
// matches what the first reading found, and passes on read errors.
class CsvRecordSet : public RecordSet {
 public:
  // Throws tabulift::Error (see ProfileCsv).
  static std::shared_ptr<CsvRecordSet> Open(std::unique_ptr<ByteSource> raw, const CsvOptions& options);

  CsvRecordSet(std::unique_ptr<ByteSource> raw, CsvProfile profile, const CsvOptions& options);

  int64_t RecordCount() const override { return rowCount_; }
  void MoveFirst() override;
  void MoveNext() override;
  bool Eof() const override { return current_ >= rowCount_; }
  void Close() override;

  const TextFormat& Format() const { return profile_.format; }

 private:
  // Reads the record of the current row into the fields.
  void Load();
  void ClearValues();
  bool NextRecord();

  std::unique_ptr<ByteSource> raw_;
  std::unique_ptr<TextDecoder> text_;
  std::unique_ptr<CsvTokenizer> tokenizer_;
  CsvProfile profile_;
  bool header_;
  int64_t rowCount_;
  int64_t current_ = 0;
};

}  // namespace tabulift
