#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "records/Value.h"
#include "sources/csv/ByteSource.h"
#include "sources/csv/CsvFieldRules.h"
#include "sources/csv/CsvProfile.h"
#include "sources/csv/CsvTokenizer.h"
#include "sources/csv/LineSkipper.h"
#include "sources/csv/TextDecoder.h"

namespace tabulift {

// A run of rows ready to be read: values row by row, the text they point to
// in one arena, and what ended the run.
struct CsvRowBatch {
  std::vector<Value> values;  // rows x width
  std::string arena;          // never grows while the batch fills, so views stay put
  size_t rows = 0;
  bool arenaFull = false;    // the text ended the batch before the rows did
  bool last = false;         // no rows follow this batch
  std::exception_ptr error;  // raised once the batch's rows are read
};

// The second reading of a profiled file: turns records into values of the
// column types that the first reading found, a batch at a time. Anything that
// no longer matches that reading is csv_error::FileChanged.
class CsvRowReader {
 public:
  CsvRowReader(ByteSource& raw, const CsvProfile& profile, const CsvOptions& options);

  // Back to the first row. Throws tabulift::Error.
  void Restart();
  // Fills the batch with the next rows. Never throws: an error ends the
  // batch (as its last) after the rows read before it.
  void Fill(CsvRowBatch& batch);
  size_t Width() const { return profile_.types.size(); }

 private:
  bool NextRecord();
  // Converts the tokenizer's current record into row `row` of the batch.
  void Convert(CsvRowBatch& batch, size_t row);

  const CsvProfile& profile_;
  bool header_;
  TextDecoder text_;
  LineSkipper lines_;
  CsvTokenizer tokenizer_;
  CsvFieldRules rules_;
  std::vector<size_t> textColumns_;  // the columns whose text goes into the arena
  size_t rowsPerBatch_;
  int64_t rowsRead_ = 0;
  bool pending_ = false;  // the current record did not fit the last batch
};

}  // namespace tabulift
