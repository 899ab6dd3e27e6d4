// What the first reading records beside each column's type: the value that
// settled it, the range of whole numbers, and the exact narrower types the
// values allow. Read in one pass and in two halves at once, it must be the same.
#include <gtest/gtest.h>

#include "common/Error.h"
#include "sources/csv/ByteSource.h"
#include "sources/csv/CsvProfile.h"

using namespace tabulift;

namespace {

std::string Describe(const ColumnEvidence& e) {
  std::string s = "row " + std::to_string(e.row) + " '" + e.value + "'";
  if (e.whole) s += " whole " + std::to_string(e.least) + ".." + std::to_string(e.greatest);
  if (e.decimal) s += " decimal " + std::to_string(e.intDigits) + "." + std::to_string(e.fracDigits);
  if (e.truth) s += " truth";
  if (e.dateOnly) s += " date";
  if (e.timeOnly) s += " time";
  return s;
}

std::string Profiled(const std::string& text, uint64_t splitSize) {
  CsvOptions options;
  options.header = true;
  options.splitSize = splitSize;
  MemoryByteSource source(text);
  CsvProfile p = ProfileCsv(source, options);
  return Describe(p.evidence.at(0));
}

TEST(CsvEvidence, NamesTheValueThatSettledTheTypeAndWhatTheValuesAllow) {
  struct Case {
    const char* column;  // one column, under a header line
    const char* expected;
  } cases[] = {
      {"n\n5\n-3\n12\n", "row 2 '5' whole -3..12 decimal 2.0"},
      // Settled as text where the first word came, not at the first value.
      {"n\n1\n2\nN/A\n4\n", "row 4 'N/A'"},
      // Beyond 32 bits at row 3; a double stays a decimal of its digits.
      {"n\n1\n9876543210\n", "row 3 '9876543210' whole 1..9876543210 decimal 10.0"},
      {"n\n12.50\n7.05\n1000\n", "row 2 '12.50' decimal 4.2"},
      {"n\n0.5\n-.25\n", "row 2 '0.5' decimal 0.2"},
      // More digits than a double keeps: text by default, exact as a decimal.
      {"n\n12345678901234567.891\n1.5\n", "row 2 '12345678901234567.891' decimal 17.3"},
      // A wide integer and a fraction: text, yet every value is a decimal.
      {"n\n12345678901234567\n0.5\n", "row 3 '0.5' decimal 17.1"},
      // Leading zeros and negative zero would lose what is written.
      {"n\n007\n1.5\n", "row 2 '007'"},
      {"n\n-0.0\n1.5\n", "row 2 '-0.0'"},
      {"n\nTRUE\nfalse\nYes\nno\n", "row 2 'TRUE' truth"},
      {"n\nTRUE\nmaybe\n", "row 2 'TRUE'"},
      {"n\n2024-01-03\n2024-02-29\n", "row 2 '2024-01-03' date"},
      {"n\n2024-01-03\n2024-02-29 10:00\n", "row 2 '2024-01-03'"},
      {"n\n09:30\n17:45:10\n838:59:59\n", "row 2 '09:30' time"},
      {"n\n09:30\n24:60\n", "row 2 '09:30'"},
      // A number then a date: text from the date on.
      {"n\n1\n2024-01-03\n", "row 3 '2024-01-03'"},
      // Nulls do not vote; a quoted empty string is text.
      {"n\n\n\n", "row 0 ''"},
      {"n\n\"\"\n1\n", "row 2 ''"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Profiled(c.column, 0), c.expected) << c.column;
    EXPECT_EQ(Profiled(c.column, 1), c.expected) << c.column << " (in halves)";
  }
}

TEST(CsvEvidence, HalvesJoinAtTheRowWhereTheWholeFileSettled) {
  // The first half is whole numbers; the second half turns double at "2.5"
  // and text only at "x" (row 44): the file is text from there, whichever half saw
  // what first. With dates, the second half alone is dates until "2024-01-03"
  // turns the whole file text.
  std::string lines = "n\n";
  for (int i = 0; i < 40; ++i) lines += std::to_string(i) + "\n";
  const std::string numbers = lines + "2.5\n7\nx\n8\n";
  EXPECT_EQ(Profiled(numbers, 0), "row 44 'x'");
  EXPECT_EQ(Profiled(numbers, 1), "row 44 'x'");
  const std::string dates = lines + "2024-01-03\n2024-01-04\n";
  EXPECT_EQ(Profiled(dates, 0), "row 42 '2024-01-03'");
  EXPECT_EQ(Profiled(dates, 1), "row 42 '2024-01-03'");
}

}  // namespace
