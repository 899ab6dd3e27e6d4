#include "mysql/dump/DataValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "common/Error.h"
#include "common/ErrorKinds.h"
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
      EXPECT_EQ(e.Number(), error_kind::TypeMismatch);
      EXPECT_NE(e.Description().find("`photo`"), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find(std::to_string(type)), std::string::npos) << e.Description();
    }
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
