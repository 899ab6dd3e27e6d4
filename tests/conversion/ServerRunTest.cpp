// The server route of the run on the private MariaDB: what each table holds
// after a run that was judged, stopped between rows or batches, or between
// tables, and what the front-ends are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "StopWhen.h"
#include "conversion/ConversionRun.h"
#include "mysql/server/ServerFixture.h"
#include "records/AdoType.h"

using namespace tabulift;
using namespace tabulift::test;

namespace {

// Builds a one-column integer record set "id" holding from to to, both ends included: Ids(1, 3)
// gives the rows 1, 2, 3.
RecordSetPtr Ids(int from, int to) {
  std::vector<std::vector<Value>> rows;
  for (int i = from; i <= to; ++i) rows.push_back({Value::OfInteger(i)});
  return MakeRecordSet({{"id", ado::Integer, {}}}, rows);
}

class ServerRun : public LiveServerTest {
 protected:
  // Every request targets the fixture's database through db_; all other fields keep their defaults
  // unless a test sets them.
  ConversionRequest Request(std::vector<ChosenTable> tables) {
    ConversionRequest r;
    r.tables = std::move(tables);
    r.serverDb = db_.get();
    return r;
  }

  // Runs the request; the lines the listener was told, in order.
  std::vector<std::string> Run(const ConversionRequest& request, Progress& progress, ConversionOutcome& outcome) {
    std::vector<std::string> told;
    // The listener is called once per table result, so told holds one line per table in the order
    // the run reports them.
    outcome = ConversionRun(request).Run(progress, [&](const TableResult& t) { told.push_back(t.Line()); });
    return told;
  }

