#include "mysql/dump/DataValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "common/Error.h"
#include "records/AdoType.h"

using namespace tabulift;

namespace {
Field F(int type, Value v) { return Field{"col", type, v}; }
}  // namespace

TEST(DataValue, LiteralPerGroup) {
  struct Case {
    Field fld;
    const char* want;
  };
  const DateTime when{2024, 3, 5, 14, 7, 9};
  const Case cases[] = {
      // Null first, whatever the type, also one without a literal form.
      {F(ado::VarWChar, Value::Null()), "NULL"},
      {F(ado::WChar, Value::Null()), "NULL"},
      {F(ado::Binary, Value::Null()), "NULL"},
      // Integers.
      {F(ado::Integer, Value::OfInteger(42)), "42"},
      {F(ado::Integer, Value::OfInteger(-7)), "-7"},
      {F(ado::BigInt, Value::OfInteger(std::numeric_limits<int64_t>::min())), "-9223372036854775808"},
      {F(ado::UnsignedTinyInt, Value::OfInteger(200)), "200"},
      // Fractional: blank before non-negative, always a point.
      {F(ado::Double, Value::OfDouble(42)), " 42.0"},
      {F(ado::Double, Value::OfDouble(2.5)), " 2.5"},
      {F(ado::Double, Value::OfDouble(-2.5)), "-2.5"},
      {F(ado::Double, Value::OfDouble(-3)), "-3.0"},
      {F(ado::Double, Value::OfDouble(0)), " 0.0"},
      {F(ado::Double, Value::OfDouble(-0.0)), " 0.0"},
      {F(ado::Double, Value::OfDouble(1234.5678)), " 1234.5678"},
      {F(ado::Double, Value::OfDouble(0.1 + 0.2)), " 0.3"},  // 15 significant digits
      {F(ado::Double, Value::OfDouble(0.5)), " 0.5"},
      {F(ado::Double, Value::OfDouble(0.000012)), " 0.000012"},
      {F(ado::Double, Value::OfDouble(123456789012345.0)), " 123456789012345.0"},
      // Beyond fixed notation the mantissa keeps its point, so MySQL reads a number.
      {F(ado::Double, Value::OfDouble(1e20)), " 1.0E+20"},
      {F(ado::Double, Value::OfDouble(-1.5e-7)), "-1.5E-7"},
      {F(ado::Double, Value::OfDouble(std::nan(""))), "NULL"},
      {F(ado::Single, Value::OfDouble(0.1f)), " 0.1"},  // 7 significant digits
      {F(ado::Currency, Value::OfDouble(12.5)), " 12.5"},
      {F(ado::Decimal, Value::OfInteger(12)), " 12.0"},
      {F(ado::Numeric, Value::OfInteger(-12)), "-12.0"},
      // Booleans.
      {F(ado::Boolean, Value::OfBoolean(true)), "1"},
      {F(ado::Boolean, Value::OfBoolean(false)), "0"},
      // Date-times, with and without a time of day; a time alone sits on day zero.
      {F(ado::Date, Value::OfDateTime(when)), "'2024-03-05 14:07:09'"},
      {F(ado::DBTimeStamp, Value::OfDateTime({2024, 12, 31, 0, 0, 0})), "'2024-12-31 00:00:00'"},
      {F(ado::Date, Value::OfDateTime({1899, 12, 30, 8, 30, 0})), "'1899-12-30 08:30:00'"},
      // Character: backslash doubled before apostrophes are escaped.
      {F(ado::VarWChar, Value::OfText("O'Brien")), "'O\\'Brien'"},
      {F(ado::VarChar, Value::OfText("C:\\data")), "'C:\\\\data'"},
      {F(ado::LongVarWChar, Value::OfText("\\'")), "'\\\\\\''"},
      {F(ado::Char, Value::OfText("")), "''"},
      {F(ado::VarWChar, Value::OfText("say \"hi\"\tnow")), "'say \"hi\"\tnow'"},
      {F(ado::VarWChar, Value::OfText("a\nb")), "'a\nb'"},
      // CR, NUL and Ctrl-Z would not survive the mysql client raw.
      {F(ado::VarWChar, Value::OfText("a\r\nb")), "'a\\r\nb'"},
      {F(ado::VarWChar, Value::OfText(std::string_view("x\0y\x1az", 5))), "'x\\0y\\Zz'"},
      {F(ado::VarWChar, Value::OfText("Grüße ✓")), "'Grüße ✓'"},
  };
  for (const Case& c : cases) EXPECT_EQ(DataValue(c.fld), c.want) << "type " << c.fld.Type;
}

