#pragma once

#include <string>
#include <string_view>

namespace tabulift {

// A database, table or column name between backticks, with a backtick inside
// the name doubled so that no name can end the quoting early.
void AppendQuotedName(std::string& out, std::string_view name);
std::string QuotedName(std::string_view name);

}  // namespace tabulift
