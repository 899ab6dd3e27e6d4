#pragma once

#include <memory>
#include <vector>

#include "records/MemoryRecordSet.h"

namespace tabulift::test_support {

// A table in memory with these fields and rows.
std::shared_ptr<MemoryRecordSet> MakeRecordSet(std::vector<Field> fields, const std::vector<std::vector<Value>>& rows);

}  // namespace tabulift::test_support