TEST(DataValue, ValueWithoutLiteralFormStopsWithItsColumnAndType) {
  for (int type : {ado::WChar, ado::Binary, 0, 72}) {
    try {
      DataValue(Field{"photo", type, Value::OfText("x")});
      FAIL() << "type " << type << " gave a literal";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), kUnsupportedTypeError);
      EXPECT_NE(e.Description().find("`photo`"), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find(std::to_string(type)), std::string::npos) << e.Description();
    }
  }
}

TEST(DataValue, FractionalTextReadsBackAsTheSameNumber) {
  // Whatever layout is chosen, the text must parse to the value rounded to 15 digits.
  for (double v : {1.0 / 3, 2.0 / 3 * 1e10, 6.02214076e23, 1.602e-19, 99999999999999.9, 1e15, 1e-5, 123.456e-6}) {
    std::string s;
    AppendFractional(s, v, 15);
    char want[40];
    std::snprintf(want, sizeof want, "%.14e", v);
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), std::strtod(want, nullptr)) << s;
    EXPECT_NE(s.find('.'), std::string::npos) << s;
  }
}

TEST(DataValue, FractionalTextMatchesPrintfRoundingAcrossManyValues) {
  // Short decimals take a fast path and long ones the rounding path; both must
  // give what %.15g gives (in the range where %g writes no exponent).
  std::mt19937_64 rnd(7);
  for (int i = 0; i < 200000; ++i) {
    double v;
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
    if (std::fabs(v) < 1e-4 || std::fabs(v) >= 1e14) continue;
    char ref[40];
    std::snprintf(ref, sizeof ref, "%.15g", v);
    std::string want = (v < 0 ? "" : " ") + std::string(ref);
    if (want.find('.') == std::string::npos) want += ".0";
    std::string got;
    AppendFractional(got, v, 15);
    ASSERT_EQ(got, want) << "value " << ref;
  }
}

TEST(DataValue, EscapesFoundAtEveryPositionOfLongText) {
  // The scan for characters to escape runs in blocks; none may slip between them.
  const std::pair<char, std::string> specials[] = {
      {'\\', "\\\\"}, {'\'', "\\'"}, {'\r', "\\r"}, {'\0', "\\0"}, {'\x1a', "\\Z"}};
  for (const auto& [c, escaped] : specials) {
    for (size_t pos = 0; pos < 40; ++pos) {
      std::string text(40, 'a');
      text[pos] = c;
      text[39 - pos] = c;
      std::string want = "'";
      for (char t : text) want += t == c ? escaped : std::string(1, t);
      want += "'";
      EXPECT_EQ(DataValue(Field{"t", ado::VarWChar, Value::OfText(text)}), want) << int(c) << " at " << pos;
    }
  }
}

TEST(DataValue, TheServerRouteStoresWhatTheLiteralReadsBackAs) {
  EXPECT_EQ(SignificantDouble(265.17456000000004, 15), 265.17456);
  EXPECT_EQ(SignificantDouble(1.0 / 3, 15), 0.333333333333333);
  EXPECT_EQ(SignificantDouble(-2.0 / 3 * 1e20, 15), -6.66666666666667e19);
  EXPECT_EQ(SignificantDouble(1.0 / 3, 7), 0.3333333);
  std::mt19937_64 rnd(11);
  for (int i = 0; i < 100000; ++i) {
    double v = std::ldexp(static_cast<double>(rnd() >> 11), static_cast<int>(rnd() % 200) - 120);
    if (i % 2) v = -v;
    if (i % 5 == 0) v = static_cast<double>(static_cast<int64_t>(rnd() % 1000000000)) / std::pow(10.0, rnd() % 9);
    for (int digits : {15, 7}) {
      std::string text;
      AppendFractional(text, v, digits);
      ASSERT_EQ(SignificantDouble(v, digits), std::strtod(text.c_str(), nullptr)) << text << " " << digits;
    }
  }
}
