// The run's own rules, without a window or a server: what the user is told at
// the end, how a table is judged, the overall bar of a dump, a stopped dump.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "StopWhen.h"
#include "common/Error.h"
#include "conversion/ConversionRun.h"
#include "mysql/dump/MySqlScript.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "support/Recording.h"
#include "support/TempFolder.h"

using namespace tabulift;
using tabulift::test::StopWhen;
using test_support::RecordingMessenger;
namespace fs = std::filesystem;

namespace {

// Fills only the name, action and counts; every other field keeps its default, so each case sets
// just what it tests.
TransferReport Report(const std::string& table, TableAction action, int64_t source, int64_t stored) {
  TransferReport r;
  r.Table = table;
  r.Action = action;
  r.SourceRows = source;
  r.RowsStored = stored;
  return r;
}

// Three chosen tables: the first ones transferred as `reports` say, the next
// one failed when there is a failure, the rest never reached.
ConversionOutcome ServerOutcome(std::vector<TransferReport> reports, std::optional<std::string> failure = {}) {
  // Three tables are always listed. With one report and a failure, Sheet1 is Ended, Sheet2 is
  // Failed and Sheet3 keeps its default state, which the message shows as 'not attempted'.
  ConversionOutcome o;
  o.toServer = true;
  const std::pair<const char*, const char*> names[] = {
      {"Sheet1", "Sheet1"}, {"Sheet2", " renamed "}, {"Sheet3", "Sheet3"}};
  for (size_t i = 0; i < 3; ++i) {
    TableResult& t = o.tables.emplace_back();
    t.source = names[i].first;
    t.target = names[i].second;
    if (i < reports.size()) {
      t.state = TableResult::State::Ended;
      t.report = reports[i];
    } else if (i == reports.size() && failure) {
      t.state = TableResult::State::Failed;
      t.failure = *failure;
    }
  }
  o.failure = std::move(failure);
  return o;
}

TEST(ConversionOutcome, TheUserIsToldExactlyWhatArrived) {
  TransferReport dups = Report("renamed", TableAction::Merged, 5, 3);
  dups.DuplicatesSkipped = 2;
  TransferReport cut = Report("Sheet3", TableAction::Created, 4, 1);
  cut.CutShort = true;
  cut.StoppedAtRow = 2;
  cut.ServerError = 1048;
  cut.ServerMessage = "Column 'name' cannot be null";
  TransferReport skipped = Report("Sheet3", TableAction::Skipped, 4, 0);
  skipped.ServerError = 1059;
  skipped.ServerMessage = "Identifier name 'xxx' is too long";
  TransferReport changed = Report("Sheet3", TableAction::Overwritten, 4, 4);
  changed.Warnings = 1;
  const TransferReport whole1 = Report("Sheet1", TableAction::Created, 3, 3);
  const TransferReport whole2 = Report("renamed", TableAction::Overwritten, 0, 0);
  const TransferReport whole3 = Report("Sheet3", TableAction::Merged, 2, 2);
  TransferReport keyless = Report("Sheet3", TableAction::Created, 2, 2);
  keyless.Retries = 3;
  keyless.ClusterNote = "the table has no primary key";
  const std::string partly = "The conversion has ended, but not every table was stored whole:\n\n";

  struct Case {
    const char* what;
    ConversionOutcome outcome;
    std::string message;
    MessageIcon icon;
  };
  // The icon is Information only when every table arrived whole, Warning when the run ended but
  // some table did not, and None when the run itself failed.
  const Case cases[] = {
      {"every table whole", ServerOutcome({whole1, whole2, whole3}), "Transfer completed successfully!",
       MessageIcon::Information},
      {"duplicates left out, a copy cut short", ServerOutcome({whole1, dups, cut}),
       partly + "`Sheet1` (from Sheet1): created, 3 rows of 3 stored\n"
                "`renamed` (from Sheet2): merged, 3 rows of 5 stored, 2 duplicates skipped\n"
                "`Sheet3` (from Sheet3): created, 1 row of 4 stored; CUT SHORT at source row 2: server error 1048: "
                "Column 'name' cannot be null",
       MessageIcon::Warning},
      {"a table skipped", ServerOutcome({whole1, whole2, skipped}),
       partly + "`Sheet1` (from Sheet1): created, 3 rows of 3 stored\n"
                "`renamed` (from Sheet2): overwritten, 0 rows of 0 stored\n"
                "`Sheet3` (from Sheet3): SKIPPED: server error 1059: Identifier name 'xxx' is too long",
       MessageIcon::Warning},
      {"values changed by the server", ServerOutcome({whole1, whole2, changed}),
       partly + "`Sheet1` (from Sheet1): created, 3 rows of 3 stored\n"
                "`renamed` (from Sheet2): overwritten, 0 rows of 0 stored\n"
                "`Sheet3` (from Sheet3): overwritten, 4 rows of 4 stored, 1 warning from the server",
       MessageIcon::Warning},
      {"every row stored, with a note on the cluster", ServerOutcome({whole1, whole2, keyless}),
       "The conversion has ended; every row was stored, with notes on the cluster:\n\n"
       "`Sheet1` (from Sheet1): created, 3 rows of 3 stored\n"
       "`renamed` (from Sheet2): overwritten, 0 rows of 0 stored\n"
       "`Sheet3` (from Sheet3): created, 2 rows of 2 stored, 3 retries after transient refusals; on the cluster: "
       "the table has no primary key",
       MessageIcon::Warning},
      {"the second table stopped the run", ServerOutcome({whole1}, "Lost connection to server"),
       "Lost connection to server\n\n"
       "`Sheet1` (from Sheet1): created, 3 rows of 3 stored\n"
       "`renamed` (from Sheet2): FAILED\n"
       "`Sheet3` (from Sheet3): not attempted",
       MessageIcon::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.outcome.Message(), c.message) << c.what;
    EXPECT_EQ(c.outcome.Icon(), c.icon) << c.what;
    // Whole agrees with the Information icon in every case.
    EXPECT_EQ(c.outcome.Whole(), c.icon == MessageIcon::Information) << c.what;
  }

  // One table, or a dump: the failure's description alone.
  ConversionOutcome single;
  // With one table and a run failure, the message is the failure alone; the table's own reason is
  // not repeated.
  single.tables = {{"data", "data", TableResult::State::Failed, {}, "Access denied"}};
  single.failure = "Access denied to this user, please enter valid username and password";
  EXPECT_EQ(single.Message(), *single.failure);
  // A dump with a failure also gives just the failure, even though three tables are listed.
  ConversionOutcome dump = ServerOutcome({}, "Cannot create the file");
  dump.toServer = false;
  EXPECT_EQ(dump.Message(), "Cannot create the file");
  EXPECT_EQ(dump.Icon(), MessageIcon::None);
}

using test_support::ReadFile;
using test_support::RecordingProgress;

std::shared_ptr<MemoryRecordSet> Numbers(std::initializer_list<int> values) {
  // The set has one integer column named n, with one row per value given.
  auto rs = std::make_shared<MemoryRecordSet>(std::vector<Field>{{"n", ado::Integer, {}}});
  for (int v : values) rs->AppendRow(std::vector<Value>{Value::OfInteger(v)});
  return rs;
}

TEST(ConversionRun, ADumpTakesEachEntryFromItsOwnTableAndEndsWithTheOverallBarFull) {
  const test_support::TempFolder folder;
  const std::string file = folder.Path("run.sql");
  ConversionRequest request;
  // Tables are taken in the order they were chosen: C as X, then B. A is not chosen, so it is
  // neither written nor counted.
  TableSelection selection({{"A", Numbers({1, 2})}, {"B", Numbers({3})}, {"C", Numbers({4, 5, 6})}});
  // Map order: the third table renamed, then the second; the first was cleared.
  selection.Choose(2, "X");
  selection.Choose(1, "B");
  request.tables = selection.Chosen();
  request.toServer = false;
  request.ScriptFileName = file;
  request.DatabaseName = " shop ";
  request.CreateDatabaseStatement = true;
  RecordingProgress bars(RecordingProgress::RowSteps::Apart);
  const ConversionOutcome outcome = ConversionRun(request).Run(bars);
  EXPECT_EQ(outcome.Message(), "Transfer completed successfully!");
  // The total is 4 rows (3 from X plus 1 from B), and the overall bar's maximum of 2 is reached at
  // the end, so it shows full.
  EXPECT_EQ(bars.calls, (std::vector<std::string>{"total rows 4", "overall max 1", "overall 0", "overall max 2",
                                                  "begin `X` 3", "table max 3", "overall 1", "begin `B` 1",
                                                  "table max 1", "overall 2", "overall 2"}));
  // The database name keeps its blanks inside the backquotes, and its creation and use come before
  // any INSERT.
  EXPECT_EQ(ReadFile(file), std::string(MySqlScript::kSessionStart) +
                                "Create Database ` shop ` CHARACTER SET utf8mb4;\r\nuse ` shop `;\r\n"
                                "INSERT INTO `X` (`n`)  VALUES(4);\r\nINSERT INTO `X` (`n`)  VALUES(5);\r\n"
                                "INSERT INTO `X` (`n`)  VALUES(6);\r\nINSERT INTO `B` (`n`)  VALUES(3);\r\n" +
                                std::string(MySqlScript::kSessionEnd));
}

// A server run with no connection ends with a failure and makes no progress calls at all.
TEST(ConversionRun, AServerRunWithoutAConnectionFailsInsteadOfCrashing) {
  ConversionRequest request;
  request.tables = {{"A", "A", Numbers({1})}};
  RecordingProgress bars(RecordingProgress::RowSteps::Apart);
  const ConversionOutcome outcome = ConversionRun(request).Run(bars);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.Icon(), MessageIcon::None);
  EXPECT_TRUE(bars.calls.empty());
}

