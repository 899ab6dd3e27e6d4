#include "sources/ColumnNames.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "common/MySqlNames.h"

namespace tabulift {

namespace {

// Column names clash on the server when they fold alike, Äpfel and äpfel too.
std::string Folded(const std::string& s) { return FoldedMySqlName(s); }

bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// The name as MySQL takes it (at most `maxChars` characters, no trailing
// blank, no control character or character outside the BMP); empty when
// nothing of it is left.
std::string Usable(const std::string& s, size_t maxChars = kMaxColumnNameLength) {
  return ValidMySqlName(s, "", maxChars);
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
