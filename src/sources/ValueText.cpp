/*
 * Splits plain decimal text into a sign, integer digits and fraction digits, and refuses forms
 * whose text would not come back the same when rebuilt from those parts.
 */
#include "sources/ValueText.h"

namespace tabulift {

std::optional<PlainDecimal> ParsePlainDecimal(std::string_view s) {
  PlainDecimal d;
  size_t i = 0;
  if (i < s.size() && s[i] == '-') {
    d.negative = true;
    ++i;
  }
  const size_t intStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  d.intPart = s.substr(intStart, i - intStart);
  if (i < s.size()) {
    if (s[i] != '.') return std::nullopt;
    d.fracPart = s.substr(i + 1);
    // Example: "5." has a dot but an empty fraction and is refused; "-12.50" gives negative, "12"
    // and "50".
    if (d.fracPart.empty()) return std::nullopt;
    for (char c : d.fracPart)
      if (!IsDigit(c)) return std::nullopt;
  }
  // A lone "-" is refused here.
  if (d.intPart.empty() && d.fracPart.empty()) return std::nullopt;
  if (d.intPart.size() > 1 && d.intPart[0] == '0') return std::nullopt;  // "007": the zeros would be lost
  if (d.intPart == "0") d.intPart = {};
  if (d.negative && d.intPart.empty() && d.fracPart.find_first_not_of('0') == std::string_view::npos)
    return std::nullopt;  // "-0", "-0.00": the sign would be lost
  return d;
}

}  // namespace tabulift
