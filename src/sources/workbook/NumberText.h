#pragma once

#include <string>

namespace tabulift {

// A number of a text column (one that also holds text) as it must reach the
// table: in full, never as Excel's 11-character General display, which turns
// a barcode such as 4006381333931 into "4.00638E+12". Integral values within
// 64 bits keep all their digits, as an integer column would store them;
// others keep 15 significant digits (what Excel holds and shows), without an
// exponent from 0.0001 up, in Excel's exponent form below that and for
// integral values beyond 64 bits ("1.5E-10", "1E+20").
// 4006381333931 -> "4006381333931", 1/3 -> "0.333333333333333".
std::string NumberText(double value);

}  // namespace tabulift
