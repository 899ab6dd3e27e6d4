#pragma once

#include <cstdint>
#include <string>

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
};

}  // namespace tabulift
