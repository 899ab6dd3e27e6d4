/*
 * Tests SheetBuilder, which gathers cells added by row and column in any order and builds one
 * record set for the data area they span. Each column's type is chosen from every cell in it, and
 * mixed columns turn numbers, dates and booleans into text. Build(true) takes the area's first row
 * as field names, and Build(false) names the fields F1 onward. An ExpansionBudget, which several
 * builders may share, makes adds or builds throw once its cell or text limit is passed. Shared
 * strings are referenced from the SharedStrings table rather than copied into each cell.
 */
#include "sources/workbook/SheetBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "sources/workbook/NumberText.h"

using namespace tabulift;
using test::Render;
using test::Table;

namespace {

// One column of cells added in order, read with a header row "c".
Table OneColumn(const std::function<void(SheetBuilder&)>& add, bool date1904 = false) {
  // Index 0 of the shared table is "sharedlong", closed off by EndString, for the cases that add
  // shared text.
  SharedStrings shared;
  shared.Arena() = "sharedlong";
  shared.EndString();
  SheetBuilder b(&shared, date1904);
  b.AddText(0, 0, "c");
  add(b);
  return Render(*b.Build(true));
}

}  // namespace

TEST(SheetBuilder, ColumnTypeFollowsEveryCell) {
  const std::string long256(256, 'x');
  const std::string long255utf8 = std::string(250, 'x') + "ééééé";  // 255 characters, 260 bytes
  struct Case {
    const char* what;
    std::function<void(SheetBuilder&)> add;
    Table want;
    bool date1904 = false;
  };
  const std::vector<Case> cases = {
      {"integers",
       [](SheetBuilder& b) {
         b.AddNumber(1, 0, 1, false);
         // -2147483648 still fits in 32 bits, so the column keeps the integer type of the first
         // case.
         b.AddNumber(2, 0, -2147483648.0, false);
       },
       {{"c:3"}, {"1"}, {"-2147483648"}}},
      {"past 32 bits",
       [](SheetBuilder& b) {
         b.AddNumber(1, 0, 1, false);
         // 2147483648 is one past the 32-bit range, so the column takes another type.
         b.AddNumber(2, 0, 2147483648.0, false);
       },
       {{"c:20"}, {"1"}, {"2147483648"}}},
      {"past 64 bits",
       [](SheetBuilder& b) {
         b.AddNumber(1, 0, 1, false);
         // 1e19 lies past the signed 64-bit maximum of about 9.22e18, so it is read as a double
         // and written "1e+19".
         b.AddNumber(2, 0, 1e19, false);
       },
       {{"c:5"}, {"1"}, {"1e+19"}}},
      {"fractions",
       [](SheetBuilder& b) {
         b.AddNumber(1, 0, 7, false);
         b.AddNumber(2, 0, 0.5, false);
       },
       {{"c:5"}, {"7"}, {"0.5"}}},
      {"dates",
       [](SheetBuilder& b) {
         // Serial 45356.5 is noon on 2024-03-05. Row 2 is skipped, so it reads as NULL, and serial
         // 1 is 1900-01-01.
         b.AddNumber(1, 0, 45356.5, true);
         b.AddNumber(3, 0, 1, true);
       },
       {{"c:7"}, {"2024-03-05 12:00:00"}, {"NULL"}, {"1900-01-01 00:00:00"}}},
      {"a date format on a negative number keeps the number",
       [](SheetBuilder& b) { b.AddNumber(1, 0, -5, true); },
       {{"c:3"}, {"-5"}}},
      {"booleans",
       [](SheetBuilder& b) {
         b.AddBoolean(1, 0, true);
         // An error cell becomes NULL without changing the boolean column.
         b.AddError(2, 0);
         b.AddBoolean(3, 0, false);
       },
       {{"c:11"}, {"true"}, {"NULL"}, {"false"}}},
      {"text up to 255 characters", [&](SheetBuilder& b) { b.AddText(1, 0, long255utf8); }, {{"c:202"}, {long255utf8}}},
      {"longer text",
       [&](SheetBuilder& b) {
         b.AddText(1, 0, "a");
         b.AddText(2, 0, long256);
       },
       {{"c:203"}, {"a"}, {long256}}},
      {"mixed numbers and text keep every digit of the numbers",
       [](SheetBuilder& b) {
         // In a text column, numbers keep all their digits, 1/3 is cut to 15 significant digits, a
         // boolean shows as TRUE, and a whole date serial shows the date alone. 45356.25 adds
         // 06:00:00.
         b.AddNumber(1, 0, 4006381333931, false);
         b.AddSharedText(2, 0, 0);
         b.AddNumber(3, 0, 1.0 / 3, false);
         b.AddNumber(4, 0, 123456789012, false);
         b.AddBoolean(5, 0, true);
         b.AddNumber(6, 0, 45356, true);
         b.AddNumber(7, 0, 45356.25, true);
         b.AddError(8, 0);
       },
       {{"c:202"},
        {"4006381333931"},
        {"sharedlong"},
        {"0.333333333333333"},
        {"123456789012"},
        {"TRUE"},
        {"2024-03-05"},
        {"2024-03-05 06:00:00"},
        {"NULL"}}},
      {"numbers and dates are text",
       [](SheetBuilder& b) {
         b.AddNumber(1, 0, 2, false);
         // Serial 61 shows as 1900-03-01.
         b.AddNumber(2, 0, 61, true);
       },
       {{"c:202"}, {"2"}, {"1900-03-01"}}},
      {"numbers and booleans are text",
       [](SheetBuilder& b) {
         b.AddNumber(1, 0, 2, false);
         b.AddBoolean(2, 0, false);
       },
       {{"c:202"}, {"2"}, {"FALSE"}}},
      {"only errors", [](SheetBuilder& b) { b.AddError(1, 0); }, {{"c:202"}, {"NULL"}}},
      {"not finite numbers are null",
       [](SheetBuilder& b) {
         // The NaN becomes NULL and does not decide the column's type.
         b.AddNumber(1, 0, std::nan(""), false);
         b.AddNumber(2, 0, 3, false);
       },
       {{"c:3"}, {"NULL"}, {"3"}}},
      {"empty text is a value", [](SheetBuilder& b) { b.AddText(1, 0, ""); }, {{"c:202"}, {""}}},
      {"1904 dates", [](SheetBuilder& b) { b.AddNumber(1, 0, 0, true); }, {{"c:7"}, {"1904-01-01 00:00:00"}}, true},
  };
  // Each case builds its own one-column sheet under the header "c".
  for (const Case& c : cases) EXPECT_EQ(OneColumn(c.add, c.date1904), c.want) << c.what;
}

