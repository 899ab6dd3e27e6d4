// A dump written by the writer must load through the mariadb client into a
// real server and give back exactly the source's values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "mysql/dump/MySqlScript.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "support/LiveServer.h"
#include "support/TempFolder.h"

using namespace tabulift;
using test_support::Quoted;

namespace {

struct Row {
  int64_t id;
  std::optional<std::string> text;
  std::optional<double> number;
  std::optional<int64_t> big;
  std::optional<DateTime> when;
};

}  // namespace

TEST(DumpLoad, TrickyValuesArriveIntactThroughTheMysqlClient) {
  test_support::LiveServer server;
  TABULIFT_REQUIRE_LIVE_SERVER(server);

  const std::vector<Row> rows = {
      {1, "O'Brien said \"hi\"", 42, 9223372036854775807LL, DateTime{2024, 3, 5, 14, 7, 9}},
      {2, "C:\\data\\new\\'quoted'\\", -2.5, std::numeric_limits<int64_t>::min(), DateTime{1899, 12, 30, 8, 30, 0}},
      {3, "line one\nline two", 0.1, 0, DateTime{2000, 2, 29, 0, 0, 0}},
      {4, "windows\r\nbreak and lone\rCR", 1234.5678, -1, DateTime{9999, 12, 31, 23, 59, 59}},
      {5, "Grüße, 日本語, emoji 🎉, tab\there", 1e20, 1, std::nullopt},
      {6, std::string("nul\0and ctrl-z\x1a!", 18), 6.02214076e-23, std::nullopt, DateTime{1000, 1, 1, 0, 0, 0}},
      {7, "", std::nullopt, 2147483648LL, DateTime{2024, 1, 1, 0, 0, 0}},
      {8, std::nullopt, 123456789012345.0, 5, DateTime{2024, 1, 1, 0, 0, 0}},
      {9, "back\\slash at end\\", -0.000012, 7, DateTime{2024, 1, 1, 0, 0, 0}},
  };
  auto rs = std::make_shared<MemoryRecordSet>(std::vector<Field>{{"id", ado::Integer, {}},
                                                                 {"text`name", ado::LongVarWChar, {}},
                                                                 {"number", ado::Double, {}},
                                                                 {"big", ado::BigInt, {}},
                                                                 {"when", ado::Date, {}}});
  for (const Row& r : rows) {
    rs->AppendRow(std::vector<Value>{Value::OfInteger(r.id), r.text ? Value::OfText(*r.text) : Value::Null(),
                                     r.number ? Value::OfDouble(*r.number) : Value::Null(),
                                     r.big ? Value::OfInteger(*r.big) : Value::Null(),
                                     r.when ? Value::OfDateTime(*r.when) : Value::Null()});
  }

  const std::string db = "dump load " + std::to_string(::getpid());
  const test_support::TempFolder folder;
  const std::string file = folder.Path("dump.sql");
  MySqlScript script;
  script.ScriptFileName = file;
  script.DatabaseName = db;
  script.CreateDatabaseStatement = true;
  script.CreateTableStatement = true;
  SheetMap map;
  map.Add("sheet", "my table");
  script.GenerateScriptFile({rs}, map, [](const std::string&) { return size_t{0}; });

  ASSERT_TRUE(test_support::RunScriptWithClient(server, "", file));

  test_support::CheckClient check(server, db);
  ASSERT_TRUE(check.Connected());
  const std::vector<test_support::Row> got =
      check.Rows("SELECT `id`, `text``name`, `number`, `big`, `when` FROM `my table` ORDER BY `id`");
  ASSERT_EQ(got.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& want = rows[i];
    const test_support::Row& row = got[i];
    SCOPED_TRACE("row " + std::to_string(want.id));
    ASSERT_TRUE(row[0]);
    EXPECT_EQ(std::atoll(row[0]->c_str()), want.id);
    if (want.text) {
      ASSERT_TRUE(row[1]);
      EXPECT_EQ(*row[1], *want.text);
    } else {
      EXPECT_FALSE(row[1]);
    }
    if (want.number) {
      ASSERT_TRUE(row[2]);
      char rounded[40];
      std::snprintf(rounded, sizeof rounded, "%.14e", *want.number);
      EXPECT_EQ(std::strtod(row[2]->c_str(), nullptr), std::strtod(rounded, nullptr)) << *row[2];
    } else {
      EXPECT_FALSE(row[2]);
    }
    if (want.big) {
      ASSERT_TRUE(row[3]);
      EXPECT_EQ(*row[3], std::to_string(*want.big));
    } else {
      EXPECT_FALSE(row[3]);
    }
    if (want.when) {
      ASSERT_TRUE(row[4]);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", want.when->year, want.when->month, want.when->day,
                    want.when->hour, want.when->minute, want.when->second);
      EXPECT_EQ(*row[4], buf);
    } else {
      EXPECT_FALSE(row[4]);
    }
  }
  check.Exec("DROP DATABASE " + Quoted(db));
}