TEST(ConversionOutcome, OneRuleJudgesEveryTable) {
  TransferReport dups = Report("T", TableAction::Merged, 5, 3);
  dups.DuplicatesSkipped = 2;
  TransferReport changed = Report("T", TableAction::Created, 4, 4);
  changed.Warnings = 2;
  TransferReport cut = Report("T", TableAction::Created, 4, 1);
  cut.CutShort = true;
  cut.StoppedAtRow = 2;
  TransferReport stopped = Report("T", TableAction::Created, 4, 1);
  stopped.Stopped = true;
  stopped.StoppedAtRow = 2;
  TransferReport noted = Report("T", TableAction::Created, 3, 3);
  noted.ClusterNote = "the table has no primary key";
  TransferReport notReplicated = noted;
  notReplicated.NotReplicated = true;
  struct Case {
    const char* what;
    TableResult::State state;
    std::optional<TransferReport> report;
    Arrival judged;
  };
  // The cases show the judgements, from best to worst: Whole, then Accounted (duplicates skipped
  // or a note on the cluster), then Changed (server warnings), then Incomplete. Incomplete covers
  // cut short, stopped, skipped, fewer rows than the source, stored on one node only, failed, and
  // never reached. A dump table with no report counts as whole.
  const Case cases[] = {
      {"every row stored", TableResult::State::Ended, Report("T", TableAction::Merged, 3, 3), Arrival::Whole},
      {"a dump table written", TableResult::State::Ended, std::nullopt, Arrival::Whole},
      {"duplicates skipped", TableResult::State::Ended, dups, Arrival::Accounted},
      {"every row stored, with a note on the cluster", TableResult::State::Ended, noted, Arrival::Accounted},
      {"every row stored on one node of a cluster only", TableResult::State::Ended, notReplicated, Arrival::Incomplete},
      {"values changed by the server", TableResult::State::Ended, changed, Arrival::Changed},
      {"cut short", TableResult::State::Ended, cut, Arrival::Incomplete},
      {"skipped", TableResult::State::Ended, Report("T", TableAction::Skipped, 3, 0), Arrival::Incomplete},
      {"fewer rows than the source", TableResult::State::Ended, Report("T", TableAction::Created, 3, 2),
       Arrival::Incomplete},
      {"stopped", TableResult::State::Stopped, stopped, Arrival::Incomplete},
      {"failed", TableResult::State::Failed, std::nullopt, Arrival::Incomplete},
      {"never reached", TableResult::State::NotAttempted, std::nullopt, Arrival::Incomplete},
  };
  for (const Case& c : cases) {
    TableResult t{"S", "T", c.state, c.report, {}};
    EXPECT_EQ(t.Judged(), c.judged) << c.what;
    // A run is as good as its worst table.
    ConversionOutcome run;
    // Pairing each table with a whole one shows that the run takes the worse of the two
    // judgements.
    run.tables = {{"W", "W", TableResult::State::Ended, Report("W", TableAction::Created, 1, 1), {}}, t};
    EXPECT_EQ(run.Judged(), c.judged) << c.what;
    EXPECT_EQ(run.Whole(), c.judged == Arrival::Whole) << c.what;
  }
  // A stopped table reads 'STOPPED before' its source row, while a cut-short one reads 'CUT SHORT
  // at' it.
  EXPECT_EQ(TableResult({"S", "T", TableResult::State::Stopped, stopped, {}}).Line(),
            "`T` (from S): created, 1 row of 4 stored; STOPPED before source row 2");
}

