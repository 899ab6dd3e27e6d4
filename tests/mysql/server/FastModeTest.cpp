#include <cstdlib>

#include "ServerFixture.h"
#include "common/Error.h"
#include "records/AdoType.h"
#include "support/FaultProxy.h"

using namespace tabulift;
using namespace tabulift::test;
using test_support::Ids;
using test_support::Src;
using test_support::operator+;

namespace {

struct Scenario {
  const char* what;
  std::vector<std::string> setup;  // statements run before the transfer; T is the table
  std::vector<Src> rows;
  ExistingTable ifExists;
  bool fastPossible;  // the table can roll back
  // What the row-by-row copy gives; guards the scenario itself.
  int64_t duplicates = 0;
  int64_t stoppedAt = 0;
};

const std::string kLong(300, 'L');

std::vector<Scenario> Scenarios() {
  const std::string keyed = "CREATE TABLE T (id int PRIMARY KEY, name varchar(20) NOT NULL)";
  const std::string existing = "INSERT INTO T VALUES (3,'old'), (4,'old'), (10,'old'), (17,'old'), (24,'old')";
  return {
      {"new table", {}, Ids(1, 25), ExistingTable::Overwrite, true},
      {"empty source", {}, {}, ExistingTable::Overwrite, true},
      {"merge, duplicates in table and source",
       {keyed, existing},
       Ids(1, 12) + std::vector<Src>{{6, "again"}, {6, "and again"}} + Ids(13, 25),
       ExistingTable::Merge,
       true,
       7},
      {"merge, refused at row 15 after duplicates",
       {keyed, existing},
       Ids(1, 14) + std::vector<Src>{{50, nullptr}} + Ids(15, 25),
       ExistingTable::Merge,
       true,
       3,
       15},
      {"merge, refused at the first row",
       {keyed, existing},
       std::vector<Src>{{1, nullptr}} + Ids(2, 25),
       ExistingTable::Merge,
       true,
       0,
       1},
      {"merge, refused at the last row",
       {keyed, existing},
       Ids(1, 24) + std::vector<Src>{{99, nullptr}},
       ExistingTable::Merge,
       true,
       5,
       25},
      {"overwrite, text too long at row 20",
       {keyed, existing},
       Ids(1, 19) + std::vector<Src>{{20, kLong.c_str()}} + Ids(21, 25),
       ExistingTable::Overwrite,
       true,
       0,
       20},
      {"overwrite of a keyless new table: duplicates are no refusal",
       {keyed, existing},
       Ids(1, 10) + Ids(1, 10),
       ExistingTable::Overwrite,
       true},
      {"merge into MyISAM with duplicates and a refusal",
       {"CREATE TABLE T (id int PRIMARY KEY, name varchar(20) NOT NULL) ENGINE=MyISAM", existing},
       Ids(1, 14) + std::vector<Src>{{50, nullptr}} + Ids(15, 25),
       ExistingTable::Merge,
       false,
       3,
       15},
      {"many rows with duplicates spread",
       {keyed, existing},
       Ids(1, 700) + Ids(600, 610) + Ids(701, 1500),
       ExistingTable::Merge,
       true,
       16},
  };
}

}  // namespace

class FastMode : public LiveServerTest {
 protected:
  struct Outcome {
    std::vector<Row> table;
    std::vector<Row> listed;  // as the table lists its rows, without an order asked for
    TransferReport report;
    std::vector<int64_t> bar;
  };

  Outcome Run(const Scenario& s, const TransferOptions& options) { return Run(*db_, s, options); }

  // The copy goes through the relay, in the clear so that it reads the commands.
  void ThroughRelay(const test_support::FaultProxy& relay) {
    db_->ServerName = "127.0.0.1";
    db_->PortNo = relay.Port();
    db_->Tls.Mode = TlsMode::Disabled;
  }

  // Rows id 1..n, name "src".
  static std::shared_ptr<MemoryRecordSet> Numbered(int n) {
    std::vector<std::vector<Value>> values;
    for (int i = 1; i <= n; ++i) values.push_back({Value::OfInteger(i), Value::OfText("src")});
    return MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
  }

  Outcome Run(MySqlDatabase& db, const Scenario& s, const TransferOptions& options) {
    sql_->Exec("DROP TABLE IF EXISTS T");
    for (const std::string& stmt : s.setup) sql_->Exec(stmt);
    std::vector<std::vector<Value>> values;
    for (const Src& r : s.rows) values.push_back({Value::OfInteger(r.id), r.name ? Value::OfText(r.name) : Value()});
    auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
    RecordingProgress bar;
    Outcome o;
    o.report = db.TransferData(*rs, "T", options, bar);
    o.table = sql_->Rows("SELECT * FROM T ORDER BY id, name");
    o.listed = sql_->Rows("SELECT * FROM T");
    o.bar = {bar.maximum, bar.value};
    return o;
  }
};

