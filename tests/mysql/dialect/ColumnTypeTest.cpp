/*
 * Tests map numeric type codes to MySQL column type names in both flavours, size text columns by
 * their longest value in bytes, and budget a whole table against MySQL's 65,535-byte row limit.
 * TableColumnTypes starts from the per-field type and turns varchar(255) columns into text until
 * the row fits. Each varchar is charged 1,022 bytes, each text 10, plus one null bit per column
 * rounded up to whole bytes.
 */
#include "mysql/dialect/ColumnType.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tabulift;

TEST(ColumnType, BothFlavoursForEveryCode) {
  struct Case {
    int code;
    const char* dump;
    const char* server;
  };
  // Code 6 is the only one whose flavours differ (text for Dump, double for Server); 0, 128 and -1
  // are not in any mapping and fall back to text.
  const Case cases[] = {
      {2, "smallint", "smallint"},   {3, "int", "int"},
      {4, "real", "real"},           {5, "double", "double"},
      {6, "text", "double"},         {7, "datetime", "datetime"},
      {11, "text", "text"},          {14, "text", "text"},
      {16, "Tinyint", "Tinyint"},    {17, "text", "text"},
      {18, "text", "text"},          {19, "text", "text"},
      {20, "BigInt", "BigInt"},      {21, "text", "text"},
      {129, "text", "text"},         {130, "text", "text"},
      {131, "numeric", "numeric"},   {133, "datetime", "datetime"},
      {134, "datetime", "datetime"}, {135, "datetime", "datetime"},
      {139, "text", "text"},         {200, "varchar(255)", "varchar(255)"},
      {201, "text", "text"},         {202, "varchar(255)", "varchar(255)"},
      {203, "text", "text"},         {0, "text", "text"},
      {128, "text", "text"},         {-1, "text", "text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnTypeFor(c.code, ColumnFlavour::Dump), c.dump) << c.code;
    EXPECT_EQ(ColumnTypeFor(c.code, ColumnFlavour::Server), c.server) << c.code;
  }
}

// Limits are in bytes, not characters: up to 65,535 stays text, up to 16,777,215 becomes
// mediumtext, beyond that longtext.
TEST(ColumnType, TextColumnsAreSizedFromTheirLongestValue) {
  struct Case {
    int code;
    uint64_t longest;
    const char* type;
  };
  const Case cases[] = {
      {203, 0, "text"},
      {203, 65'535, "text"},
      {203, 65'536, "mediumtext"},  // 21,846 CJK characters
      {201, 98'301, "mediumtext"},  // a full Excel cell of CJK text
      {129, 16'777'215, "mediumtext"},
      {203, 16'777'216, "longtext"},
      {202, 1'020, "varchar(255)"},  // 255 four-byte characters
      {3, 70'000, "int"},
  };
  // Length only upgrades text types: code 202 stays varchar(255) at 1,020 bytes and code 3 stays
  // int at 70,000.
  for (const Case& c : cases) {
    for (ColumnFlavour flavour : {ColumnFlavour::Dump, ColumnFlavour::Server})
      EXPECT_EQ(ColumnTypeFor(Field{"c", c.code, {}, c.longest}, flavour), c.type) << c.code << " " << c.longest;
  }
}

TEST(ColumnType, WideTablesGiveUpVarcharsWithTheLongestValuesFirst) {
  auto varchars = [](size_t n) {
    // Every column's longest value is 10 bytes, so with no other difference, position alone
    // decides which ones are given up.
    std::vector<Field> fields(n, Field{"v", 202, {}, 10});
    return fields;
  };
  auto count = [](const std::vector<std::string_view>& types, std::string_view type) {
    return std::count(types.begin(), types.end(), type);
  };

  // 64 fit MySQL's 65,535 bytes (64 * 1,022 + 8 null bytes): nothing changes.
  EXPECT_EQ(count(TableColumnTypes(varchars(64), ColumnFlavour::Dump), "varchar(255)"), 64);

  // 65 do not: one becomes text, the one with the longest values.
  std::vector<Field> wide = varchars(65);
  // Raising one column to 200 bytes makes it the longest, so it must be the one turned into text.
  wide[40].LongestBytes = 200;
  std::vector<std::string_view> types = TableColumnTypes(wide, ColumnFlavour::Server);
  EXPECT_EQ(count(types, "text"), 1);
  EXPECT_EQ(types[40], "text");

  // 300: as many stay varchar as fit (61 * 1,022 + 239 * 10 + 38 null bytes),
  // and the first ones go when all are alike.
  types = TableColumnTypes(varchars(300), ColumnFlavour::Dump);
  // A 62nd varchar would need 62 * 1,022 + 238 * 10 + 38 = 65,782 bytes, which is over the limit,
  // so 61 is the most that fit.
  EXPECT_EQ(count(types, "varchar(255)"), 61);
  // When all values are equally long, the earliest columns are given up first and the last ones
  // keep varchar.
  EXPECT_EQ(types[0], "text");
  EXPECT_EQ(types[299], "varchar(255)");

  // Other columns count too; a text column takes its length and pointer.
  std::vector<Field> mixed = varchars(64);
  mixed.insert(mixed.end(), 28, Field{"i", 3, {}});
  // Taking each int as 4 bytes, 65,408 + 28 * 4 + 12 null bytes = 65,532, which still fits.
  EXPECT_EQ(count(TableColumnTypes(mixed, ColumnFlavour::Dump), "varchar(255)"), 64);
  mixed.push_back(Field{"i", 3, {}});
  // A 29th int gives 65,408 + 116 + 12 = 65,536, one byte over, so exactly one varchar becomes
  // text.
  EXPECT_EQ(count(TableColumnTypes(mixed, ColumnFlavour::Dump), "varchar(255)"), 63);
}
