/*
 * The default GetChosenRecordSets opens every record set, then takes each requested name's element
 * by its index in GetTableNames. The element is null where the array is shorter, and a name asked
 * twice gets the same pointer twice.
 */
#include "sources/ISource.h"

#include <algorithm>

#include "common/Error.h"

namespace tabulift {

size_t TableIndex(const std::vector<std::string>& names, const std::string& name) {
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) throw Error(5, "Tabulift", "The source has no table named '" + name + "'.");
  return static_cast<size_t>(it - names.begin());
}

RecordSetArray ISource::GetChosenRecordSets(const std::vector<std::string>& tableNames) {
  const RecordSetArray all = GetSourceRecordSets();
  const std::vector<std::string> names = GetTableNames();
  RecordSetArray chosen;
  for (const std::string& name : tableNames) {
    const size_t i = TableIndex(names, name);
    chosen.push_back(i < all.size() ? all[i] : nullptr);
  }
  return chosen;
}

}  // namespace tabulift