TEST(SheetBuilder, DataAreaHeaderAndOrder) {
  SharedStrings shared;
  SheetBuilder b(&shared, false);
  // Cells arrive out of order; the area is C2:E5, row 4 and column D empty
  // inside it; the later of two cells at one place wins.
  b.AddNumber(4, 4, 5, false);
  // In the header row, column 3 is empty and gets F2, and the second "a" becomes "a1". At (1,4)
  // the later "a" replaces "first".
  b.AddText(1, 2, "a");
  b.AddText(1, 4, "first");
  b.AddNumber(2, 2, 1, false);
  b.AddText(1, 4, "a");  // same name again
  b.AddNumber(2, 4, 2.5, false);
  auto rs = b.Build(true);
  // Rows 2 to 4 of the area are the three records, and row 3 has no cell, so it is all NULL.
  Table want = {{"a:3", "F2:202", "a1:5"}, {"1", "NULL", "2.5"}, {"NULL", "NULL", "NULL"}, {"NULL", "NULL", "5"}};
  EXPECT_EQ(Render(*rs), want);
  EXPECT_EQ(rs->RecordCount(), 3);
}

TEST(SheetBuilder, WithoutHeaderEveryRowIsData) {
  SharedStrings shared;
  SheetBuilder b(&shared, false);
  b.AddText(0, 1, "name");
  // Without a header, row 0 is data, so serial 45356 in column 2 is a date in the first record.
  b.AddNumber(0, 2, 45356, true);
  b.AddText(1, 1, "x");
  b.AddNumber(1, 2, 45357, true);
  Table want = {{"F1:202", "F2:7"}, {"name", "2024-03-05 00:00:00"}, {"x", "2024-03-06 00:00:00"}};
  EXPECT_EQ(Render(*b.Build(false)), want);
}

