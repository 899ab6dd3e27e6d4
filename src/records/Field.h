#pragma once

#include <cstdint>
#include <string>

#include "records/ColumnEvidence.h"
#include "records/Value.h"

namespace tabulift {

// One column of a record set: its name, its ADO type code, its value at the
// record set's current row, and the byte length (UTF-8) of its longest text
// value as the source's full reading found it: text columns are sized from
// it. 0 when the column holds no text or the source does not say.
struct Field {
  std::string Name;
  int Type = 0;
  tabulift::Value Value;
  uint64_t LongestBytes = 0;
  // The column type as MySQL spells it ("decimal(12,2)") when a table plan
  // chose one; empty: the one Type maps to.
  std::string SqlType{};
  // Part of the primary key the created table gets.
  bool PrimaryKey = false;
  // What the source saw of the column (sources that read every value).
  ColumnEvidence Evidence{};
};

}  // namespace tabulift
