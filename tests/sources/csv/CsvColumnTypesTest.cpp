/*
 * Checks how a CSV column's type is found and used. ClassifyCsvValue gives each text a CsvType
 * with its parsed value, and WidenCsvType joins the types of a column's values. AdoTypeOf maps the
 * result to an ado code, and CsvCellValue turns each cell into a Value of the column's kind.
 * Widening must give the same column type whatever order the rows come in.
 */
#include "sources/csv/CsvColumnTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "records/AdoType.h"

using namespace tabulift;
using T = CsvType;

TEST(CsvColumnTypes, ClassifiesEachValue) {
  struct Case {
    std::string text;
    CsvType want;
  };
  // Integer covers the 32-bit range. BigInt goes beyond it up to 15 significant digits, so
  // 1000000000000000000 qualifies, and WideBigInt takes 16 to 19 digits inside int64; anything
  // past int64 is Text. Decimals are Double up to 15 significant digits, with leading zeros after
  // the point not counting, and Text from 16 digits on. Dates must be zero-padded real calendar
  // days, with a space before an optional time.
  const Case cases[] = {
      {"0", T::Integer},
      {"42", T::Integer},
      {"-7", T::Integer},
      {"2147483647", T::Integer},
      {"-2147483648", T::Integer},
      {"2147483648", T::BigInt},
      {"-2147483649", T::BigInt},
      {"123456789012345", T::BigInt},
      {"1000000000000000000", T::BigInt},  // one significant digit
      {"1234567890123456", T::WideBigInt},
      {"9223372036854775807", T::WideBigInt},
      {"-9223372036854775808", T::WideBigInt},
      {"9223372036854775808", T::Text},
      {"-9223372036854775809", T::Text},
      {"12345678901234567890123", T::Text},
      // Numbers whose text would be lost.
      {"007", T::Text},
      {"00", T::Text},
      {"-01", T::Text},
      {"+1", T::Text},
      {"-0", T::Text},
      {"1,000", T::Text},
      {" 1", T::Text},
      {"1 ", T::Text},
      {"1e5", T::Text},
      {"1.5E3", T::Text},
      {"0x1F", T::Text},
      {"-", T::Text},
      {"", T::Text},
      {"--1", T::Text},
      // Decimals.
      {"0.5", T::Double},
      {"-0.5", T::Double},
      {".5", T::Double},
      {"-.25", T::Double},
      {"12.50", T::Double},
      {"0.0", T::Double},
      {"1234.5678", T::Double},
      {"123456789012.345", T::Double},
      {"0.000000000000000000000000123456789012345", T::Double},
      {"1000000000000000000000000.5", T::Text},  // 26 significant digits
      {"1234567890123.4567", T::Text},
      {"0.1234567890123456", T::Text},
      {"-0.0", T::Text},
      {"-.0", T::Text},
      {"00.5", T::Text},
      {"5.", T::Text},
      {".", T::Text},
      {"1.2.3", T::Text},
      {"1.5 ", T::Text},
      {"NaN", T::Text},
      {"inf", T::Text},
      {"1" + std::string(400, '0') + ".0", T::Text},  // beyond a double's range
      {"0." + std::string(400, '0') + "1", T::Text},  // below it
      // Dates and times.
      {"2024-03-05", T::DateTime},
      {"2024-02-29", T::DateTime},
      {"2000-02-29", T::DateTime},
      {"2024-03-05 14:07", T::DateTime},
      {"2024-03-05 23:59:59", T::DateTime},
      {"0001-01-01 00:00:00", T::DateTime},
      {"9999-12-31", T::DateTime},
      {"2023-02-29", T::Text},
      {"1900-02-29", T::Text},
      {"2024-04-31", T::Text},
      {"2024-13-01", T::Text},
      {"2024-00-10", T::Text},
      {"2024-01-00", T::Text},
      {"0000-01-01", T::Text},
      {"2024-03-05 24:00", T::Text},
      {"2024-03-05 12:60", T::Text},
      {"2024-03-05 12:00:60", T::Text},
      {"2024-3-5", T::Text},
      {"2024-03-05T14:07:09", T::Text},
      {"2024-03-05 14:07:9", T::Text},
      {"2024-03-05 ", T::Text},
      {"05.03.2024", T::Text},
      {"2024/03/05", T::Text},
      {"text", T::Text},
      {"Müller", T::Text},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyCsvValue(c.text).type, c.want) << "'" << c.text << "'";
}

TEST(CsvColumnTypes, ClassifyingReadsTheValue) {
  // The parsed value comes from the same call: integer holds the int64, number the double, and
  // date the fields, with missing seconds or time as zero.
  EXPECT_EQ(ClassifyCsvValue("-2147483649").integer, -2147483649LL);
  EXPECT_EQ(ClassifyCsvValue("-9223372036854775808").integer, INT64_MIN);
  EXPECT_DOUBLE_EQ(ClassifyCsvValue("-.25").number, -0.25);
  EXPECT_EQ(ClassifyCsvValue("2024-03-05 14:07").date, (DateTime{2024, 3, 5, 14, 7, 0}));
  EXPECT_EQ(ClassifyCsvValue("1999-12-31").date, (DateTime{1999, 12, 31, 0, 0, 0}));
}

