/*
 * Writes a double as the text a text column stores. Integers within 64 bits keep every digit.
 * Other values are rounded by printf to 15 significant digits and rewritten either as a plain
 * decimal or in E notation, with trailing zeros dropped.
 */
#include "sources/workbook/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tabulift {

namespace {

constexpr int kSignificantDigits = 15;

// The upper bound is exclusive because 2^63 would overflow the cast, while -2^63 fits and is kept.
bool IsInt64(double v) { return v == std::trunc(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0; }

}  // namespace

std::string NumberText(double value) {
  if (!std::isfinite(value)) return "#NUM!";
  if (value == 0) return "0";  // -0 too
  if (IsInt64(value)) return std::to_string(static_cast<int64_t>(value));

  // "-d.ddddddddddddddde+XX": the digits rounded to 15, and the exponent.
  char buffer[40];
  // Writes one digit, a point, 14 more digits and the exponent: 0.1 gives "1.00000000000000e-01".
  // The loop then collects the 15 digits without the point.
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, value);
  std::string digits;
  const char* p = buffer;
  const bool negative = *p == '-';
  if (negative) ++p;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = negative ? "-" : "";
  // For 123.45 the exponent is 2, so 3 digits go before the point: "123.45". For 0.00012345 it is
  // -4, giving "0.00012345".
  if (exponent >= -4 && exponent < kSignificantDigits) {
    if (exponent < 0) {
      text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
      const auto whole = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        // A fraction rounded away pads the integer back with zeros: 100000000000000.4 gives
        // "100000000000000".
        text += digits + std::string(whole - digits.size(), '0');
      } else {
        text += digits.substr(0, whole) + "." + digits.substr(whole);
      }
    }
    return text;
  }
  text += digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  char tail[16];
  // The exponent has at least two digits, so 1.5e-10 gives "1.5E-10".
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + tail;
}

}  // namespace tabulift
