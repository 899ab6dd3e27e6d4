/*
 * Checks the value helpers of the workbook readers, one table-driven test per helper. They cover
 * date detection from format codes and XF tables, Excel serials in both date systems, numbers
 * written as text, UTF-16 and code-page decoding, and OOXML escapes. Each test streams its input
 * after the assertion, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sources/Unicode.h"
#include "sources/workbook/CellFormats.h"
#include "sources/workbook/ExcelDate.h"
#include "sources/workbook/NumberText.h"
#include "sources/workbook/XlsxWorkbook.h"

using namespace tabulift;

TEST(DateFormat, CodesThatShowDatesOrTimes) {
  struct Case {
    const char* code;
    bool date;
  };
  const Case cases[] = {
      {"yyyy-mm-dd", true},
      {"d/m/yy", true},
      {"DD.MM.YYYY", true},
      {"mmm d, yyyy", true},
      {"h:mm AM/PM", true},
      {"hh:mm:ss", true},
      {"mm:ss.0", true},
      {"[h]:mm:ss", true},
      {"[$-409]d-mmm-yy;@", true},
      {"yyyy\"年\"m\"月\"d\"日\"", true},
      {"General", false},
      {"0.00", false},
      {"#,##0;[Red]-#,##0", false},
      {"0.00E+00", false},
      {"@", false},
      {"0.00 \"days\"", false},
      {"[$€-407] #,##0.00", false},
      {"#,##0\\ \\h", false},
      {"_-* #,##0_-;\\-* #,##0_-", false},
      {"0 \\d\\a\\y\\s", false},
      {"[h]", false},
      {"[Red]0;[Blue]-0", false},
      {"\"unclosed", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDateFormatCode(c.code), c.date) << c.code;
}

TEST(DateFormat, BuiltInIdsAndWorkbookOverrides) {
  for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47}) EXPECT_TRUE(IsBuiltInDateFormat(id)) << id;
  for (int id : {0, 1, 2, 9, 10, 11, 12, 13, 23, 37, 44, 48, 49, 164}) EXPECT_FALSE(IsBuiltInDateFormat(id)) << id;

  // IsDateXf takes the position of an XF in the order AddXf was called, not its format id, so
  // index 1 here is the second XF, the one with id 14.
  CellFormats f;
  f.AddXf(0);    // General
  f.AddXf(14);   // built-in date
  f.AddXf(164);  // custom, defined below
  f.AddXf(165);  // custom number
  f.AddXf(14);   // built-in id that the workbook redefines
  // The custom formats are added after the XFs that name them; only Resolve links the two, so it
  // must run before any IsDateXf call.
  f.AddFormat(164, "dd/mm/yyyy hh:mm");
  f.AddFormat(165, "0.000");
  f.Resolve();
  EXPECT_FALSE(f.IsDateXf(0));
  EXPECT_TRUE(f.IsDateXf(1));
  EXPECT_TRUE(f.IsDateXf(2));
  EXPECT_FALSE(f.IsDateXf(3));
  EXPECT_FALSE(f.IsDateXf(99));  // no such XF: a plain number
  // A format the workbook defines under a built-in id replaces the built-in meaning, so id 14 as
  // "0.00" no longer marks a date.
  CellFormats redefined;
  redefined.AddXf(14);
  redefined.AddFormat(14, "0.00");
  redefined.Resolve();
  EXPECT_FALSE(redefined.IsDateXf(0));
}

TEST(ExcelDate, SerialsInBothDateSystems) {
  struct Case {
    double serial;
    bool date1904;
    DateTime want;
  };
  // The 1904 system is 1462 days behind the 1900 one: 43894.5883 there is 45356.5883 here. The
  // fraction 0.5883 × 86400 = 50829 s gives 14:07:09.
  const Case cases[] = {
      {45356.58830, false, {2024, 3, 5, 14, 7, 9}},
      {36585, false, {2000, 2, 29, 0, 0, 0}},
      {61, false, {1900, 3, 1, 0, 0, 0}},
      {60, false, {1900, 2, 28, 0, 0, 0}},  // Excel's 1900-02-29, which never was
      {59, false, {1900, 2, 28, 0, 0, 0}},
      {1, false, {1900, 1, 1, 0, 0, 0}},
      {15.25, false, {1900, 1, 15, 6, 0, 0}},
      {0.354166666666667, false, {1899, 12, 30, 8, 30, 0}},  // a time of day alone
      {0, false, {1899, 12, 30, 0, 0, 0}},
      {0.99999999, false, {1899, 12, 31, 0, 0, 0}},  // rounds up into the next day
      {2958465.99998, false, {9999, 12, 31, 23, 59, 58}},
      {0, true, {1904, 1, 1, 0, 0, 0}},
      {1, true, {1904, 1, 2, 0, 0, 0}},
      {43894.58830, true, {2024, 3, 5, 14, 7, 9}},
      {1.5, true, {1904, 1, 2, 12, 0, 0}},
  };
  for (const Case& c : cases) {
    auto got = SerialToDateTime(c.serial, c.date1904);
    ASSERT_TRUE(got.has_value()) << c.serial;
    EXPECT_EQ(*got, c.want) << c.serial << (c.date1904 ? " (1904)" : "");
    // In the 1900 system serials 59 and 60 give the same day, and fractions near midnight round
    // into the next day, so the round trip is checked only from 61 on. The 0.6 s tolerance allows
    // for rounding to whole seconds.
    if (c.serial >= 61 || c.date1904) {
      // Whole seconds convert back to the same serial.
      DateTime back = *got;
      EXPECT_NEAR(DateTimeToSerial(back, c.date1904), c.serial, 0.6 / 86400) << c.serial;
    }
  }
  // Serial 2958466 is one day past the last case, 9999-12-31, so it is out of range along with
  // negatives and NaN.
  for (double bad : {-1.0, -0.001, 2958466.0, 1e300, std::nan("")})
    EXPECT_FALSE(SerialToDateTime(bad, false).has_value()) << bad;
  // Under 1904 the same last day is reached 1462 serials earlier.
  EXPECT_FALSE(SerialToDateTime(2958466.0 - 1462, true).has_value());
  // Converting back skips Excel's phantom 29 February: 15 January is still 15, and 1 March is 61.
  EXPECT_DOUBLE_EQ(DateTimeToSerial({1900, 1, 15, 0, 0, 0}, false), 15);
  EXPECT_DOUBLE_EQ(DateTimeToSerial({1900, 3, 1, 0, 0, 0}, false), 61);
}

TEST(ExcelDate, IsoTextDropsMidnight) {
  // The time part is dropped only when hour, minute and second are all zero; a single second keeps
  // it.
  EXPECT_EQ(DateTimeText({2024, 3, 5, 14, 7, 9}), "2024-03-05 14:07:09");
  EXPECT_EQ(DateTimeText({2024, 3, 5, 0, 0, 0}), "2024-03-05");
  EXPECT_EQ(DateTimeText({1899, 12, 30, 0, 0, 1}), "1899-12-30 00:00:01");
}

// Numbers in a text column keep every digit a user sees in Excel: barcodes,
// IDs and phone numbers above all, never "4.00638E+12".
TEST(NumberText, WritesNumbersInFull) {
  struct Case {
    double value;
    const char* want;
  };
  // Integral values are written in full up to 2^53. 9007199254740993 is not a double, so the
  // nearest, ...992, is written. Other values keep 15 significant digits: 12345678.90123456
  // becomes 12345678.9012346, and 0.1 + 0.2 becomes 0.3. Exponents have at least two digits.
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1000, "1000"},
      {-42, "-42"},
      {4006381333931, "4006381333931"},
      {123456789012, "123456789012"},
      {4915112345678, "4915112345678"},
      {-5000000000, "-5000000000"},
      {4111111111111111, "4111111111111111"},  // integral: all digits, as an integer column has them
      {9007199254740993.0, "9007199254740992"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-1.0 / 3, "-0.333333333333333"},
      {265.17456, "265.17456"},
      {0.1 + 0.2, "0.3"},
      {123456.789012, "123456.789012"},
      {12345678.90123456, "12345678.9012346"},
      {99999999999.6, "99999999999.6"},
      {123456789012345.6, "123456789012346"},
      {0.0001, "0.0001"},
      {0.000123456789, "0.000123456789"},
      {-0.00098765, "-0.00098765"},
      // Where Excel itself writes an exponent.
      {0.00001, "1E-05"},
      {1.5e-10, "1.5E-10"},
      {1e-300, "1E-300"},
      {1e20, "1E+20"},
      {-1.23456789012345678e25, "-1.23456789012346E+25"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.want) << c.value;
}

TEST(TextEncoding, Utf16AndCodePages) {
  std::string out;
  {
    // The decoder is kept in a block so that out is checked only after it has gone. Between
    // AppendUnits calls it holds the first half of a surrogate pair; the lone low surrogate comes
    // out as U+FFFD.
    Utf16Decoder d(out);
    const uint8_t units[] = {'A', 0, 0xE9, 0, 0x3D, 0xD8};  // "A", "é", first half of U+1F600
    // The count is in 16-bit units, not bytes: three units for six bytes.
    d.AppendUnits(units, 3);
    const uint8_t rest[] = {0x00, 0xDE, 0x00, 0xDC};  // second half, then a lone low surrogate
    d.AppendUnits(rest, 2);
  }
  EXPECT_EQ(out, "Aé\xF0\x9F\x98\x80\xEF\xBF\xBD");

  CodepageDecoder cp;
  const uint8_t western[] = {'a', 0x80, 0xE9, 0x9F};
  out.clear();
  cp.Append(out, western, sizeof western);
  EXPECT_EQ(out, "a€éŸ");
  // The code page can change on a decoder already in use; later Append calls use the new one.
  cp.SetCodepage(1251);
  const uint8_t cyrillic[] = {0xEA, 0xEB, 0xFE, 0xF7};
  out.clear();
  cp.Append(out, cyrillic, sizeof cyrillic);
  EXPECT_EQ(out, "ключ");
  // Utf8Length counts characters, not bytes.
  EXPECT_EQ(Utf8Length("ключ€a"), 6u);
}

TEST(Xlsx, EscapedCharactersInText) {
  struct Case {
    std::string in, want;
  };
  // An escape needs exactly four hex digits in either case between "_x" and "_". "_x005F_" escapes
  // the underscore itself, and two surrogate escapes join into one character. Short, non-hex or
  // unfinished sequences stay as they are.
  const Case cases[] = {
      {"plain", "plain"}, {"a_x000D_b", "a\rb"}, {"_x005F_x000D_", "_x000D_"}, {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
      {"_x00e9_", "é"},   {"_x12_", "_x12_"},    {"_xZZZZ_", "_xZZZZ_"},       {"end_x", "end_x"},
  };
  for (const Case& c : cases) {
    // DecodeOoxmlEscapes rewrites its argument in place, so each case works on a copy.
    std::string s = c.in;
    DecodeOoxmlEscapes(s);
    EXPECT_EQ(s, c.want) << c.in;
  }
}
