#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mysql/server/RowBatch.h"

namespace tabulift {

// A column of the target table as information_schema describes it.
struct TableColumn {
  std::string Name;
  std::string DataType;  // DATA_TYPE: "int", "varchar", ...
  bool AutoIncrement = false;
};

// Which of several connections each row of a fast copy goes through, so that
// the table ends as one connection sending the rows in order leaves it: rows
// the server could find equal on a unique key (a duplicate skipped or
// updated under Merge and Update) go through the same connection, in source
// order. Rows are hashed on the source fields common to every unique key, by
// a form of each value that equal values share whatever the column's
// collation; a row whose value the server could compare in a way that form
// does not foresee sends its whole group of rows through one connection.
class KeyPartition {
 public:
  // columns: the table's columns; keys: the columns of each unique key (by
  // name); fieldColumns: the table column each source field goes to; strict:
  // the session refuses values that do not fit (sql_mode STRICT_*);
  // primaryKey: the table has one.
  KeyPartition(const std::vector<TableColumn>& columns, const std::vector<std::vector<std::string>>& keys,
               const std::vector<std::string>& fieldColumns, bool strict, bool primaryKey);

  // Whether the rows may go through several connections at all: not when the
  // table keeps them in the order they arrive (no primary key: a table lists
  // them so), nor when it numbers them itself (an AUTO_INCREMENT column the
  // source does not fill gets its numbers in the order the rows arrive).
  bool Splittable() const { return splittable_; }
  // Why not, for the report; empty when splittable.
  const std::string& Why() const { return why_; }
  // No unique key can refuse a row of the source: any split keeps the end state.
  bool AnySplit() const { return anySplit_; }

  // The hash of batch row i on the key fields, equal for rows the server may
  // find equal; nullopt when a value's comparison cannot be foreseen.
  std::optional<uint64_t> Hash(const RowBatch& batch, int i) const;

 private:
  enum class Family { Integer, Text, Date, Other };
  struct KeyField {
    int field;
    Family family;
  };
  bool splittable_ = true;
  bool anySplit_ = true;
  std::string why_;
  std::vector<KeyField> fields_;
};

}  // namespace tabulift