TEST_F(FastMode, EndsInTheStateOfTheRowByRowCopy) {
  for (const Scenario& s : Scenarios()) {
    TransferOptions rowByRow;
    rowByRow.IfExists = s.ifExists;
    const Outcome expected = Run(s, rowByRow);
    EXPECT_EQ(expected.report.DuplicatesSkipped, s.duplicates) << s.what;
    EXPECT_EQ(expected.report.StoppedAtRow, s.stoppedAt) << s.what;
    // Merged tables keep their five rows; so does a table an overwrite left as it was.
    const bool oldRowsStay = s.ifExists == ExistingTable::Merge || expected.report.Action == TableAction::Kept;
    EXPECT_EQ(static_cast<size_t>(expected.report.RowsStored + (oldRowsStay ? 5 : 0)), expected.table.size()) << s.what;

    TransferOptions tiny = rowByRow;  // many statements and commits per table
    tiny.Fast = true;
    tiny.FastRowsPerStatement = 3;
    tiny.FastRowsPerCommit = 7;
    TransferOptions defaults = rowByRow;
    defaults.Fast = true;
    // One connection, and rows split over several (by key, for the keyed tables).
    TransferOptions oneJob = tiny, threeJobs = tiny;
    oneJob.Jobs = 1;
    threeJobs.Jobs = 3;
    // Multi-row INSERTs, as for a server that takes no arrays of rows.
    TransferOptions multiRow = tiny;
    multiRow.ArrayBinding = false;
    for (const TransferOptions& fast : {tiny, defaults, oneJob, threeJobs, multiRow}) {
      const std::string what = std::string(s.what) + (fast.FastRowsPerStatement ? " (small batches)" : "") +
                               (fast.Jobs ? ", jobs " + std::to_string(fast.Jobs) : "") +
                               (fast.ArrayBinding ? "" : ", multi-row");
      const Outcome got = Run(s, fast);
      EXPECT_EQ(got.table, expected.table) << what;
      // A table without a primary key lists its rows in the order they came.
      EXPECT_EQ(got.listed, expected.listed) << what;
      EXPECT_EQ(got.report.Action, expected.report.Action) << what;
      EXPECT_EQ(got.report.RowsStored, expected.report.RowsStored) << what;
      EXPECT_EQ(got.report.DuplicatesSkipped, expected.report.DuplicatesSkipped) << what;
      EXPECT_EQ(got.report.CutShort, expected.report.CutShort) << what;
      EXPECT_EQ(got.report.StoppedAtRow, expected.report.StoppedAtRow) << what;
      EXPECT_EQ(got.report.ServerError, expected.report.ServerError) << what;
      EXPECT_EQ(got.report.Complete(), expected.report.Complete()) << what;
      EXPECT_EQ(got.report.Warnings, expected.report.Warnings) << what;
      EXPECT_EQ(got.report.RowsStoredPastStop, 0) << what;
      EXPECT_EQ(got.bar, expected.bar) << what;
      // Nothing to copy: nothing to speed up, nothing to note.
      EXPECT_EQ(got.report.FastModeUsed, s.fastPossible && !s.rows.empty()) << what;
      const bool keyed = s.ifExists == ExistingTable::Merge && !s.setup.empty() &&
                         s.setup.front().find("PRIMARY KEY") != std::string::npos;
      // One connection on one server unless asked for more, and then only
      // with a key to split the rows by.
      if (got.report.FastModeUsed) {
        EXPECT_EQ(got.report.Connections, fast.Jobs > 1 && keyed ? 3 : 1) << what;
      }
      if (fast.Jobs > 1 && s.fastPossible && !keyed && !s.rows.empty()) {
        EXPECT_NE(got.report.FastModeNote.find("no primary key"), std::string::npos) << what;
      } else {
        EXPECT_EQ(got.report.FastModeNote.empty(), s.fastPossible || s.rows.empty()) << what;
      }
    }
  }
}

