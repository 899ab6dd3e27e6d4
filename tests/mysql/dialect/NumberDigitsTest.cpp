/*
 * Tests that AppendFractional writes a double rounded to a given number of significant digits,
 * always with a decimal point and a blank before non-negative values. They also check that
 * SignificantDouble returns exactly the number that this text parses back to, so both routes store
 * the same value.
 */
#include "mysql/dialect/NumberDigits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace tabulift;

TEST(NumberDigits, FractionalTextReadsBackAsTheSameNumber) {
  // Whatever layout is chosen, the text must parse to the value rounded to 15 digits.
  for (double v : {1.0 / 3, 2.0 / 3 * 1e10, 6.02214076e23, 1.602e-19, 99999999999999.9, 1e15, 1e-5, 123.456e-6}) {
    std::string s;
    AppendFractional(s, v, 15);
    char want[40];
    // %.14e writes one digit before the point and 14 after, which is 15 significant digits, the
    // reference the text must round to.
    std::snprintf(want, sizeof want, "%.14e", v);
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), std::strtod(want, nullptr)) << s;
    // A point must appear even for whole values such as 1e15, so the literal reads back as a
    // fractional number.
    EXPECT_NE(s.find('.'), std::string::npos) << s;
  }
}

TEST(NumberDigits, FractionalTextMatchesPrintfRoundingAcrossManyValues) {
  // Short decimals take a fast path and long ones the rounding path; both must
  // give what %.15g gives (in the range where %g writes no exponent).
  std::mt19937_64 rnd(7);
  for (int i = 0; i < 200000; ++i) {
    double v;
    // The three shapes are short decimals with up to 8 fraction digits, 53-bit integers scaled by
    // powers of two (long binary fractions), and thirds that never terminate.
    switch (i % 3) {
      case 0:
        v = static_cast<double>(static_cast<int64_t>(rnd() % 2000000001) - 1000000000) / std::pow(10.0, rnd() % 9);
        break;
      case 1:
        v = std::ldexp(static_cast<double>(rnd() >> 11), -static_cast<int>(rnd() % 60));
        break;
      default:
        v = (static_cast<double>(rnd() % 100000000) + 0.5) / 3.0;
        break;
    }
    // This skips values where %.15g would switch to exponent notation and so could not serve as
    // the reference.
    if (std::fabs(v) < 1e-4 || std::fabs(v) >= 1e14) continue;
    char ref[40];
    std::snprintf(ref, sizeof ref, "%.15g", v);
    // The blank goes before non-negative values to match AppendFractional's sign column.
    std::string want = (v < 0 ? "" : " ") + std::string(ref);
    if (want.find('.') == std::string::npos) want += ".0";
    std::string got;
    AppendFractional(got, v, 15);
    ASSERT_EQ(got, want) << "value " << ref;
  }
}

TEST(NumberDigits, TheServerRouteStoresWhatTheLiteralReadsBackAs) {
  EXPECT_EQ(SignificantDouble(265.17456000000004, 15), 265.17456);
  EXPECT_EQ(SignificantDouble(1.0 / 3, 15), 0.333333333333333);
  EXPECT_EQ(SignificantDouble(-2.0 / 3 * 1e20, 15), -6.66666666666667e19);
  EXPECT_EQ(SignificantDouble(1.0 / 3, 7), 0.3333333);
  std::mt19937_64 rnd(11);
  for (int i = 0; i < 100000; ++i) {
    // rnd() >> 11 leaves a 53-bit integer, which a double holds exactly, and it is scaled by
    // 2^-120 up to 2^79.
    double v = std::ldexp(static_cast<double>(rnd() >> 11), static_cast<int>(rnd() % 200) - 120);
    if (i % 2) v = -v;
    // Every fifth value is replaced by a short decimal so that the fast path is also covered.
    if (i % 5 == 0) v = static_cast<double>(static_cast<int64_t>(rnd() % 1000000000)) / std::pow(10.0, rnd() % 9);
    for (int digits : {15, 7}) {
      std::string text;
      AppendFractional(text, v, digits);
      ASSERT_EQ(SignificantDouble(v, digits), std::strtod(text.c_str(), nullptr)) << text << " " << digits;
    }
  }
}
