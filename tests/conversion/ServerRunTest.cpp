// The server route of the run on the private MariaDB: what each table holds
// after a run that was judged, stopped between rows or batches, or between
// tables, and what the front-ends are told.
#include <gtest/gtest.h>

#include "StopWhen.h"
#include "conversion/ConversionRun.h"
#include "mysql/server/ServerFixture.h"
#include "records/AdoType.h"

using namespace tabulift;
using namespace tabulift::test;

namespace {

RecordSetPtr Ids(int from, int to) {
  std::vector<std::vector<Value>> rows;
  for (int i = from; i <= to; ++i) rows.push_back({Value::OfInteger(i)});
  return MakeRecordSet({{"id", ado::Integer, {}}}, rows);
}

class ServerRun : public LiveServerTest {
 protected:
  ConversionRequest Request(std::vector<ChosenTable> tables) {
    ConversionRequest r;
    r.tables = std::move(tables);
    r.serverDb = db_.get();
    return r;
  }

  // Runs the request; the lines the listener was told, in order.
  std::vector<std::string> Run(const ConversionRequest& request, Progress& progress, ConversionOutcome& outcome) {
    std::vector<std::string> told;
    outcome = ConversionRun(request).Run(progress, [&](const TableResult& t) { told.push_back(t.Line()); });
    return told;
  }

  int64_t Count(const std::string& table) { return std::stoll(sql_->Scalar("SELECT COUNT(*) FROM " + Quoted(table))); }
};

TEST_F(ServerRun, DuplicatesLeaveEveryRowAccountedForButNotWhole) {
  sql_->Exec("CREATE TABLE people (id int PRIMARY KEY)");
  sql_->Exec("INSERT INTO people VALUES (2)");
  ConversionRequest request = Request({{"new", "fresh", Ids(1, 3)}, {"more", "people", Ids(1, 3)}});
  request.options.IfExists = ExistingTable::Merge;
  Progress none;
  ConversionOutcome outcome;
  EXPECT_EQ(Run(request, none, outcome),
            (std::vector<std::string>{"`fresh` (from new): created, 3 rows of 3 stored",
                                      "`people` (from more): merged, 2 rows of 3 stored, 1 duplicate skipped"}));
  EXPECT_EQ(outcome.Judged(), Arrival::Accounted);
  EXPECT_EQ(outcome.Message(),
            "The conversion has ended, but not every table was stored whole:\n\n"
            "`fresh` (from new): created, 3 rows of 3 stored\n"
            "`people` (from more): merged, 2 rows of 3 stored, 1 duplicate skipped");
  EXPECT_EQ(Count("people"), 3);
}

TEST_F(ServerRun, AStopEndsTheCopyBetweenRowsOrBatchesAndKeepsWhatWasSent) {
  struct Case {
    const char* what;
    bool fast;
    int64_t tableValue, overallValue;
    int64_t storedInA;  // -1: table A never created
    TableResult::State a, b;
  };
  using S = TableResult::State;
  const Case cases[] = {
      {"row by row, after the third row", false, 3, -1, 3, S::Stopped, S::NotAttempted},
      // Batches of two rows: the stop seen after the second batch.
      {"fast, after the second batch", true, 4, -1, 4, S::Stopped, S::NotAttempted},
      {"before the first table", false, -1, 0, -1, S::Stopped, S::NotAttempted},
      {"between the tables", true, -1, 1, 10, S::Ended, S::Stopped},
  };
  for (const Case& c : cases) {
    sql_->Exec("DROP TABLE IF EXISTS A, B");
    StopRequest stop;
    ConversionRequest request = Request({{"A", "A", Ids(1, 10)}, {"B", "B", Ids(11, 12)}});
    request.options.Fast = c.fast;
    request.options.FastRowsPerStatement = 2;
    request.options.FastRowsPerCommit = 2;
    request.stop = &stop;
    StopWhen bars(stop, c.tableValue, c.overallValue);
    ConversionOutcome outcome;
    const std::vector<std::string> told = Run(request, bars, outcome);

    EXPECT_TRUE(outcome.stopped) << c.what;
    EXPECT_FALSE(outcome.failure) << c.what;
    EXPECT_EQ(outcome.Judged(), Arrival::Incomplete) << c.what;
    EXPECT_EQ(outcome.Icon(), MessageIcon::Warning) << c.what;
    ASSERT_EQ(outcome.tables.size(), 2u);
    EXPECT_EQ(outcome.tables[0].state, c.a) << c.what;
    EXPECT_EQ(outcome.tables[1].state, c.b) << c.what;
    EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + dbName_ +
                           "' AND TABLE_NAME = 'B'"),
              "0")
        << c.what;
    if (c.storedInA < 0) {
      EXPECT_EQ(told, (std::vector<std::string>{"`A` (from A): not attempted", "`B` (from B): not attempted"}));
      continue;
    }
    // The rows sent before the stop are there, in order, and no other.
    EXPECT_EQ(Count("A"), c.storedInA) << c.what;
    EXPECT_EQ(sql_->Scalar("SELECT COALESCE(MAX(id), 0) FROM A"), std::to_string(c.storedInA)) << c.what;
    const TransferReport& r = *outcome.tables[0].report;
    EXPECT_EQ(r.RowsStored, c.storedInA) << c.what;
    if (c.a == S::Stopped) {
      EXPECT_TRUE(r.Stopped) << c.what;
      EXPECT_FALSE(r.Complete()) << c.what;
      EXPECT_EQ(r.StoppedAtRow, c.storedInA + 1) << c.what;
      EXPECT_EQ(told[0], "`A` (from A): created, " + std::to_string(c.storedInA) +
                             " rows of 10 stored; STOPPED before source row " + std::to_string(c.storedInA + 1))
          << c.what;
    } else {
      EXPECT_EQ(told[0], "`A` (from A): created, 10 rows of 10 stored") << c.what;
    }
    EXPECT_EQ(told[1], "`B` (from B): not attempted") << c.what;
    EXPECT_EQ(outcome.Message(), "The conversion was stopped:\n\n" + told[0] + "\n" + told[1]) << c.what;
  }
}

}  // namespace
