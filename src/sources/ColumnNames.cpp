#include "sources/ColumnNames.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tabulift {

namespace {

std::string Folded(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
  return s;
}

bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// The first `maxChars` characters of UTF-8 text, less trailing blanks: MySQL
// refuses a column name that ends in a blank or runs past 64 characters.
std::string Usable(const std::string& s, size_t maxChars = kMaxColumnNameLength) {
  size_t chars = 0, end = 0;
  while (end < s.size() && chars < maxChars) {
    ++end;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;  // rest of the character
    ++chars;
  }
  std::string cut = s.substr(0, end);
  while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t' || cut.back() == '\r' || cut.back() == '\n'))
    cut.pop_back();
  return cut;
}

}  // namespace

std::vector<std::string> MakeUniqueColumnNames(const std::vector<std::string>& header) {
  std::vector<std::string> raw;
  for (const std::string& h : header) raw.push_back(Usable(h));
  std::vector<std::string> names(raw.size());
  std::unordered_set<std::string> taken;
  // Non-blank names keep their text where they can, so first claim those.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (IsBlank(raw[i])) continue;
    if (taken.insert(Folded(raw[i])).second) names[i] = raw[i];
  }
  // The numbers a base has tried stay taken, so each base resumes where it
  // stopped: thousands of equal headers cost linear, not quadratic, time.
  std::unordered_map<std::string, int> nextNumber;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (!names[i].empty()) continue;
    std::string base = IsBlank(raw[i]) ? "F" + std::to_string(i + 1) : raw[i];
    std::string candidate = base;
    if (!taken.insert(Folded(candidate)).second) {
      int& n = nextNumber.try_emplace(Folded(base), 1).first->second;
      do {
        std::string suffix = std::to_string(n++);
        candidate = Usable(base, kMaxColumnNameLength - suffix.size()) + suffix;
      } while (!taken.insert(Folded(candidate)).second);
    }
    names[i] = candidate;
  }
  return names;
}

std::vector<std::string> GeneratedColumnNames(size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) names.push_back("F" + std::to_string(i + 1));
  return names;
}

}  // namespace tabulift
