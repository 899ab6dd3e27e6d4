#pragma once

#include <string>

#include "records/Value.h"

namespace tabulift {

// One column of a record set: its name, its ADO type code and its value at
// the record set's current row.
struct Field {
  std::string Name;
  int Type = 0;
  tabulift::Value Value;
};

}  // namespace tabulift
