/*
 * Checks that MemoryRecordSet walks appended rows in order, returns to the first after MoveFirst,
 * reads missing trailing fields as null, and keeps text valid while its storage grows.
 */
#include "records/MemoryRecordSet.h"

#include <gtest/gtest.h>

#include "records/AdoType.h"

using namespace tabulift;

TEST(MemoryRecordSet, WalksRowsAndKeepsTextValidAcrossGrowth) {
  MemoryRecordSet rs({{"name", ado::VarWChar, {}}, {"when", ado::Date, {}}, {"n", ado::Integer, {}}});
  EXPECT_TRUE(rs.Eof());
  std::string big(5000, 'x');
  DateTime d{2024, 3, 5, 14, 7, 9};
  rs.AppendRow(std::vector<Value>{Value::OfText("first"), Value::OfDateTime(d), Value::OfInteger(-7)});
  // 50 rows of 5000 characters add 250000 bytes after "first" was stored.
  for (int i = 0; i < 50; ++i) rs.AppendRow(std::vector<Value>{Value::OfText(big)});  // arena reallocates
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs.RecordCount(), 51);
  EXPECT_EQ(rs.Fields(0).Value.text, "first");
  EXPECT_EQ(rs.Fields(1).Value.date, d);
  EXPECT_EQ(rs.Fields(2).Value.integer, -7);
  rs.MoveNext();
  EXPECT_EQ(rs.Fields(0).Value.text, big);
  EXPECT_TRUE(rs.Fields(1).Value.IsNull());
  int64_t seen = 1;
  while (!rs.Eof()) {
    rs.MoveNext();
    ++seen;
  }
  EXPECT_EQ(seen, 51);
  rs.MoveFirst();
  EXPECT_EQ(rs.Fields(0).Value.text, "first");
  rs.Close();
  EXPECT_TRUE(rs.Eof());
}