// Rows sent as arrays of values (one per field over a statement's rows)
// store what one-row statements store, for every kind of value and NULLs in
// every field; a statement whose rows mix kinds in a field goes as a
// multi-row INSERT, and a refused array is replayed row by row.
TEST_F(FastMode, ArraysOfRowsStoreWhatOneRowStatementsStore) {
  test_support::FaultProxy relay(env_.host, env_.port);
  ThroughRelay(relay);
  const std::string table =
      "CREATE TABLE T (id int PRIMARY KEY, n bigint, d double, s varchar(300), w datetime, b tinyint, x varchar(20), "
      "z int)";
  const std::vector<std::string> texts = {"",
                                          "naïve ü 𝄞 中文",
                                          std::string("nul\0inside", 10),
                                          std::string(300, 'z'),
                                          "'quote' \"double\" \\back\\",
                                          "line\nbreak\ttab"};
  const std::vector<double> doubles = {0.1, -1e300, 5e-324, 1.0 / 3, 123456789.123456789, -0.0, 2.5e-8};
  std::vector<std::string> names(61);  // the values' texts live here
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 60; ++i) {
    names[static_cast<size_t>(i)] = "x" + std::to_string(i);
    DateTime when{i % 2 ? 1000 : 9999, i % 2 ? 1 : 12, i % 2 ? 1 : 31, i % 2 ? 0 : 23, i % 60, i % 2 ? 0 : 59};
    rows.push_back({Value::OfInteger(i),
                    i % 7 == 0 ? Value() : Value::OfInteger((i % 2 ? -1 : 1) * (int64_t{1} << 62) + i),
                    i % 5 == 0 ? Value() : Value::OfDouble(doubles[static_cast<size_t>(i) % doubles.size()]),
                    i % 6 == 0 ? Value() : Value::OfText(texts[static_cast<size_t>(i) % texts.size()]),
                    i % 4 == 0 ? Value() : Value::OfDateTime(when), i % 3 == 0 ? Value() : Value::OfBoolean(i % 2 == 0),
                    // Rows 41 to 50 mix integers and texts in one field.
                    i > 40 && i <= 50 && i % 2 ? Value::OfInteger(i) : Value::OfText(names[static_cast<size_t>(i)]),
                    Value()});  // a field left empty throughout
  }
  // Row 5 again after row 25: its array is refused under Merge and replayed,
  // the row skipped as a duplicate.
  rows.insert(rows.begin() + 25, rows[4]);
  const std::vector<Field> fields = {{"id", ado::Integer, {}}, {"n", ado::BigInt, {}}, {"d", ado::Double, {}},
                                     {"s", ado::VarWChar, {}}, {"w", ado::Date, {}},   {"b", ado::Boolean, {}},
                                     {"x", ado::VarWChar, {}}, {"z", ado::Integer, {}}};
  auto run = [&](const TransferOptions& options) {
    sql_->Exec("DROP TABLE IF EXISTS T");
    sql_->Exec(table);
    auto rs = MakeRecordSet(fields, rows);
    return db_->TransferData(*rs, "T", options);
  };
  TransferOptions rowByRow;
  rowByRow.IfExists = ExistingTable::Merge;
  const TransferReport expected = run(rowByRow);
  ASSERT_TRUE(expected.Complete());
  ASSERT_EQ(expected.DuplicatesSkipped, 1);
  sql_->Exec("DROP TABLE IF EXISTS E");
  sql_->Exec("CREATE TABLE E AS SELECT * FROM T");
  ASSERT_EQ(sql_->Scalar("SELECT COUNT(*) FROM E"), "60");

  TransferOptions arrays = rowByRow;
  arrays.Fast = true;
  arrays.FastRowsPerStatement = 10;
  arrays.FastRowsPerCommit = 20;
  TransferOptions multiRow = arrays;
  multiRow.ArrayBinding = false;
  for (const TransferOptions& options : {arrays, multiRow}) {
    const std::string what = options.ArrayBinding ? "arrays" : "multi-row";
    const int bulkBefore = relay.Commands(0xfa), executeBefore = relay.Commands(0x17);
    const TransferReport got = run(options);
    EXPECT_TRUE(got.Complete()) << what << ": " << got.ServerMessage;
    EXPECT_EQ(got.RowsStored, expected.RowsStored) << what;
    EXPECT_EQ(got.DuplicatesSkipped, 1) << what;
    EXPECT_EQ(got.Warnings, 0) << what;
    // Every field equal (the doubles as values), NULL where NULL.
    EXPECT_EQ(
        sql_->Scalar("SELECT COUNT(*) FROM T JOIN E ON T.id = E.id AND T.n <=> E.n AND T.d <=> E.d AND "
                     "BINARY T.s <=> BINARY E.s AND T.w <=> E.w AND T.b <=> E.b AND BINARY T.x <=> BINARY E.x AND "
                     "T.z IS NULL AND E.z IS NULL"),
        "60")
        << what;
    EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM T"), "60") << what;
    const int bulk = relay.Commands(0xfa) - bulkBefore, executes = relay.Commands(0x17) - executeBefore;
    if (options.ArrayBinding) {
      // Source rows 1-40 as arrays of ten, the third refused and replayed
      // row by row; 41-60 mix kinds in x; 61 alone.
      EXPECT_GE(bulk, 4) << what;
      EXPECT_GE(executes, 10 + 2 + 1) << what << ": the replayed rows, the mixed statements, the last row";
    } else {
      EXPECT_EQ(bulk, 0) << what;
    }
  }
}