TEST(CsvColumnTypes, DecimalsReadAsTheNearestDouble) {
  // Short decimals take a quicker road than the library's parser; both must
  // give the same double.
  std::mt19937_64 random(42);
  // Each round builds a decimal of 1 to 15 digits with the point at a random place. It gets a
  // leading "0." when the point comes first and a "5" when the point comes last, and the result is
  // compared with strtod through ==.
  for (int i = 0; i < 200000; ++i) {
    int digits = 1 + static_cast<int>(random() % 15);
    std::string s = std::to_string(random() % 1000000000000000ULL).substr(0, static_cast<size_t>(digits));
    // A leading zero before more digits would make the value Text, so it becomes 1; a lone "0" is
    // kept.
    if (s.size() > 1 && s[0] == '0') s[0] = '1';
    size_t point = random() % (s.size() + 1);
    s.insert(point, point == 0 ? "0." : ".");
    if (s.back() == '.') s += "5";
    if (random() % 2) s.insert(0, "-");
    CsvCell cell = ClassifyCsvValue(s);
    // Values the classifier keeps as text are skipped, such as a 15-digit string that gained a
    // trailing 5.
    if (cell.type != T::Double) continue;  // e.g. "-0.0"
    EXPECT_EQ(cell.number, std::strtod(s.c_str(), nullptr)) << s;
  }
}

TEST(CsvColumnTypes, WideningJoinsColumnValues) {
  struct Case {
    CsvType a, b, want;
  };
  const Case cases[] = {
      {T::Null, T::Integer, T::Integer},
      {T::Null, T::Null, T::Null},
      {T::Integer, T::BigInt, T::BigInt},
      {T::Integer, T::WideBigInt, T::WideBigInt},
      {T::Integer, T::Double, T::Double},
      {T::BigInt, T::Double, T::Double},
      // A double would round a 16-digit integer.
      {T::WideBigInt, T::Double, T::Text},
      {T::DateTime, T::DateTime, T::DateTime},
      {T::DateTime, T::Integer, T::Text},
      {T::DateTime, T::Double, T::Text},
      {T::Text, T::Integer, T::Text},
      {T::Text, T::Null, T::Text},
  };
  for (const Case& c : cases) {
    // Both orders are checked, since widening must not depend on the order of its arguments.
    EXPECT_EQ(WidenCsvType(c.a, c.b), c.want) << int(c.a) << "," << int(c.b);
    EXPECT_EQ(WidenCsvType(c.b, c.a), c.want) << int(c.b) << "," << int(c.a);
  }
  // The order in which rows arrive must not matter.
  const CsvType all[] = {T::Null, T::Integer, T::BigInt, T::WideBigInt, T::Double, T::DateTime, T::Text};
  // All 343 triples of the seven types must give the same result whichever way they are grouped.
  for (CsvType a : all)
    for (CsvType b : all)
      for (CsvType c : all)
        EXPECT_EQ(WidenCsvType(WidenCsvType(a, b), c), WidenCsvType(a, WidenCsvType(b, c)))
            << int(a) << "," << int(b) << "," << int(c);
}

// Both integer widths share BigInt and a column of only nulls is VarWChar; the second argument
// chooses LongVarWChar for a Text column.
TEST(CsvColumnTypes, AdoCodes) {
  EXPECT_EQ(AdoTypeOf(T::Integer, false), ado::Integer);
  EXPECT_EQ(AdoTypeOf(T::BigInt, false), ado::BigInt);
  EXPECT_EQ(AdoTypeOf(T::WideBigInt, false), ado::BigInt);
  EXPECT_EQ(AdoTypeOf(T::Double, false), ado::Double);
  EXPECT_EQ(AdoTypeOf(T::DateTime, false), ado::Date);
  EXPECT_EQ(AdoTypeOf(T::Null, false), ado::VarWChar);
  EXPECT_EQ(AdoTypeOf(T::Text, false), ado::VarWChar);
  EXPECT_EQ(AdoTypeOf(T::Text, true), ado::LongVarWChar);
}

TEST(CsvColumnTypes, ValuesTakeTheColumnsKind) {
  // The cell classified as Integer comes back as the Double 42.0 because the column is Double, and
  // a Text column keeps 007 as written.
  Value v = CsvCellValue(T::Double, ClassifyCsvValue("42"), "42");
  EXPECT_EQ(v.kind, Value::Kind::Double);
  EXPECT_EQ(v.number, 42.0);
  v = CsvCellValue(T::BigInt, ClassifyCsvValue("7"), "7");
  EXPECT_EQ(v.kind, Value::Kind::Integer);
  EXPECT_EQ(v.integer, 7);
  v = CsvCellValue(T::Text, ClassifyCsvValue("007"), "007");
  EXPECT_EQ(v.kind, Value::Kind::Text);
  EXPECT_EQ(v.text, "007");
  v = CsvCellValue(T::DateTime, ClassifyCsvValue("2024-02-29 08:30"), "2024-02-29 08:30");
  EXPECT_EQ(v.kind, Value::Kind::DateTime);
  EXPECT_EQ(v.date, (DateTime{2024, 2, 29, 8, 30, 0}));
}
