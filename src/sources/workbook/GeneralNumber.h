#pragma once

#include <string>

namespace tabulift {

// A number as Excel's General format shows it: at most 11 characters besides
// the sign, decimals rounded to fit and trailing zeros dropped; 12 or more
// integer digits, or magnitudes below 0.0001, in scientific form with a
// mantissa rounded to fit ("1E+20", "1.23457E+11", "1E-05").
// 1000 -> "1000", 0.1 -> "0.1", 1/3 -> "0.333333333".
std::string GeneralNumberText(double value);

}  // namespace tabulift
