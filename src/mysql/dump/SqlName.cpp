/*
 * Quotes a name by doubling each backtick inside it, so a`b becomes `a``b`; QuotedName returns
 * that as a new string.
 */
#include "mysql/dump/SqlName.h"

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

}  // namespace tabulift
