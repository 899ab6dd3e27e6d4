#include "sources/DisplayName.h"

namespace tabulift {

std::string DisplayName(const std::string& tableName, bool isTextFile) {
  if (!isTextFile || tableName.size() < 5) return tableName;
  return tableName.substr(0, tableName.size() - 4);
}

}  // namespace tabulift