// A run without a server: the first table fails, and every table is told,
// in order, once.
TEST(ConversionRun, EveryTableIsToldOnceInOrderWhenTheRunFails) {
  ConversionRequest request;
  // The target ' a ' is listed as `a`. The callback must be called once per table, in order, the
  // unreached one included.
  request.tables = {{"A", " a ", Numbers({1})}, {"B", "b", Numbers({2})}};
  std::vector<std::string> told;
  Progress none;
  const ConversionOutcome outcome =
      ConversionRun(request).Run(none, [&](const TableResult& t) { told.push_back(t.Line()); });
  EXPECT_EQ(told, (std::vector<std::string>{"`a` (from A): FAILED: There is no connection to a MySQL server.",
                                            "`b` (from B): not attempted"}));
  EXPECT_EQ(outcome.Judged(), Arrival::Incomplete);
}

// A request for a dump of `tables` into `file`.
ConversionRequest DumpRequest(std::vector<ChosenTable> tables, const std::string& file) {
  // Builds a dump request with no other options set, so only the statements Run writes by default
  // appear.
  ConversionRequest request;
  request.tables = std::move(tables);
  request.toServer = false;
  request.ScriptFileName = file;
  return request;
}

// A record set that fails as the row after `rows` good ones is reached, as a
// file that cannot be read to its end would.
class FailsAfter : public MemoryRecordSet {
 public:
  // Holds rows+1 values, so a row is always left for the failing move to reach.
  FailsAfter(int rows) : MemoryRecordSet(std::vector<Field>{{"n", ado::Integer, {}}}), rows_(rows) {
    for (int v = 1; v <= rows + 1; ++v) AppendRow(std::vector<Value>{Value::OfInteger(v)});
  }
  void MoveNext() override {
    // Moves are counted before the check. With rows 2: row 1 is read, the first move reaches row
    // 2, and the second move throws, so exactly two rows are read.
    if (++moves_ == rows_) throw Error(5, "test", "Input/output error");
    MemoryRecordSet::MoveNext();
  }

