#include "support/Tables.h"

namespace tabulift::test_support {

std::shared_ptr<MemoryRecordSet> MakeRecordSet(std::vector<Field> fields, const std::vector<std::vector<Value>>& rows) {
  auto rs = std::make_shared<MemoryRecordSet>(std::move(fields));
  for (const auto& row : rows) rs->AppendRow(row);
  return rs;
}

}  // namespace tabulift::test_support
