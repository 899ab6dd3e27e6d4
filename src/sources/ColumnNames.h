#pragma once

#include <string>
#include <vector>

namespace tabulift {

constexpr size_t kMaxColumnNameLength = 64;

// Column names from a header row: each cut to 64 characters without trailing
// blanks (what MySQL accepts); then a blank name becomes F<n> (n its 1-based
// position) and a name already taken gets the smallest number appended that
// makes it unique ("Amount", "Amount" -> "Amount", "Amount1"). Names are
// compared case-insensitively (ASCII), as MySQL compares column names.
std::vector<std::string> MakeUniqueColumnNames(const std::vector<std::string>& raw);

// F1, F2, ... for a table without a header row.
std::vector<std::string> GeneratedColumnNames(size_t count);

}  // namespace tabulift