// A merge meets three keys the table holds among 3,000 rows: the refused
// array is halved until the parts holding them are small, and only those
// parts' rows go one by one.
TEST_F(FastMode, ARefusedArrayIsHalvedToFindTheRowsToReplay) {
  test_support::FaultProxy relay(env_.host, env_.port);
  ThroughRelay(relay);
  sql_->Exec("CREATE TABLE T (id int PRIMARY KEY, name varchar(20) NOT NULL)");
  sql_->Exec("INSERT INTO T VALUES (777, 'old'), (1500, 'old'), (2900, 'old')");
  auto rs = Numbered(3000);
  TransferOptions options;
  options.IfExists = ExistingTable::Merge;
  options.Fast = true;
  const TransferReport r = db_->TransferData(*rs, "T", options);
  EXPECT_TRUE(r.Complete()) << r.ServerMessage;
  EXPECT_EQ(r.RowsStored, 2997);
  EXPECT_EQ(r.DuplicatesSkipped, 3);
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM T"), "3000");
  EXPECT_EQ(sql_->Scalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM T WHERE name = 'old'"), "777,1500,2900");
  EXPECT_GT(relay.Commands(0xfa), 3) << "the array and its halves";
  // Each duplicate's part of at most 16 rows one by one, and a few one-row
  // statements of the copy's own (the table's description is no execute).
  EXPECT_LE(relay.Commands(0x17), 3 * 16 + 8);
}

TEST_F(FastMode, RowsTheCollationFindsEqualGoThroughOneConnectionInSourceOrder) {
  // Keys that differ in letter case, trailing blanks, accents or spelling
  // (ß, ss) but that the collation finds equal: under Merge the first of
  // them stays, under Update the last one's number; so the table shows
  // which row arrived first. Most groups of rows are printable ASCII, split
  // by key; the ones with other letters go through one connection. Keys
  // come back within a round of rows, so equal ones fall into different
  // connections' shares unless kept together.
  std::vector<std::string> codes;
  for (int i = 0; i < 240; ++i) {
    std::string code = "k" + std::to_string(i % 13);
    if (i % 3 == 1) code[0] = 'K';
    if (i % 5 == 2) code += "  ";
    codes.push_back(code);
  }
  for (const char* odd : {"stra\xc3\x9f"
                          "e",
                          "STRASSE",
                          "Stra\xc3\x9f"
                          "e ",
                          "\xc3\xa9t\xc3\xa9", "ETE", "r\xc3\xa9sum\xc3\xa9", "resume"})
    codes.insert(codes.begin() + 100 + static_cast<std::ptrdiff_t>(codes.size() % 20), odd);
  std::vector<std::vector<Value>> values;
  for (size_t i = 0; i < codes.size(); ++i)
    values.push_back({Value::OfText(codes[i]), Value::OfInteger(static_cast<int64_t>(i + 1))});

  for (const char* collation : {"utf8mb4_unicode_ci", "utf8mb4_general_ci", "utf8mb4_bin"}) {
    for (const ExistingTable ifExists : {ExistingTable::Merge, ExistingTable::Update}) {
      auto run = [&](const TransferOptions& options) {
        sql_->Exec("DROP TABLE IF EXISTS K");
        sql_->Exec("DROP TABLE IF EXISTS Seen");
        sql_->Exec(std::string("CREATE TABLE K (code varchar(20) COLLATE ") + collation + " PRIMARY KEY, n int)");
        sql_->Exec("INSERT INTO K VALUES ('K3', 0), ('strasse', 0)");
        sql_->Exec(std::string("CREATE TABLE Seen (connection bigint, code varchar(20) COLLATE ") + collation +
                   ", n int) ENGINE=MyISAM");
        sql_->Exec(
            "CREATE TRIGGER seen BEFORE INSERT ON K FOR EACH ROW INSERT INTO Seen VALUES (CONNECTION_ID(), NEW.code, "
            "NEW.n)");
        auto rs = MakeRecordSet({{"code", ado::VarWChar, {}}, {"n", ado::Integer, {}}}, values);
        std::pair<TransferReport, std::vector<Row>> got;
        got.first = db_->TransferData(*rs, "K", options);
        got.second = sql_->Rows("SELECT code, n FROM K ORDER BY n, code");
        return got;
      };
      TransferOptions rowByRow;
      rowByRow.IfExists = ifExists;
      const auto [expected, table] = run(rowByRow);
      const std::string what = std::string(collation) + (ifExists == ExistingTable::Merge ? ", merge" : ", update");
      ASSERT_TRUE(expected.Complete()) << what;
      if (ifExists == ExistingTable::Merge) {
        EXPECT_GT(expected.DuplicatesSkipped, 50) << what;
      } else {
        EXPECT_GT(expected.RowsUpdated, 50) << what;
      }
      for (const int jobs : {2, 3}) {
        TransferOptions fast = rowByRow;
        fast.Fast = true;
        fast.Jobs = jobs;
        fast.FastRowsPerStatement = 4;
        fast.FastRowsPerCommit = 40;
        const auto [got, gotTable] = run(fast);
        const std::string how = what + ", jobs " + std::to_string(jobs);
        EXPECT_EQ(gotTable, table) << how;
        EXPECT_EQ(got.RowsStored, expected.RowsStored) << how;
        EXPECT_EQ(got.DuplicatesSkipped, expected.DuplicatesSkipped) << how;
        EXPECT_EQ(got.RowsUpdated, expected.RowsUpdated) << how;
        EXPECT_EQ(got.RowsUnchanged, expected.RowsUnchanged) << how;
        EXPECT_TRUE(got.FastModeUsed) << how;
        // The rows did go over that many connections, and within a round
        // (committed together) rows the collation finds equal over one.
        EXPECT_EQ(sql_->Scalar("SELECT COUNT(DISTINCT connection) FROM Seen"), std::to_string(jobs)) << how;
        // A round is a commit's rows for each connection.
        EXPECT_EQ(sql_->Rows("SELECT code FROM Seen GROUP BY (n - 1) DIV " + std::to_string(40 * jobs) +
                             ", code HAVING COUNT(DISTINCT connection) > 1"),
                  std::vector<Row>{})
            << how;
      }
    }
  }
}

TEST_F(FastMode, NoConnectionCommitsMoreThanACommitsRows) {
  // Rows sharing a key go with the first of them, so one connection's share
  // of a round can outgrow a commit (under Update each of them writes the
  // row again); the round then goes as one connection sends it, in commits
  // of the asked size. Each row written is noted in the same transaction
  // with its connection and the COMMITs and ROLLBACKs seen there.
  std::vector<std::string> codes;
  for (int i = 1; i <= 120; ++i) codes.push_back(i > 2 && i <= 40 && i % 3 != 0 ? "same" : "c" + std::to_string(i));
  std::vector<std::vector<Value>> values;
  for (size_t i = 0; i < codes.size(); ++i)
    values.push_back({Value::OfText(codes[i]), Value::OfInteger(static_cast<int64_t>(i + 1))});
  for (const ExistingTable ifExists : {ExistingTable::Merge, ExistingTable::Update}) {
    auto run = [&](const TransferOptions& options) {
      sql_->Exec("DROP TABLE IF EXISTS K");
      sql_->Exec("DROP TABLE IF EXISTS Written");
      sql_->Exec("CREATE TABLE K (code varchar(20) PRIMARY KEY, n int)");
      sql_->Exec("CREATE TABLE Written (trx varchar(40), n int) ENGINE=InnoDB");
      const std::string note =
          " ON K FOR EACH ROW INSERT INTO Written SELECT CONCAT(CONNECTION_ID(), '/', GROUP_CONCAT(VARIABLE_VALUE "
          "ORDER BY VARIABLE_NAME)), NEW.n FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME IN "
          "('COM_COMMIT', 'COM_ROLLBACK')";
      sql_->Exec("CREATE TRIGGER inserted AFTER INSERT" + note);
      sql_->Exec("CREATE TRIGGER updated AFTER UPDATE" + note);
      auto rs = MakeRecordSet({{"code", ado::VarWChar, {}}, {"n", ado::Integer, {}}}, values);
      const TransferReport r = db_->TransferData(*rs, "K", options);
      return std::make_pair(r, sql_->Rows("SELECT code, n FROM K ORDER BY code"));
    };
    TransferOptions rowByRow;
    rowByRow.IfExists = ifExists;
    const auto [expected, table] = run(rowByRow);
    const std::string what = ifExists == ExistingTable::Merge ? "merge" : "update";
    ASSERT_TRUE(expected.Complete()) << what;
    TransferOptions fast = rowByRow;
    fast.Fast = true;
    fast.Jobs = 3;
    fast.FastRowsPerStatement = 4;
    fast.FastRowsPerCommit = 10;
    const auto [got, gotTable] = run(fast);
    EXPECT_EQ(gotTable, table) << what;
    EXPECT_EQ(got.RowsStored, expected.RowsStored) << what;
    EXPECT_EQ(got.DuplicatesSkipped, expected.DuplicatesSkipped) << what;
    EXPECT_EQ(got.RowsUpdated, expected.RowsUpdated) << what;
    EXPECT_EQ(got.Connections, 3) << what;
    EXPECT_EQ(sql_->Scalar("SELECT MAX(c) FROM (SELECT COUNT(*) c FROM Written GROUP BY trx) t"), "10") << what;
  }
}

TEST_F(FastMode, RowsTheTableNumbersItselfGoThroughOneConnection) {
  // The AUTO_INCREMENT column takes its numbers in the order rows arrive.
  const Scenario s{"auto-numbered",
                   {"CREATE TABLE T (id int, name varchar(20), seq int AUTO_INCREMENT PRIMARY KEY)"},
                   Ids(1, 60),
                   ExistingTable::Merge,
                   true};
  TransferOptions rowByRow;
  rowByRow.IfExists = ExistingTable::Merge;
  const Outcome expected = Run(s, rowByRow);
  TransferOptions fast = rowByRow;
  fast.Fast = true;
  fast.Jobs = 3;
  fast.FastRowsPerCommit = 10;
  const Outcome got = Run(s, fast);
  EXPECT_EQ(sql_->Rows("SELECT id, seq FROM T ORDER BY seq"), sql_->Rows("SELECT id, id FROM T ORDER BY id"));
  EXPECT_EQ(got.table, expected.table);
  EXPECT_TRUE(got.report.Whole());
  EXPECT_NE(got.report.FastModeNote.find("AUTO_INCREMENT column `seq`"), std::string::npos) << got.report.FastModeNote;
}

TEST_F(FastMode, ADeadlockIsRetriedAndALastingOneReportedAsWhatTheServerKept) {
  // The trigger answers row 12 as a deadlock would, as many times as the
  // MyISAM counter says (its update survives the refused statement).
  struct Case {
    int deadlocks;
    bool whole;
  };
  for (const Case c : {Case{2, true}, Case{1000, false}}) {
    const Scenario s{"deadlock at row 12",
                     {"CREATE TABLE T (id int PRIMARY KEY, name varchar(20))", "DROP TABLE IF EXISTS Fails",
                      "CREATE TABLE Fails (n int) ENGINE=MyISAM",
                      "CREATE TRIGGER refuse BEFORE INSERT ON T FOR EACH ROW "
                      "IF NEW.id = 12 AND (SELECT n FROM Fails) > 0 THEN UPDATE Fails SET n = n - 1; "
                      "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'Deadlock found'; END IF"},
                     Ids(1, 20),
                     ExistingTable::Merge,
                     true};
    TransferOptions rowByRow;
    rowByRow.IfExists = ExistingTable::Merge;
    rowByRow.RetryLimit = 2;
    TransferOptions fast = rowByRow;
    fast.Fast = true;
    fast.FastRowsPerStatement = 3;
    fast.FastRowsPerCommit = 5;
    for (const TransferOptions& options : {rowByRow, fast}) {
      const std::string what = std::to_string(c.deadlocks) + " deadlocks, fast " + std::to_string(options.Fast);
      const std::string insertCount = "INSERT INTO Fails VALUES (" + std::to_string(c.deadlocks) + ")";
      Scenario withCount = s;
      withCount.setup.insert(withCount.setup.begin() + 3, insertCount);
      const Outcome got = Run(withCount, options);
      EXPECT_EQ(got.report.Whole(), c.whole) << what;
      EXPECT_EQ(got.table.size(), static_cast<size_t>(got.report.RowsStored)) << what;
      if (c.whole) {
        EXPECT_EQ(got.report.RowsStored, 20) << what;
        EXPECT_EQ(got.report.Retries, 2) << what;
        continue;
      }
      EXPECT_EQ(got.report.ServerError, 1213u) << what;
      EXPECT_GE(got.report.Retries, 2) << what;
      // Every row before the one where the copy ended is stored, none after:
      // row by row that is row 12; fast, the rows committed before it (the
      // commit after row 10 at least).
      EXPECT_EQ(got.report.RowsStored, got.report.StoppedAtRow - 1) << what;
      EXPECT_GE(got.report.StoppedAtRow, options.Fast ? 11 : 12) << what;
      EXPECT_LE(got.report.StoppedAtRow, 12) << what;
      if (!got.table.empty()) {
        EXPECT_EQ(got.table.back()[0], std::to_string(got.report.RowsStored)) << what;
      }
    }
  }
}

// Three connections take a share of each round (a commit's rows each): the
// server refuses one's commit for good (a relay turns its COMMITs into
// ROLLBACKs answered with a full disk) while the other two commit theirs.
// The copy ends at that connection's first row; the rows the others stored
// after it are counted, and the table holds exactly what the report says.
TEST_F(FastMode, ACommitRefusedForGoodOnOneConnectionIsTheCutAndTheOthersRowsAreCounted) {
  test_support::FaultProxy relay(env_.host, env_.port);
  ThroughRelay(relay);
  // The connection that sends row 301 (its id, a little-endian 64-bit
  // integer in the statement) has its commits refused: the first of the
  // round 301-600's shares, so that the others' rows lie past the cut.
  struct Arming : Progress {
    test_support::FaultProxy* relay = nullptr;
    bool armed = false;
    void SetTableValue(int64_t row) override {
      if (!armed && row >= 300)
        relay->ArmWhereHeld(test_support::FaultProxy::Fault::RefuseCommits, test_support::FaultProxy::Kind::Execute,
                            std::string("\x2d\x01\0\0\0\0\0\0", 8));
      armed = armed || row >= 300;
    }
  } arming;
  arming.relay = &relay;
  sql_->Exec("CREATE TABLE T (id int PRIMARY KEY, name varchar(20))");
  auto rs = Numbered(1000);
  TransferOptions options;
  options.IfExists = ExistingTable::Merge;
  options.Fast = true;
  options.Jobs = 3;
  options.FastRowsPerCommit = 100;
  const TransferReport r = db_->TransferData(*rs, "T", options, arming);

  EXPECT_GE(relay.Hits(), 2) << "the commit, and the same rows again on their own";
  EXPECT_TRUE(r.CutShort);
  EXPECT_EQ(r.ServerError, 1030u) << r.ServerMessage;
  // The cut is the refused share's first row.
  const int64_t cut = r.StoppedAtRow;
  EXPECT_EQ(cut, 301);
  EXPECT_GT(r.RowsStoredPastStop, 0) << "the other connections had committed";
  EXPECT_EQ(r.RowsInDoubt, 0);
  const auto count = [&](const std::string& where) { return sql_->Scalar("SELECT COUNT(*) FROM T WHERE " + where); };
  EXPECT_EQ(count("id < " + std::to_string(cut)), std::to_string(cut - 1)) << "every row before the cut";
  EXPECT_EQ(count("id = " + std::to_string(cut)), "0");
  EXPECT_EQ(count("id > " + std::to_string(cut)), std::to_string(r.RowsStoredPastStop));
  EXPECT_EQ(count("id > 400"), "200") << "the other shares of the round";
  EXPECT_EQ(count("id > 600"), "0") << "nothing after the refused round";
  EXPECT_EQ(count("TRUE"), std::to_string(r.RowsStored));
}

TEST_F(FastMode, OutsideStrictModeAWarningIsNoLicenceToStore) {
  // Without strict mode a multi-row INSERT stores '' for a NULL in a NOT NULL
  // column with a warning; a one-row INSERT refuses it.
  const auto [user, password] = NonStrictUser();
  if (!user) GTEST_SKIP() << "no non-strict test user";
  auto db = MakeDatabase(user, password);
  db->DbName = dbName_;
  ASSERT_EQ(db->OpenConnection(true)->QueryColumn("SELECT @@sql_mode"), std::vector<std::string>{""});

  const Scenario s{
      "NULL into NOT NULL at row 9, a too long text (cut with a warning) at row 4",
      {"CREATE TABLE T (id int PRIMARY KEY, name varchar(5) NOT NULL)"},
      Ids(1, 3) + std::vector<Src>{{4, "much too long"}} + Ids(5, 8) + std::vector<Src>{{9, nullptr}} + Ids(10, 20),
      ExistingTable::Merge,
      true};
  TransferOptions rowByRow;
  rowByRow.IfExists = ExistingTable::Merge;
  const Outcome expected = Run(*db, s, rowByRow);
  EXPECT_EQ(expected.report.StoppedAtRow, 9);
  EXPECT_EQ(expected.report.ServerError, 1048u);
  EXPECT_EQ(expected.report.Warnings, 1);
  EXPECT_EQ(expected.table.size(), 8u);
  EXPECT_EQ(expected.table[3], (Row{"4", "much "}));

  TransferOptions fast = rowByRow;
  fast.Fast = true;
  fast.FastRowsPerStatement = 5;
  const Outcome got = Run(*db, s, fast);
  EXPECT_TRUE(got.report.FastModeUsed);
  EXPECT_EQ(got.table, expected.table);
  EXPECT_EQ(got.report.StoppedAtRow, expected.report.StoppedAtRow);
  EXPECT_EQ(got.report.RowsStored, expected.report.RowsStored);
  EXPECT_EQ(got.report.Warnings, expected.report.Warnings);
}

TEST_F(FastMode, LongTextsAreSpreadOverStatementsThatFitAPacket) {
  const std::string packet = sql_->Scalar("SELECT @@max_allowed_packet");
  const size_t rowBytes = 600000;
  const size_t rows = std::stoull(packet) / rowBytes * 2;  // twice what one packet holds
  std::vector<std::string> texts;
  for (size_t i = 0; i < rows; ++i) texts.push_back(std::string(rowBytes, static_cast<char>('a' + i % 26)));
  std::vector<std::vector<Value>> values;
  for (size_t i = 0; i < rows; ++i)
    values.push_back({Value::OfInteger(static_cast<int64_t>(i)), Value::OfText(texts[i])});
  auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"body", ado::LongVarWChar, {}}}, values);
  sql_->Exec("CREATE TABLE Big (id int, body longtext)");
  TransferOptions fast;
  fast.IfExists = ExistingTable::Merge;
  fast.Fast = true;
  const TransferReport r = db_->TransferData(*rs, "Big", fast);
  EXPECT_TRUE(r.Complete()) << r.ServerError << " " << r.ServerMessage;
  EXPECT_TRUE(r.FastModeUsed);
  EXPECT_EQ(sql_->Scalar("SELECT CONCAT(COUNT(*), ' ', SUM(LENGTH(body)), ' ', SUM(body = REPEAT(CHAR(97 + id % 26), " +
                         std::to_string(rowBytes) + "))) FROM Big"),
            std::to_string(rows) + " " + std::to_string(rows * rowBytes) + " " + std::to_string(rows));
}

