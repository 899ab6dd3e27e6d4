/*
 * Builders for load-test data: a filled in-memory record set, runs of rows with consecutive ids,
 * and + to join runs.
 */
#include "support/Tables.h"

namespace tabulift::test_support {

std::shared_ptr<MemoryRecordSet> MakeRecordSet(std::vector<Field> fields, const std::vector<std::vector<Value>>& rows) {
  auto rs = std::make_shared<MemoryRecordSet>(std::move(fields));
  for (const auto& row : rows) rs->AppendRow(row);
  return rs;
}

std::vector<Src> Ids(int from, int to, const char* name) {
  std::vector<Src> rows;
  // Both ends are included: Ids(3, 5) gives ids 3, 4 and 5; from above to gives none.
  for (int i = from; i <= to; ++i) rows.push_back({i, name});
  return rows;
}

std::vector<Src> operator+(std::vector<Src> a, const std::vector<Src>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace tabulift::test_support