  int64_t Count(const std::string& table) { return std::stoll(sql_->Scalar("SELECT COUNT(*) FROM " + Quoted(table))); }
};

TEST_F(ServerRun, DuplicatesLeaveEveryRowAccountedForButNotWhole) {
  // The existing row with id 2 makes that source row a duplicate under Merge: rows 1 and 3 are
  // added, so the table ends with 3 rows, and the run is accounted for but not whole.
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
    // The table and overall bar values at which StopWhen raises the stop; -1 means that bar never
    // raises it.
    int64_t tableValue, overallValue;
    int64_t storedInA;  // -1: table A never created
    TableResult::State a, b;
  };
  using S = TableResult::State;
  // Traced: row by row with the stop at table value 3 leaves 3 rows and StoppedAtRow 4; fast with
  // the stop at table value 4 leaves two full batches; overall value 0 stops before A is made;
  // overall value 1 lets A end with all 10 rows and stops before B.
  const Case cases[] = {
      {"row by row, after the third row", false, 3, -1, 3, S::Stopped, S::NotAttempted},
      // Batches of two rows: the stop seen after the second batch.
      {"fast, after the second batch", true, 4, -1, 4, S::Stopped, S::NotAttempted},
      {"before the first table", false, -1, 0, -1, S::Stopped, S::NotAttempted},
      {"between the tables", true, -1, 1, 10, S::Ended, S::Stopped},
  };
  for (const Case& c : cases) {
    // All cases share one database, so both tables are dropped before each case.
    sql_->Exec("DROP TABLE IF EXISTS A, B");
    StopRequest stop;
    ConversionRequest request = Request({{"A", "A", Ids(1, 10)}, {"B", "B", Ids(11, 12)}});
    request.options.Fast = c.fast;
    // Statement and commit size are both 2, so every batch that is sent is also committed and
    // counts in A after the stop.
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
    // B is never created in any case, whether stopped before it or never reached.
    EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + dbName_ +
                           "' AND TABLE_NAME = 'B'"),
              "0")
        << c.what;
    if (c.storedInA < 0) {
      // When A was never created, both tables report "not attempted", even though A's state is
      // Stopped.
      EXPECT_EQ(told, (std::vector<std::string>{"`A` (from A): not attempted", "`B` (from B): not attempted"}));
      continue;
    }
    // The rows sent before the stop are there, in order, and no other.
    EXPECT_EQ(Count("A"), c.storedInA) << c.what;
    // With source ids 1..10 each sent at most once, a count of n and a maximum of n leave only ids
    // 1..n in A.
    EXPECT_EQ(sql_->Scalar("SELECT COALESCE(MAX(id), 0) FROM A"), std::to_string(c.storedInA)) << c.what;
    const TransferReport& r = *outcome.tables[0].report;
    EXPECT_EQ(r.RowsStored, c.storedInA) << c.what;
    if (c.a == S::Stopped) {
      EXPECT_TRUE(r.Stopped) << c.what;
      EXPECT_FALSE(r.Complete()) << c.what;
      // StoppedAtRow is the 1-based source row that would have come next: 3 rows stored gives row
      // 4.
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

namespace {

class ServerRunRules : public ServerRun {
 protected:
  // Table names in the test database, sorted so that lists compare equal regardless of the
  // server's order.
  std::vector<std::string> Tables() {
    std::vector<std::string> names;
    for (const Row& r : sql_->Rows("SHOW TABLES")) names.push_back(*r[0]);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Builds a record set of an integer "id" and a text "name", one row per pair.
RecordSetPtr People(const std::vector<std::pair<int, const char*>>& rows) {
  std::vector<std::vector<Value>> values;
  for (auto& [id, name] : rows) values.push_back({Value::OfInteger(id), Value::OfText(name)});
  return MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
}

TEST_F(ServerRunRules, TargetsThatNameOneTableAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::string first, second;
  };
  // Each pair of targets differs only in ways the test expects the run to treat as one table, so
  // each pair must be refused and the message must name the sources 'A' and 'B'.
  const Case cases[] = {
      {"a trailing blank", "Data", "Data "},
      {"case", "Data", "DATA"},
      {"case beyond ASCII", "Äpfel", "äpfel"},
      {"cut at 64 characters", std::string(64, 'x') + "1", std::string(64, 'x') + "2"},
  };
  for (const Case& c : cases) {
    // Both routes must refuse the same pairs.
    for (bool toServer : {true, false}) {
      ConversionRequest request =
          Request({{"one", "first", Ids(1, 2)}, {"A", c.first, Ids(1, 2)}, {"B", c.second, Ids(3, 3)}});
      request.toServer = toServer;
      request.ScriptFileName = ::testing::TempDir() + "collide.sql";
      // Removes any script left from an earlier case so the check that no script exists reflects
      // this run alone.
      std::remove(request.ScriptFileName.c_str());
      Progress none;
      ConversionOutcome outcome;
      const auto told = Run(request, none, outcome);
      ASSERT_TRUE(outcome.failure) << c.what;
      EXPECT_NE(outcome.failure->find("'A' and 'B'"), std::string::npos) << *outcome.failure;
      // The third table is the one marked Failed, yet no table exists afterwards, not even the
      // first one, whose target does not collide.
      EXPECT_EQ(outcome.tables[2].state, TableResult::State::Failed) << c.what;
      EXPECT_EQ(outcome.Judged(), Arrival::Incomplete) << c.what;
      EXPECT_TRUE(Tables().empty()) << c.what;
      EXPECT_FALSE(std::ifstream(request.ScriptFileName).good()) << c.what;
    }
  }
}

TEST_F(ServerRunRules, ValuesTheServerChangedFailTheRunAndNameTheFirstWarning) {
  // A non-strict session lets the server cut an over-long value and warn instead of rejecting the
  // row.
  const auto [user, password] = NonStrictUser();
  ASSERT_TRUE(user) << "the test script makes a non-strict user";
  auto db = MakeDatabase(user, password);
  db->DbName = dbName_;
  sql_->Exec("CREATE TABLE short (id int PRIMARY KEY, name varchar(3))");
  for (bool fast : {false, true}) {
    // The table is emptied before each route, so each merge starts from no rows.
    sql_->Exec("DELETE FROM short");
    ConversionRequest request = Request({{"people", "short", People({{1, "Ann"}, {2, "Bertha"}, {3, "Cy"}})}});
    request.serverDb = db.get();
    request.options.IfExists = ExistingTable::Merge;
    request.options.Fast = fast;
    Progress none;
    ConversionOutcome outcome;
    const auto told = Run(request, none, outcome);
    EXPECT_EQ(outcome.Judged(), Arrival::Changed) << fast;
    EXPECT_FALSE(outcome.Whole());
    EXPECT_EQ(told, (std::vector<std::string>{"`short` (from people): merged, 3 rows of 3 stored, 1 warning from the "
                                              "server (first: Data truncated for column 'name' at row 1)"}))
        << fast;
    // "Bertha" in a varchar(3) is stored as "Ber", which is the change the run reports as a
    // warning.
    EXPECT_EQ(sql_->Scalar("SELECT name FROM short WHERE id = 2"), "Ber");
  }
}

TEST_F(ServerRunRules, MergeWithAHeaderMatchesColumnsByName) {
  sql_->Exec("CREATE TABLE people (first_name varchar(20), last_name varchar(20), age int)");
  // Builds a one-row record set whose text fields carry the given names.
  auto named = [](std::vector<std::string> names, std::vector<const char*> row) {
    std::vector<Field> fields;
    std::vector<Value> values;
    for (size_t i = 0; i < names.size(); ++i) {
      fields.push_back({names[i], ado::VarWChar, {}});
      values.push_back(Value::OfText(row[i]));
    }
    return MakeRecordSet(fields, {values});
  };
  // "reordered" matches AGE, Last_Name and first_name to the table's columns despite order and
  // case; "contacts" has email and phone, which the table lacks; "no header" has F1 to F3 and is
  // stored by position. The last value is true for the first two and false for "no header".
  ConversionRequest request =
      Request({{"reordered", "people", named({"AGE", "Last_Name", "first_name"}, {"41", "Turing", "Alan"}), true},
               {"contacts", "people", named({"email", "age", "phone"}, {"a@b", "3", "123"}), true},
               {"no header", "people", named({"F1", "F2", "F3"}, {"Ada", "Lovelace", "36"}), false}});
  request.options.IfExists = ExistingTable::Merge;
  // One target three times is a collision; each source goes alone.
  std::vector<std::string> lines;
  for (const ChosenTable& t : request.tables) {
    // Each pass copies the request and keeps one table, with Merge still set.
    ConversionRequest one = request;
    one.tables = {t};
    Progress none;
    ConversionOutcome outcome;
    const auto told = Run(one, none, outcome);
    lines.insert(lines.end(), told.begin(), told.end());
  }
  // The table has no key: the rows merged carry the warning, the table
  // skipped does not.
  const std::string noKey = "; WARNING: the table has no primary or unique key, so a second run stores every row again";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "`people` (from reordered): merged, 1 row of 1 stored" + noKey,
                       "`people` (from contacts): SKIPPED: the table has no column named `email`, `phone`; nothing "
                       "was merged",
                       "`people` (from no header): merged, 1 row of 1 stored" + noKey}));
  // Ordered by age, so Ada (36) comes before Alan (41); nothing from "contacts" was stored.
  EXPECT_EQ(sql_->Rows("SELECT first_name, last_name, age FROM people ORDER BY age"),
            (std::vector<Row>{{"Ada", "Lovelace", "36"}, {"Alan", "Turing", "41"}}));
}

