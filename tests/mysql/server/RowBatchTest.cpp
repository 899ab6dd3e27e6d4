// Rows held for a fast copy: runs of a round copied into the connections'
// shares keep every value, its text and the row's place in the source.

#include "mysql/server/RowBatch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "records/AdoType.h"
#include "support/Tables.h"

using namespace tabulift;
using test_support::MakeRecordSet;

namespace {

// A round of `rows.size()` rows numbered from firstRow in the source.
RowBatch Round(const std::vector<std::vector<Value>>& rows, int64_t firstRow) {
  // One field each of integer, wide text, date and double, so every kind of value goes through the
  // copy.
  auto rs = MakeRecordSet(
      {{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}, {"at", ado::Date, {}}, {"amount", ado::Double, {}}},
      rows);
  RowBatch batch(4);
  int64_t n = firstRow;
  // Source row numbers run up from firstRow. The first round gets 101 to 107 and the second 501 to
  // 502, so a share that mixes rounds shows which round each row came from.
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) batch.Append(*rs, n++);
  return batch;
}

// Cell (i, j) of `got` holds what cell (r, j) of `from` holds.
void ExpectSameRow(const RowBatch& got, int i, const RowBatch& from, int r, const std::string& what) {
  // Bytes(i, 1) is the size of row i alone, so a row's text size must carry over along with its
  // values.
  EXPECT_EQ(got.SourceRow(i), from.SourceRow(r)) << what << ", row " << i;
  EXPECT_EQ(got.Bytes(i, 1), from.Bytes(r, 1)) << what << ", row " << i;
  for (int j = 0; j < 4; ++j) {
    // Every member of Value is compared, not only the one its kind uses, so a stale leftover in an
    // unused member also fails.
    const Value a = got.Cell(i, j), b = from.Cell(r, j);
    const std::string where = what + ", row " + std::to_string(i) + ", field " + std::to_string(j);
    EXPECT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.integer, b.integer) << where;
    EXPECT_EQ(a.number, b.number) << where;
    EXPECT_EQ(a.text, b.text) << where;
    EXPECT_EQ(a.date, b.date) << where;
  }
}

TEST(RowBatch, RunsCopiedFromRoundsKeepEveryValueTextAndSourceRow) {
  DateTime day;
  day.year = 2024, day.month = 2, day.day = 29, day.hour = 23, day.minute = 59, day.second = 58;
  // Built with an explicit length so the NUL and the b after it are kept; the copy must not cut
  // the text at the NUL.
  const std::string nul("a\0b", 3);
  const std::string longText(300, 'x');
  // Nulls appear in every field, the id included, alongside empty text, multibyte UTF-8 and
  // extreme doubles.
  const std::vector<std::vector<Value>> first = {
      {Value::OfInteger(1), Value::OfText("Ann"), Value::OfDateTime(day), Value::OfDouble(0.5)},
      {Value::OfInteger(2), Value::OfText(""), Value::Null(), Value::OfDouble(-1e300)},
      {Value::OfInteger(3), Value::Null(), Value::OfDateTime(day), Value::Null()},
      {Value::OfInteger(4), Value::OfText("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"), Value::Null(), Value::OfDouble(3)},
      {Value::Null(), Value::OfText(nul), Value::OfDateTime(day), Value::OfDouble(1.0 / 3)},
      {Value::OfInteger(6), Value::OfText(longText), Value::Null(), Value::OfDouble(7)},
      {Value::OfInteger(7), Value::OfText("last"), Value::OfDateTime(day), Value::OfDouble(8)},
  };
  const std::vector<std::vector<Value>> second = {
      {Value::OfInteger(8), Value::OfText("other round"), Value::Null(), Value::OfDouble(9)},
      {Value::OfInteger(9), Value::OfText("zz"), Value::OfDateTime(day), Value::Null()},
  };
  const RowBatch rounds[2] = {Round(first, 101), Round(second, 501)};

  struct Run {
    int round, first, count;
  };
  struct Case {
    const char* what;
    std::vector<Run> runs;
  };
  // The runs take a whole round, one row at a time, runs out of order, runs of zero rows that must
  // add nothing, and runs that switch between the two rounds.
  const std::vector<Case> cases = {
      {"the whole round", {{0, 0, 7}}},
      {"a row at a time", {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}, {0, 6, 1}}},
      {"runs out of order", {{0, 4, 3}, {0, 0, 2}, {0, 2, 2}}},
      {"empty runs between", {{0, 0, 0}, {0, 2, 3}, {0, 6, 0}, {0, 0, 2}}},
      {"two rounds", {{0, 5, 2}, {1, 0, 2}, {0, 1, 3}}},
  };
  for (const Case& c : cases) {
    RowBatch share(4);
    std::vector<std::pair<int, int>> expected;  // round, row
    for (const Run& run : c.runs) {
      share.AppendRange(rounds[run.round], run.first, run.count);
      // Entries are recorded in the order the runs are appended, so share row i must match the
      // i-th (round, row) pair.
      for (int r = run.first; r < run.first + run.count; ++r) expected.emplace_back(run.round, r);
    }
    ASSERT_EQ(share.Rows(), static_cast<int>(expected.size())) << c.what;
    size_t bytes = 0;
    for (int i = 0; i < share.Rows(); ++i) {
      ExpectSameRow(share, i, rounds[expected[static_cast<size_t>(i)].first], expected[static_cast<size_t>(i)].second,
                    c.what);
      bytes += share.Bytes(i, 1);
    }
    // The size of the whole range, and Bytes() with no arguments, must both equal the sum of the
    // per-row sizes.
    EXPECT_EQ(share.Bytes(0, share.Rows()), bytes) << c.what;
    EXPECT_EQ(share.Bytes(), bytes) << c.what;
    // A share is cleared and filled again for the next round.
    share.Clear();
    // After Clear, rows count from 0 again. Round rows 3 and 4 land at share rows 0 and 1, so
    // share row 1 must match round row 4 and nothing left from the case before.
    share.AppendRange(rounds[0], 3, 2);
    ExpectSameRow(share, 1, rounds[0], 4, std::string(c.what) + ", refilled");
  }
}

}  // namespace
