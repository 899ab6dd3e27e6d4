// Which rows a fast copy over several connections must keep on one: the
// hash is the same for every pair of values the server may find equal.

#include "mysql/server/KeyPartition.h"

#include <gtest/gtest.h>

#include "records/AdoType.h"
#include "support/Tables.h"

using namespace tabulift;
using test_support::MakeRecordSet;

namespace {

DateTime At(int y, int m, int d, int hh = 0) {
  DateTime t;
  t.year = y, t.month = m, t.day = d, t.hour = hh;
  return t;
}

// Hashes of each row of a one-field source going to a column of `type` that is the key.
std::vector<std::optional<uint64_t>> Hashes(const std::string& type, const std::vector<Value>& values) {
  std::vector<std::vector<Value>> rows;
  for (const Value& v : values) rows.push_back({v});
  auto rs = MakeRecordSet({{"k", ado::VarWChar, {}}}, rows);
  RowBatch batch(1);
  int64_t n = 0;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) batch.Append(*rs, ++n);
  const KeyPartition p({{"k", type, false}}, {{"k"}}, {"k"}, true, true);
  std::vector<std::optional<uint64_t>> hashes;
  for (int i = 0; i < batch.Rows(); ++i) hashes.push_back(p.Hash(batch, i));
  return hashes;
}

TEST(KeyPartition, ValuesTheServerMayFindEqualHashAlikeOrAreNotForeseen) {
  struct Case {
    const char* what;
    std::string type;
    Value a, b;
    enum { Same, Different, Unforeseen } expect;
  };
  const std::vector<Case> cases = {
      {"letter case", "varchar", Value::OfText("Abc-1"), Value::OfText("aBC-1"), Case::Same},
      {"trailing blanks", "char", Value::OfText("abc  "), Value::OfText("abc"), Case::Same},
      {"a number and its text", "varchar", Value::OfInteger(12), Value::OfText("12"), Case::Same},
      {"other texts", "varchar", Value::OfText("abc"), Value::OfText("abd"), Case::Different},
      {"leading blanks count", "varchar", Value::OfText(" abc"), Value::OfText("abc"), Case::Different},
      {"sharp s and ss", "varchar",
       Value::OfText("stra\xc3\x9f"
                     "e"),
       Value::OfText("strasse"), Case::Unforeseen},
      {"a tab", "varchar", Value::OfText("a\tb"), Value::OfText("ab"), Case::Unforeseen},
      {"3.0 and 3", "int", Value::OfDouble(3.0), Value::OfInteger(3), Case::Same},
      {"true and 1", "tinyint", Value::OfBoolean(true), Value::OfInteger(1), Case::Same},
      {"3 and 4", "bigint", Value::OfInteger(3), Value::OfInteger(4), Case::Different},
      {"3.5 rounds", "int", Value::OfDouble(3.5), Value::OfInteger(4), Case::Unforeseen},
      {"text into a number", "int", Value::OfText("07"), Value::OfInteger(7), Case::Unforeseen},
      {"a date drops the time", "date", Value::OfDateTime(At(2024, 5, 6, 10)), Value::OfDateTime(At(2024, 5, 6)),
       Case::Same},
      {"not a date", "date", Value::OfDateTime(At(2023, 2, 29)), Value::OfDateTime(At(2023, 3, 1)), Case::Unforeseen},
      {"a float column", "float", Value::OfDouble(1), Value::OfDouble(1), Case::Unforeseen},
      {"NULLs", "int", Value::Null(), Value::Null(), Case::Same},
  };
  for (const Case& c : cases) {
    const auto h = Hashes(c.type, {c.a, c.b});
    switch (c.expect) {
      case Case::Same:
        ASSERT_TRUE(h[0] && h[1]) << c.what;
        EXPECT_EQ(*h[0], *h[1]) << c.what;
        break;
      case Case::Different:
        ASSERT_TRUE(h[0] && h[1]) << c.what;
        EXPECT_NE(*h[0], *h[1]) << c.what;
        break;
      case Case::Unforeseen:
        EXPECT_TRUE(!h[0] || !h[1]) << c.what;
        break;
    }
  }
}

TEST(KeyPartition, TablesWithoutAPrimaryKeyOrOutsideStrictModeDoNotSplitByValue) {
  const std::vector<TableColumn> columns = {{"a", "int", false}, {"b", "varchar", false}};
  // Only a table with a primary key lists its rows in an order of its own.
  const KeyPartition keyless(columns, {}, {"a", "b"}, false, false);
  EXPECT_FALSE(keyless.Splittable());
  EXPECT_NE(keyless.Why().find("no primary key"), std::string::npos);
  const KeyPartition uniqueOnly(columns, {{"a"}}, {"a", "b"}, true, false);
  EXPECT_FALSE(uniqueOnly.Splittable());

  auto rs =
      MakeRecordSet({{"a", ado::Integer, {}}, {"b", ado::VarWChar, {}}}, {{Value::OfInteger(1), Value::OfText("x")}});
  RowBatch batch(2);
  batch.Append(*rs, 1);
  // A value cut or clipped to fit may meet another one.
  const KeyPartition loose(columns, {{"a"}}, {"a", "b"}, false, true);
  EXPECT_FALSE(loose.AnySplit());
  EXPECT_FALSE(loose.Hash(batch, 0));
}

TEST(KeyPartition, RowsAreHashedOnWhatEveryKeyHasInCommon) {
  const std::vector<TableColumn> columns = {
      {"a", "int", false}, {"b", "int", false}, {"c", "int", false}, {"n", "int", true}};
  auto rs = MakeRecordSet({{"a", ado::Integer, {}}, {"b", ado::Integer, {}}, {"c", ado::Integer, {}}},
                          {{Value::OfInteger(1), Value::OfInteger(2), Value::OfInteger(3)},
                           {Value::OfInteger(1), Value::OfInteger(9), Value::OfInteger(9)},
                           {Value::OfInteger(2), Value::OfInteger(2), Value::OfInteger(3)}});
  RowBatch batch(3);
  int64_t row = 0;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) batch.Append(*rs, ++row);
  const std::vector<std::string> fed = {"a", "b", "c", "n"};

  // Keys (a, b) and (a, c): rows equal on either are equal on a.
  const KeyPartition two(columns, {{"a", "b"}, {"a", "c"}}, fed, true, true);
  EXPECT_EQ(two.Hash(batch, 0), two.Hash(batch, 1));
  EXPECT_NE(two.Hash(batch, 0), two.Hash(batch, 2));
  // Keys (a) and (b): nothing in common, every row with every other.
  const KeyPartition apart(columns, {{"a"}, {"b"}}, fed, true, true);
  EXPECT_EQ(apart.Hash(batch, 0), apart.Hash(batch, 2));
  EXPECT_EQ(apart.Hash(batch, 1), apart.Hash(batch, 2));

  // An AUTO_INCREMENT column the source fills is a column like another;
  // one it leaves to the table numbers rows in the order they arrive.
  EXPECT_TRUE(KeyPartition(columns, {{"n"}}, fed, true, true).Splittable());
  const KeyPartition numbered(columns, {{"n"}}, {"a", "b", "c"}, true, true);
  EXPECT_FALSE(numbered.Splittable());
  EXPECT_NE(numbered.Why().find("`n`"), std::string::npos);
}

}  // namespace
