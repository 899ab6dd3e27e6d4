#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/RecordSet.h"

namespace tabulift {

// Rows copied out of a record set (its text views die when it moves) and
// bound as parameters of a prepared INSERT, one parameter per field, row
// after row, each value with the binary type of its kind.
class RowBatch {
 public:
  explicit RowBatch(int fieldCount) : fieldCount_(fieldCount) {}

  // Copies the values of the record set's current row, fields 0..fieldCount-1;
  // sourceRow is its 1-based row number in the source.
  void Append(const RecordSet& rs, int64_t sourceRow);
  // Copies rows first..first+count-1 of another batch of as many fields.
  void AppendRange(const RowBatch& other, int first, int count);
  void Clear();
  int Rows() const { return rows_; }
  // The source row number of batch row i.
  int64_t SourceRow(int i) const { return sourceRows_[static_cast<size_t>(i)]; }
  // The source row number of batch row i, or the one after the last row for
  // i == Rows().
  int64_t SourceRowAt(int i) const { return i < rows_ ? SourceRow(i) : rows_ == 0 ? 0 : SourceRow(rows_ - 1) + 1; }
  // Value of field j of batch row i (its text, if any, in the batch).
  Value Cell(int i, int j) const;
  // About the bytes the rows take in a statement packet; a batch is cut
  // before it outgrows the server's packet limit.
  size_t Bytes() const { return arena_.size() + cells_.size() * 16; }
  // The same for rows first..first+count-1.
  size_t Bytes(int first, int count) const {
    const size_t begin = first == 0 ? 0 : rowEnds_[static_cast<size_t>(first) - 1];
    const size_t end = count == 0 ? begin : rowEnds_[static_cast<size_t>(first + count) - 1];
    return end - begin + static_cast<size_t>(count) * static_cast<size_t>(fieldCount_) * 16;
  }

  // Parameters for rows first..first+count-1, in a buffer owned by the batch;
  // valid until the batch changes or Bind is called again.
  MYSQL_BIND* Bind(int first, int count);
  // The same rows bound column by column, one array per field, for one
  // execution of a one-row statement over all of them (array binding); null
  // when a field's values are not all of one kind (NULLs aside), since a
  // field has one type over the array. Valid as Bind's.
  MYSQL_BIND* BindColumns(int first, int count);

 private:
  int fieldCount_;
  int rows_ = 0;
  struct Text {
    size_t offset = 0;
    size_t length = 0;
  };
  std::vector<Value> cells_;  // text views left empty: the text sits in arena_
  std::vector<Text> texts_;   // per cell
  std::string arena_;
  std::vector<size_t> rowEnds_;  // arena_'s size after each row
  std::vector<int64_t> sourceRows_;

  std::vector<MYSQL_BIND> binds_;
  std::vector<unsigned long> lengths_;
  std::vector<MYSQL_TIME> times_;
  std::vector<signed char> booleans_;
  // BindColumns: field j's values of the n rows at [j * n].
  std::vector<char> indicators_;
  std::vector<const void*> pointers_;  // texts and times
  std::vector<long long> integers_;
  std::vector<double> doubles_;
};

}  // namespace tabulift
