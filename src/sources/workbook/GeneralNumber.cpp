#include "sources/workbook/GeneralNumber.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tabulift {

namespace {

constexpr int kWidth = 11;

void TrimFraction(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
}

// "d.dddddE+xx" with as many mantissa decimals as the width leaves.
std::string Scientific(double a) {
  char buffer[64];
  for (int decimals = 5; decimals >= 0; --decimals) {
    std::snprintf(buffer, sizeof buffer, "%.*E", decimals, a);
    const char* e = std::strchr(buffer, 'E');
    std::string mantissa(buffer, static_cast<size_t>(e - buffer));
    TrimFraction(mantissa);
    std::string text = mantissa + e;  // printf writes at least two exponent digits
    if (static_cast<int>(text.size()) <= kWidth || decimals == 0) return text;
  }
  return buffer;
}

}  // namespace

std::string GeneralNumberText(double value) {
  if (std::isnan(value)) return "#NUM!";
  if (value == 0) return "0";
  std::string sign = value < 0 ? "-" : "";
  double a = std::fabs(value);
  if (std::isinf(a)) return sign + "#NUM!";
  if (a < 1e-4) return sign + Scientific(a);
  if (a < 1e11) {
    int integerDigits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    int decimals = kWidth - 1 - integerDigits;
    if (decimals < 0) decimals = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, a);
    std::string text = buffer;
    TrimFraction(text);
    // Rounding may carry into a twelfth digit (99999999999.6): then it no
    // longer fits and goes scientific like any other 12-digit number.
    size_t point = text.find('.');
    if ((point == std::string::npos ? text.size() : point) <= static_cast<size_t>(kWidth)) return sign + text;
  }
  return sign + Scientific(a);
}

}  // namespace tabulift
