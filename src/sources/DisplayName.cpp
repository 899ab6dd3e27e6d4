#include "sources/DisplayName.h"

#include <vector>

namespace tabulift {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte positions where the last `count` characters begin, last one first.
std::vector<size_t> LastCharacterStarts(const std::string& s, size_t count) {
  std::vector<size_t> starts;
  for (size_t end = s.size(); end > 0 && starts.size() < count;) {
    --end;
    while (end > 0 && IsContinuation(s[end])) --end;
    starts.push_back(end);
  }
  return starts;
}

}  // namespace

std::string DisplayName(const std::string& tableName, bool isTextFile) {
  if (!isTextFile) return tableName;
  // Counted in characters, so a UTF-8 sequence is cut whole or not at all.
  std::vector<size_t> starts = LastCharacterStarts(tableName, 5);
  for (size_t i = 0; i < starts.size(); ++i) {
    // A cut at the first character would leave no name.
    if (tableName[starts[i]] == '.') return starts[i] == 0 ? tableName : tableName.substr(0, starts[i]);
  }
  return tableName;
}

}  // namespace tabulift
