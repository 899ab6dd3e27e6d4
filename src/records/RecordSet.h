#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "records/Field.h"

namespace tabulift {

// A static, forward-reading table: fields in a fixed order, a row count known
// before the first row is read, and a current row whose values sit in the
// fields. A new record set stands on its first row (or at its end when it has
// none). Moving invalidates text values of the previous row.
class RecordSet {
 public:
  virtual ~RecordSet() = default;

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const Field& Fields(int i) const { return fields_[static_cast<size_t>(i)]; }
  const std::vector<Field>& AllFields() const { return fields_; }
  // The source's number for the first row (header rows before it count), as
  // the user sees it in the source: messages name rows by it.
  int64_t FirstRowNumber() const { return firstRowNumber_; }
  void SetFirstRowNumber(int64_t n) { firstRowNumber_ = n; }

  virtual int64_t RecordCount() const = 0;
  // Back to the first row; a record set may be read again after a full pass.
  virtual void MoveFirst() = 0;
  virtual void MoveNext() = 0;
  // True past the last row (the record set's EOF).
  virtual bool Eof() const = 0;
  // Releases what the record set holds; afterwards it is at its end.
  virtual void Close() = 0;

 protected:
  std::vector<Field> fields_;
  int64_t firstRowNumber_ = 1;
};

using RecordSetPtr = std::shared_ptr<RecordSet>;
// One element per source table; a null element means that table could not be
// opened and the source has already told the user why.
using RecordSetArray = std::vector<RecordSetPtr>;

}  // namespace tabulift