TEST(SheetBuilder, HeaderCellsOfEveryKindBecomeNames) {
  SharedStrings shared;
  SheetBuilder b(&shared, false);
  b.AddNumber(0, 0, 2024, false);
  b.AddNumber(0, 1, 45356, true);
  b.AddBoolean(0, 2, true);
  b.AddError(0, 3);
  b.AddNumber(0, 4, 0.5, false);
  // A header number, date or boolean turns into its text, and an error leaves the default F4.
  Table want = {{"2024:202", "2024-03-05:202", "TRUE:202", "F4:202", "0.5:202"}};
  EXPECT_EQ(Render(*b.Build(true)), want);
}

TEST(SheetBuilder, EmptySheetHasOneTextColumn) {
  SharedStrings shared;
  for (bool header : {false, true}) {
    SheetBuilder b(&shared, false);
    auto rs = b.Build(header);
    // With no cells, either header mode gives the one column F1 and no records.
    EXPECT_EQ(Render(*rs), (Table{{"F1:202"}}));
    EXPECT_TRUE(rs->Eof());
  }
  // A header row alone: named columns, no rows.
  SheetBuilder b(&shared, false);
  // A single cell at (3,3) is the whole area, so it is the header and leaves no data rows.
  b.AddText(3, 3, "only");
  EXPECT_EQ(Render(*b.Build(true)), (Table{{"only:202"}}));
}

TEST(SheetBuilder, RefusesAreasBeyondTheCellLimit) {
  SharedStrings shared;
  ExpansionBudget tiny(1000);
  SheetBuilder b(&shared, false, &tiny);
  b.AddNumber(0, 0, 1, false);
  // The area is rows 0 to 1000 of one column, 1001 cells against a limit of 1000, so Build throws.
  b.AddNumber(1000, 0, 1, false);  // 1001 rows x 1 column
  EXPECT_THROW(b.Build(false), Error);
  ExpansionBudget two(2);
  SheetBuilder c(&shared, false, &two);
  c.AddNumber(0, 0, 1, false);
  c.AddNumber(0, 1, 1, false);
  // With a limit of 2, the third cell throws as it is added, before any Build.
  EXPECT_THROW(c.AddNumber(0, 2, 1, false), Error);
}

// The limits hold for all sheets of a workbook together, not each alone: ten
// sheets just under a per-sheet limit once took ten times the memory.
TEST(SheetBuilder, SheetsShareOneBudget) {
  SharedStrings shared;
  ExpansionBudget budget(10, 100);
  auto sheet = [&](uint32_t rows, std::string_view text) {
    SheetBuilder b(&shared, false, &budget);
    for (uint32_t r = 0; r < rows; ++r) b.AddText(r, 0, text);
    return b.Build(false);
  };
  // Two sheets of 4 cells use 8 of the 10 cells the shared budget allows.
  EXPECT_EQ(sheet(4, "abc")->RecordCount(), 4);
  EXPECT_EQ(sheet(4, "abc")->RecordCount(), 4);
  try {
    // The third sheet brings the total to 12 cells, more than 10.
    sheet(4, "abc");  // 12 cells in all
    ADD_FAILURE() << "read past the budget";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("more than 10 cells"), std::string::npos) << e.Description();
    EXPECT_NE(e.Description().find("read fewer sheets"), std::string::npos) << e.Description();
  }
  ExpansionBudget text(1000, 10);
  SheetBuilder b(&shared, false, &text);
  b.AddText(0, 0, "12345");
  // The text limit of 10 is passed when 5 bytes and then 6 bytes make 11.
  EXPECT_THROW(b.AddText(1, 0, "123456"), Error);
}

// A shared string repeated in many cells is held once: the record set refers
// to the workbook's table instead of copying it into every cell.
TEST(SheetBuilder, SharedStringsAreNotCopiedPerCell) {
  auto shared = std::make_unique<SharedStrings>();
  shared->Arena() = std::string(100000, 's');
  shared->EndString();
  // The address of the shared string's bytes, which every shared cell must point to.
  const char* held = shared->Get(0).data();
  SheetBuilder b(shared.get(), false);
  for (uint32_t r = 0; r < 1000; ++r) b.AddSharedText(r, 0, 0);
  b.AddText(1000, 0, "own");
  auto rs = b.Build(false);
  // The record set must keep the strings alive after the table is freed.
  shared.reset();  // the workbook is gone; its strings live on with the record set
  ASSERT_EQ(rs->RecordCount(), 1001);
  // The loop checks records 0 to 999, leaving the cursor on record 1000, the cell's own text.
  for (int r = 0; r < 1000; ++r, rs->MoveNext()) {
    ASSERT_EQ(rs->Fields(0).Value.text.data(), held) << r;
    ASSERT_EQ(rs->Fields(0).Value.text.size(), 100000u);
  }
  EXPECT_EQ(rs->Fields(0).Value.text, "own");
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields(0).Value.text, std::string(100000, 's'));
}