namespace {

// A source that fails to read the row after `failAfter`.
class FailingRecordSet : public RecordSet {
 public:
  FailingRecordSet(std::shared_ptr<MemoryRecordSet> inner, int64_t failAfter)
      : inner_(std::move(inner)), failAfter_(failAfter) {
    fields_ = inner_->AllFields();
  }
  int64_t RecordCount() const override { return inner_->RecordCount(); }
  void MoveFirst() override {
    inner_->MoveFirst();
    row_ = 1;
    fields_ = inner_->AllFields();
  }
  void MoveNext() override {
    if (row_ == failAfter_) throw Error(77, "test source", "the file changed");
    inner_->MoveNext();
    ++row_;
    fields_ = inner_->AllFields();
  }
  bool Eof() const override { return inner_->Eof(); }
  void Close() override { inner_->Close(); }

 private:
  std::shared_ptr<MemoryRecordSet> inner_;
  int64_t failAfter_;
  int64_t row_ = 1;
};

}  // namespace

TEST_F(FastMode, ASourceThatFailsKeepsTheRowsReadBeforeAsRowByRowWould) {
  for (bool fast : {false, true}) {
    sql_->Exec("DROP TABLE IF EXISTS T");
    std::vector<std::vector<Value>> values;
    for (int i = 1; i <= 20; ++i) values.push_back({Value::OfInteger(i)});
    FailingRecordSet rs(MakeRecordSet({{"id", ado::Integer, {}}}, values), 13);
    TransferOptions options;
    options.Fast = fast;
    options.FastRowsPerStatement = 5;
    options.FastRowsPerCommit = 7;
    try {
      db_->TransferData(rs, "T", options);
      ADD_FAILURE() << "no error, fast " << fast;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 77);
    }
    EXPECT_EQ(sql_->Scalar("SELECT CONCAT(COUNT(*), ' ', MAX(id)) FROM T"), "13 13") << "fast " << fast;
  }
}