 private:
  int rows_, moves_ = 0;
};

// Stopped between rows or tables, or failed half-way: the dump file keeps an
// earlier good dump byte for byte, the lines written are kept beside it in a
// file whose name says it is incomplete, and the message names both.
TEST(ConversionRun, AnUnfinishedDumpLeavesAnEarlierOneAndKeepsItsLinesApart) {
  const test_support::TempFolder folder;
  const std::string file = folder.Path("stop.sql"), kept = file + ".incomplete";
  const std::string earlier = "-- an earlier good dump\r\nINSERT INTO `A` (`n`)  VALUES(9);\r\n";
  struct Case {
    const char* what;
    int64_t tableValue, overallValue;
    bool fails;
    std::string lines;
    std::vector<TableResult::State> states;
  };
  const std::string a1 = "INSERT INTO `A` (`n`)  VALUES(1);\r\n", a2 = "INSERT INTO `A` (`n`)  VALUES(2);\r\n",
                    a3 = "INSERT INTO `A` (`n`)  VALUES(3);\r\n";
  const std::string a =
      std::string(MySqlScript::kSessionStart) + "Create Table `A`(`n` int) CHARACTER SET utf8mb4;\r\n";
  using S = TableResult::State;
  // The name of each case says where it stops or fails. lines is what the incomplete file must
  // hold at that point; it never holds the closing session lines.
  const Case cases[] = {
      {"stopped after the second row", 2, -1, false, a + a1 + a2, {S::Stopped, S::NotAttempted}},
      {"stopped before the first row", 0, -1, false, a, {S::Stopped, S::NotAttempted}},
      {"stopped between the tables", -1, 1, false, a + a1 + a2 + a3, {S::Ended, S::Stopped}},
      {"failed at the third row", -1, -1, true, a + a1 + a2, {S::Failed, S::NotAttempted}},
  };
  for (const Case& c : cases) {
    // The earlier dump and its 0640 mode are restored before each case, because each case must
    // leave them untouched.
    folder.Write("stop.sql", earlier);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    StopRequest stop;
    RecordSetPtr first = Numbers({1, 2, 3});
    // The failing case swaps in a first table that throws when it moves past its second row.
    if (c.fails) first = std::make_shared<FailsAfter>(2);
    ConversionRequest request = DumpRequest({{"A", "A", first}, {"B", "B", Numbers({4})}}, file);
    request.CreateTableStatement = true;
    request.stop = &stop;
    StopWhen bars(stop, c.tableValue, c.overallValue);
    const ConversionOutcome outcome = ConversionRun(request).Run(bars);
    EXPECT_EQ(ReadFile(file), earlier) << c.what;
    EXPECT_EQ(ReadFile(kept), c.lines) << c.what;
    // A stop and a failure are exclusive: a stopped run has no failure text, and a failed run is
    // not marked stopped.
    EXPECT_EQ(outcome.stopped, !c.fails) << c.what;
    EXPECT_EQ(outcome.failure.has_value(), c.fails) << c.what;
    EXPECT_EQ(outcome.Judged(), Arrival::Incomplete) << c.what;
    // Both messages name the incomplete file and say that the dump path still holds what it held.
    const std::string where = "the lines written before it are in '" + kept + "'; '" + file + "' is as it was.";
    EXPECT_EQ(outcome.Message(), c.fails ? "Input/output error\n\nThe conversion failed; " + where
                                         : "The conversion was stopped; " + where)
        << c.what;
    EXPECT_EQ(outcome.Icon(), c.fails ? MessageIcon::None : MessageIcon::Warning) << c.what;
    std::vector<S> states;
    for (const TableResult& t : outcome.tables) states.push_back(t.state);
    EXPECT_EQ(states, c.states) << c.what;
  }
  // A finished run replaces the earlier dump and keeps its mode.
  Progress none;
  // Without CreateTableStatement, the finished dump is the session lines around the single INSERT.
  // It replaces the earlier file in place and keeps its 0640 mode.
  EXPECT_TRUE(ConversionRun(DumpRequest({{"A", "A", Numbers({1})}}, file)).Run(none).Whole());
  EXPECT_EQ(ReadFile(file), std::string(MySqlScript::kSessionStart) + a1 + std::string(MySqlScript::kSessionEnd));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A dump named as its source, by the same name, another spelling, a hard or
// a symbolic link (or whose incomplete lines would take the source's name) is
// refused before anything is opened: the workbook or text file stays byte
// for byte as it was, and no file is left beside it.
TEST(ConversionRun, ADumpNeverReplacesItsOwnSource) {
  for (const char* fixture : {"/workbook/basic.xlsx", "/csv/python_minimal.csv"}) {
    const test_support::TempFolder folder;
    const std::string original = ReadFile(std::string(TABULIFT_FIXTURES) + fixture);
    const std::string source = folder.Write("source", original);
    fs::create_hard_link(source, folder / "hard.sql");
    fs::create_symlink(source, folder / "soft.sql");
    // A dump to other.sql would put its incomplete lines at other.sql.incomplete, which leads to
    // the source, so that name is refused too.
    fs::create_symlink(source, folder / "other.sql.incomplete");
    RecordingMessenger messenger;
    const TableSelection selection = SelectTables(source, true, ",", "auto", {}, messenger);
    // The source by its own name, by a spelling with './', through a hard link and through a
    // symbolic link, and by its incomplete name.
    for (const std::string& dump : {source, folder.Path("./source"), folder.Path("hard.sql"), folder.Path("soft.sql"),
                                    folder.Path("other.sql")}) {
      SCOPED_TRACE(fixture + (" -> " + dump));
      ConversionRequest request = DumpRequest(selection.Chosen(), dump);
      request.sourceFile = source;
      Progress none;
      const ConversionOutcome outcome = ConversionRun(request).Run(none);
      ASSERT_TRUE(outcome.failure);
      EXPECT_NE(outcome.failure->find("is the source file '" + source + "' itself"), std::string::npos)
          << *outcome.failure;
      EXPECT_EQ(ReadFile(source), original);
      // Exactly four entries remain (source, hard.sql, soft.sql and other.sql.incomplete), so no
      // dump or incomplete file was left.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.Dir()), fs::directory_iterator()), 4);
    }
  }
}

// One chosen sheet that cannot be read fails on its own, named with the
// reason the reader gave; the other chosen sheets are written, in a dump that
// is finished and in place.
TEST(ConversionRun, ADamagedSheetFailsAloneAndTheOthersConvert) {
  const test_support::TempFolder folder;
  RecordingMessenger messenger;
  // Each pair maps a sheet to its target name; 'v1.2 data' is the damaged sheet.
  const TableSelection selection = SelectTables(std::string(TABULIFT_FIXTURES) + "/workbook/damagedsheet.xlsx", true,
                                                ",", "auto", {{"v1.2 data", "v"}, {"Sales 2004", "sales"}}, messenger);
  RecordingProgress bars(RecordingProgress::RowSteps::Apart);
  const ConversionOutcome outcome = ConversionRun(DumpRequest(selection.Chosen(), folder.Path("out.sql"))).Run(bars);
  ASSERT_EQ(outcome.tables.size(), 2u);
  // The overall bar counts the failed table too, so it never shows full.
  EXPECT_EQ(bars.calls[3], "overall max 2");
  // The overall bar's maximum counts both tables but it stops at 1, since the failed table never
  // adds its step.
  EXPECT_EQ(bars.calls.back(), "overall 1");
  EXPECT_EQ(outcome.tables[0].state, TableResult::State::Failed);
  EXPECT_EQ(outcome.tables[1].state, TableResult::State::Ended);
  // One table failing does not make the run fail, so outcome.failure stays empty while the
  // judgement is Incomplete.
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(outcome.Judged(), Arrival::Incomplete);
  const std::string reason = outcome.tables[0].failure;
  EXPECT_NE(reason.find("worksheet \"v1.2 data\""), std::string::npos) << reason;
  // A dump table carries no row report, so its line just says 'written'.
  EXPECT_EQ(outcome.Message(),
            "The conversion has ended, but not every table was stored whole:\n\n"
            "`v` (from v1.2 data): FAILED: " +
                reason +
                "\n"
                "`sales` (from Sales 2004): written");
  const std::string dump = ReadFile(folder.Path("out.sql"));
  EXPECT_NE(dump.find("INSERT INTO `sales`"), std::string::npos);
  EXPECT_EQ(dump.find("INSERT INTO `v`"), std::string::npos);
  // The dump finished, so it is in place and no incomplete file is left beside it.
  EXPECT_FALSE(fs::exists(folder.Path("out.sql.incomplete")));

  // Every chosen table damaged: nothing to convert, refused when chosen.
  EXPECT_THROW(SelectTables(std::string(TABULIFT_FIXTURES) + "/workbook/damagedsheet.xlsx", true, ",", "auto",
                            {{"v1.2 data", "v"}}, messenger),
               Error);
}

}  // namespace