TEST(SheetBuilder, EachColumnCarriesItsLongestTextInBytes) {
  std::string cjk;
  // 32767 characters of 3 bytes each make 98301 bytes.
  for (int i = 0; i < 32767; ++i) cjk += "漢";  // a full cell: 98,301 bytes
  SharedStrings shared;
  shared.Arena() = cjk;
  shared.EndString();
  SheetBuilder b(&shared, false);
  b.AddText(0, 0, "long");
  b.AddText(0, 1, "mixed");
  b.AddText(0, 2, "numbers");
  b.AddText(1, 0, "short");
  b.AddSharedText(2, 0, 0);
  b.AddText(1, 1, "Zürich");
  b.AddNumber(2, 1, 12345678, false);
  b.AddNumber(1, 2, 1, false);
  auto rs = b.Build(true);
  ASSERT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->Fields(0).LongestBytes, cjk.size());
  // "Zürich" is 7 bytes and 12345678 written as text is 8, so the longest is 8. The header "mixed"
  // is not counted.
  EXPECT_EQ(rs->Fields(1).LongestBytes, 8u);  // 12345678 as text; a header is no value
  // A column of numbers only holds no text bytes, so its longest is 0.
  EXPECT_EQ(rs->Fields(2).LongestBytes, 0u);
}

// The exact decimal offered for a column of numbers is sized by the digits
// each number is written with (15 significant ones, as NumberText gives them):
// amounts, values computed with binary noise, values at half-way points of
// the 15th digit, and random ones of every magnitude from 1e-4 to 1e15.
TEST(SheetBuilder, DecimalDigitsAreThoseOfTheNumbersAsWritten) {
  std::vector<double> values = {0.1 + 0.2,
                                265.17456000000004,
                                19.99,
                                -0.05,
                                1000,
                                0.0001,
                                123456789012345.0,
                                999999999999999.4,
                                0.30000000000000004,
                                1.0000000000000002,
                                2.5e-4,
                                9.99999999999999e14,
                                0.12345678901234549,
                                0.12345678901234551,
                                1 / 3.0};
  // A 64-bit linear congruential step from a fixed seed, so that every run tests the same values.
  uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits divided by 2^53 give unit in [0, 1). scale runs from -4 to 14, so |x| lies
    // in [1e-4, 1e15).
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
    const int scale = static_cast<int>(state % 19) - 4;
    const double x = (state & 1 ? -1 : 1) * (1 + 9 * unit) * std::pow(10.0, scale);
    // Also the same value cut to a few decimals, as amounts are.
    values.push_back(x);
    values.push_back(std::round(x * 100) / 100);
  }
  for (double x : values) {
    // Values outside [1e-4, 1e15) are left out of the check.
    if (std::fabs(x) < 1e-4 || std::fabs(x) >= 1e15) continue;
    // No shared string table is needed, because no shared text is added.
    SheetBuilder b(nullptr, false);
    b.AddText(0, 0, "c");
    b.AddNumber(1, 0, x, false);
    b.AddNumber(2, 0, 0.5, false);  // a fraction, so that the column is a double one
    auto rs = b.Build(true);
    const ColumnEvidence& e = rs->Fields(0).Evidence;
    std::string text = NumberText(x);
    if (text[0] == '-') text.erase(0, 1);
    const size_t point = text.find('.');
    const uint32_t whole =
        point == std::string::npos ? static_cast<uint32_t>(text.size()) : static_cast<uint32_t>(point);
    // A number written with a leading "0" has no integer digits: "0.05", from -0.05 with its sign
    // removed, gives intDigits 0 and fracDigits 2.
    const uint32_t intDigits = text.rfind("0", 0) == 0 ? 0 : whole;
    const uint32_t fracDigits = point == std::string::npos ? 0 : static_cast<uint32_t>(text.size() - point - 1);
    ASSERT_TRUE(e.decimal) << text;
    ASSERT_EQ(e.intDigits, intDigits) << text;
    // The 0.5 in the column needs one decimal, so "1000" expects fracDigits max(0, 1) = 1.
    ASSERT_EQ(e.fracDigits, std::max<uint32_t>(fracDigits, 1)) << text;
  }
}
