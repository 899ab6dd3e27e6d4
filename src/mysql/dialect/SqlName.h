#pragma once

#include <string>
#include <string_view>

namespace tabulift {

// A database, table or column name between backticks, with a backtick inside
// the name doubled so that no name can end the quoting early.
void AppendQuotedName(std::string& out, std::string_view name);
std::string QuotedName(std::string_view name);

// The MySQL table a chosen target name stands for, the same in the dump and
// on the server: without leading and trailing blanks, then made valid by the
// name rule (control characters, characters outside the BMP, 64
// characters); a blank name becomes "Table".
std::string TableName(std::string_view target);

}  // namespace tabulift
