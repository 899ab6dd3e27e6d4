/*
 * Quotes MySQL names with backticks and gives the table name that the dump and the server route
 * both use for a chosen target.
 */
#include "mysql/dialect/SqlName.h"

#include "common/MySqlNames.h"

namespace tabulift {

void AppendQuotedName(std::string& out, std::string_view name) {
  out.push_back('`');
  for (char c : name) {
    if (c == '`') out.push_back('`');
    out.push_back(c);
  }
  out.push_back('`');
}

std::string QuotedName(std::string_view name) {
  std::string s;
  AppendQuotedName(s, name);
  return s;
}

// Only leading blanks are cut here; the other rules are left to ValidMySqlName, which is given
// "Table" as its second argument.
std::string TableName(std::string_view target) {
  const size_t first = target.find_first_not_of(' ');
  if (first != std::string_view::npos) target.remove_prefix(first);
  return ValidMySqlName(target, "Table");
}

}  // namespace tabulift
