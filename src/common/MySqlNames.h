#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulift {

// The longest table or column name MySQL takes, in characters.
constexpr size_t kMaxNameLength = 64;

// The one rule that turns a table or column name into one MySQL accepts, so
// that the dump and the server store the same names. UTF-8 in, UTF-8 out:
// control characters become blanks; characters outside the Basic
// Multilingual Plane (which identifiers cannot hold) and bytes that are not
// UTF-8 become '_'; the name is cut to `maxChars` characters and loses its
// trailing blanks. A name left empty becomes `fallback` (a valid name).
std::string ValidMySqlName(std::string_view name, std::string_view fallback, size_t maxChars = kMaxNameLength);

// The name as MySQL compares identifiers that differ only in case (column
// names always, table names on servers with lower_case_table_names 1 or 2):
// every character lower-cased by the server's own utf8mb3_general_ci table,
// which folds Ä to ä but not Ä to A.
std::string FoldedMySqlName(std::string_view name);

}  // namespace tabulift
