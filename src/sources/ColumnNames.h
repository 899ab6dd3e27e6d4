#pragma once

#include <string>
#include <vector>

namespace tabulift {

// Column names from a header row: a blank name becomes F<n> (n its 1-based
// position) and a name already taken gets the smallest number appended that
// makes it unique ("Amount", "Amount" -> "Amount", "Amount1"). Names are
// compared case-insensitively (ASCII), as MySQL compares column names.
std::vector<std::string> MakeUniqueColumnNames(const std::vector<std::string>& raw);

// F1, F2, ... for a table without a header row.
std::vector<std::string> GeneratedColumnNames(size_t count);

}  // namespace tabulift
