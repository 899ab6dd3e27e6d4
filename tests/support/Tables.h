#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/MemoryRecordSet.h"

namespace tabulift::test_support {

// A table in memory with these fields and rows.
std::shared_ptr<MemoryRecordSet> MakeRecordSet(std::vector<Field> fields, const std::vector<std::vector<Value>>& rows);

// One source row of the load tests: id, name (nullptr for NULL).
struct Src {
  int id;
  const char* name;
};

// Rows from..to, each with the same name.
std::vector<Src> Ids(int from, int to, const char* name = "n");
std::vector<Src> operator+(std::vector<Src> a, const std::vector<Src>& b);

}  // namespace tabulift::test_support
