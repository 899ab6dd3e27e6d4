// The run's own rules, without a window: what the user is told at the end,
// and the overall bar of a dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversion/ConversionRun.h"
#include "mysql/dump/MySqlScript.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"

using namespace tabulift;

namespace {

TransferReport Report(const std::string& table, TableAction action, int64_t source, int64_t stored) {
  TransferReport r;
  r.Table = table;
  r.Action = action;
  r.SourceRows = source;
  r.RowsStored = stored;
  return r;
}

ConversionOutcome ServerOutcome(std::vector<TransferReport> reports, std::optional<std::string> failure = {}) {
  ConversionOutcome o;
  o.toServer = true;
  o.entries = {{"Sheet1", "Sheet1", 0}, {"Sheet2", " renamed ", 1}, {"Sheet3", "Sheet3", 2}};
  o.reports = std::move(reports);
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
  const std::string partly = "The conversion has ended, but not every table was stored whole:\n\n";

  struct Case {
    const char* what;
    ConversionOutcome outcome;
    std::string message;
    MessageIcon icon;
  };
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
    EXPECT_EQ(c.outcome.Whole(), c.icon == MessageIcon::Information) << c.what;
  }

  // One table, or a dump: the failure's description alone.
  ConversionOutcome single;
  single.entries = {{"data", "data", 0}};
  single.failure = "Access denied to this user, please enter valid username and password";
  EXPECT_EQ(single.Message(), *single.failure);
  ConversionOutcome dump = ServerOutcome({}, "Cannot create the file");
  dump.toServer = false;
  EXPECT_EQ(dump.Message(), "Cannot create the file");
  EXPECT_EQ(dump.Icon(), MessageIcon::None);
}

struct BarLog : Progress {
  std::vector<std::string> calls;
  void SetOverallMaximum(int64_t v) override { calls.push_back("overall max " + std::to_string(v)); }
  void SetOverallValue(int64_t v) override { calls.push_back("overall " + std::to_string(v)); }
  void SetTableMaximum(int64_t v) override { calls.push_back("table max " + std::to_string(v)); }
  void SetTableValue(int64_t) override {}
};

std::shared_ptr<MemoryRecordSet> Numbers(std::initializer_list<int> values) {
  auto rs = std::make_shared<MemoryRecordSet>(std::vector<Field>{{"n", ado::Integer, {}}});
  for (int v : values) rs->AppendRow(std::vector<Value>{Value::OfInteger(v)});
  return rs;
}

TEST(ConversionRun, ADumpTakesEachEntryFromItsOwnTableAndEndsWithTheOverallBarFull) {
  const auto file = std::filesystem::temp_directory_path() / ("tabulift-run-" + std::to_string(::getpid()) + ".sql");
  ConversionRequest request;
  request.rs = {Numbers({1, 2}), Numbers({3}), Numbers({4, 5, 6})};
  // Map order: the third table renamed, then the second; the first was cleared.
  request.entries = {{"C", "X", 2}, {"B", "B", 1}};
  request.toServer = false;
  request.ScriptFileName = file.string();
  request.DatabaseName = " shop ";
  request.CreateDatabaseStatement = true;
  BarLog bars;
  const ConversionOutcome outcome = ConversionRun(request).Run(bars);
  EXPECT_EQ(outcome.Message(), "Transfer completed successfully!");
  EXPECT_EQ(bars.calls, (std::vector<std::string>{"overall max 1", "overall 0", "overall max 2", "table max 3",
                                                  "overall 1", "table max 1", "overall 2", "overall 2"}));
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), std::string(MySqlScript::kSessionStart) +
                            "Create Database ` shop ` CHARACTER SET utf8mb4;\r\nuse ` shop `;\r\n"
                            "INSERT INTO `X` (`n`)  VALUES(4);\r\nINSERT INTO `X` (`n`)  VALUES(5);\r\n"
                            "INSERT INTO `X` (`n`)  VALUES(6);\r\nINSERT INTO `B` (`n`)  VALUES(3);\r\n" +
                            std::string(MySqlScript::kSessionEnd));
  std::filesystem::remove(file);
}

TEST(ConversionRun, AServerRunWithoutAConnectionFailsInsteadOfCrashing) {
  ConversionRequest request;
  request.rs = {Numbers({1})};
  request.entries = {{"A", "A", 0}};
  BarLog bars;
  const ConversionOutcome outcome = ConversionRun(request).Run(bars);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.Icon(), MessageIcon::None);
  EXPECT_TRUE(bars.calls.empty());
}

}  // namespace
