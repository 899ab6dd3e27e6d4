// A dump written by the writer must load through the mariadb client into a
// real server and give back exactly the source's values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "mysql/dump/MySqlScript.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "support/LiveServer.h"

using namespace tabulift;
namespace fs = std::filesystem;

namespace {

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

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
      {6, std::string("nul\0and ctrl-z\x1a!", 16), 6.02214076e-23, std::nullopt, DateTime{1000, 1, 1, 0, 0, 0}},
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
  const fs::path file = fs::temp_directory_path() / ("tabulift-dumpload-" + std::to_string(::getpid()) + ".sql");
  MySqlScript script;
  script.ScriptFileName = file.string();
  script.DatabaseName = db;
  script.CreateDatabaseStatement = true;
  script.CreateTableStatement = true;
  SheetMap map;
  map.Add("sheet", "my table");
  script.GenerateScriptFile({rs}, map, [](const std::string&) { return size_t{0}; });

  ::setenv("MYSQL_PWD", server.password.c_str(), 1);  // keeps it off the command line
  const std::string cmd = "mariadb --no-defaults --default-character-set=utf8mb4 --protocol=TCP -h " +
                          ShellQuote(server.host) + " -P " + std::to_string(server.port) + " -u " +
                          ShellQuote(server.user) + " < " + ShellQuote(file.string()) + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ::unsetenv("MYSQL_PWD");
  fs::remove(file);

  auto check = test_support::ConnectForCheck(server, db);
  ASSERT_TRUE(check);
  test_support::ExecOrFail(check.get(),
                           "SELECT `id`, `text``name`, `number`, `big`, `when` FROM `my table` ORDER BY `id`");
  MYSQL_RES* res = mysql_store_result(check.get());
  ASSERT_NE(res, nullptr);
  ASSERT_EQ(mysql_num_rows(res), rows.size());
  for (const Row& want : rows) {
    MYSQL_ROW got = mysql_fetch_row(res);
    unsigned long* len = mysql_fetch_lengths(res);
    SCOPED_TRACE("row " + std::to_string(want.id));
    EXPECT_EQ(std::atoll(got[0]), want.id);
    if (want.text) {
      ASSERT_NE(got[1], nullptr);
      EXPECT_EQ(std::string(got[1], len[1]), *want.text);
    } else {
      EXPECT_EQ(got[1], nullptr);
    }
    if (want.number) {
      ASSERT_NE(got[2], nullptr);
      char rounded[40];
      std::snprintf(rounded, sizeof rounded, "%.14e", *want.number);
      EXPECT_EQ(std::strtod(got[2], nullptr), std::strtod(rounded, nullptr)) << got[2];
    } else {
      EXPECT_EQ(got[2], nullptr);
    }
    if (want.big) {
      ASSERT_NE(got[3], nullptr);
      EXPECT_EQ(std::string(got[3]), std::to_string(*want.big));
    } else {
      EXPECT_EQ(got[3], nullptr);
    }
    if (want.when) {
      ASSERT_NE(got[4], nullptr);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", want.when->year, want.when->month, want.when->day,
                    want.when->hour, want.when->minute, want.when->second);
      EXPECT_EQ(std::string(got[4]), buf);
    } else {
      EXPECT_EQ(got[4], nullptr);
    }
  }
  mysql_free_result(res);
  test_support::ExecOrFail(check.get(), "DROP DATABASE `" + db + "`");
}
