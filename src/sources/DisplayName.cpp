#include "sources/DisplayName.h"

namespace tabulift {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CharacterCount(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += !IsContinuation(c);
  return n;
}

// Counts characters, not bytes: a UTF-8 sequence is cut whole or not at all.
std::string DropLastCharacters(const std::string& s, size_t count) {
  size_t end = s.size();
  while (count > 0 && end > 0) {
    --end;
    while (end > 0 && IsContinuation(s[end])) --end;
    --count;
  }
  return s.substr(0, end);
}

}  // namespace

std::string DisplayName(const std::string& tableName, bool isTextFile) {
  if (!isTextFile || CharacterCount(tableName) <= 4) return tableName;
  return DropLastCharacters(tableName, 4);
}

}  // namespace tabulift
