#pragma once

#include <string_view>

namespace tabulift {

// s without the leading and trailing characters listed in blanks. Names the
// user types are used trimmed of spaces only, hence the default; XML text
// passes its own whitespace.
constexpr std::string_view Trimmed(std::string_view s, std::string_view blanks = " ") {
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace tabulift