TEST_F(ServerRunRules, OverwriteSwapsInAWholeNewTableOrKeepsTheOldOne) {
  struct Case {
    const char* what;
    RecordSetPtr rows;
    int64_t stopAt;  // table bar value that raises the stop; -1 never
    std::string line;
    std::vector<Row> left;
  };
  // The rows each case starts with; any outcome other than a whole arrival must leave exactly
  // these.
  const std::vector<Row> old = {{"1", "old one"}, {"2", "old two"}};
  const Case cases[] = {
      {"arrives whole",
       People({{7, "seven"}, {8, "eight"}}),
       -1,
       "`people` (from new): overwritten, 2 rows of 2 stored",
       {{"7", "seven"}, {"8", "eight"}}},
      {"a row refused", People({{7, "seven"}, {8, std::string(300, 'x').c_str()}}), -1,
       "`people` (from new): NOT OVERWRITTEN, the existing table kept as it was; CUT SHORT at source row 2: server "
       "error 1406: Data too long for column 'name' at row 1",
       old},
      {"stopped", People({{7, "seven"}, {8, "eight"}, {9, "nine"}}), 1,
       "`people` (from new): NOT OVERWRITTEN, the existing table kept as it was; STOPPED before source row 2", old},
  };
  for (const Case& c : cases) {
    sql_->Exec("DROP TABLE IF EXISTS people");
    // Recreated for every case so each starts from the same two old rows.
    sql_->Exec("CREATE TABLE people (id int, name text)");
    sql_->Exec("INSERT INTO people VALUES (1, 'old one'), (2, 'old two')");
    StopRequest stop;
    ConversionRequest request = Request({{"new", "people", c.rows}});
    request.stop = &stop;
    // The stop is raised at table value 1, so the run stops before source row 2 and the overwrite
    // is abandoned.
    StopWhen bars(stop, c.stopAt, -1);
    ConversionOutcome outcome;
    EXPECT_EQ(Run(request, bars, outcome), std::vector<std::string>{c.line}) << c.what;
    EXPECT_EQ(sql_->Rows("SELECT id, name FROM people ORDER BY id"), c.left) << c.what;
    // After a swap or a kept table, the database holds people alone, with no other table left
    // behind.
    EXPECT_EQ(Tables(), std::vector<std::string>{"people"}) << c.what;  // no table of ours left behind
  }
}

}  // namespace
