#pragma once

#include <string>
#include <vector>

namespace tabulift {

constexpr size_t kMaxColumnNameLength = 64;

// Column names from a header row: each made valid by the MySQL name rule
// (ValidMySqlName: 64 characters, no trailing blank, no control character or
// character outside the BMP); then a blank name becomes F<n> (n its 1-based
// position) and a name already taken gets the smallest number appended that
// makes it unique ("Amount", "Amount" -> "Amount", "Amount1"). Names are
// compared as MySQL compares column names (FoldedMySqlName: Äpfel = äpfel).
std::vector<std::string> MakeUniqueColumnNames(const std::vector<std::string>& raw);

// F1, F2, ... for a table without a header row.
std::vector<std::string> GeneratedColumnNames(size_t count);

}  // namespace tabulift
