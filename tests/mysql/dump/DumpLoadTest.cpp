// A dump written by the writer must load through the mariadb client into a
// real server and give back exactly the source's values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "mysql/dump/MySqlScript.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "support/LiveServer.h"

using namespace tabulift;
namespace fs = std::filesystem;

namespace {

// One expected row; an empty optional stands for NULL in that column.
struct Row {
  int64_t id;
  std::optional<std::string> text;
  std::optional<double> number;
  std::optional<int64_t> big;
  std::optional<DateTime> when;
};

// A dump of one table into its own database, written to a temporary file
// that goes with the object.
struct DumpFile {
  // Writes the dump in the constructor, into the system temp folder under a name built from the
  // database. It adds Create Table and, unless told otherwise, Create Database; the lambda sends
  // every sheet to record set 0.
  DumpFile(const std::string& database, const std::string& table, const RecordSetPtr& rs, bool createDatabase = true)
      : db(database), path(fs::temp_directory_path() / ("tabulift-" + database + ".sql")) {
    MySqlScript script;
    script.ScriptFileName = path.string();
    script.DatabaseName = db;
    script.CreateDatabaseStatement = createDatabase;
    script.CreateTableStatement = true;
    SheetMap map;
    map.Add("sheet", table);
    script.GenerateScriptFile({rs}, map, [](const std::string&) { return size_t{0}; });
  }
  // The file is removed when the object goes out of scope, whether or not the load passed.
  ~DumpFile() { fs::remove(path); }

  std::string db;
  fs::path path;
};

// Returns the first column of every row of the query, with NULL spelled as the text NULL.
std::vector<std::string> Column(MYSQL* m, const std::string& sql) {
  std::vector<std::string> values;
  for (const test_support::Row& row : test_support::QueryRows(m, sql)) values.push_back(row[0].value_or("NULL"));
  return values;
}

}  // namespace

TEST(DumpLoad, TrickyValuesArriveIntactThroughTheMysqlClient) {
  test_support::LiveServer server;
  TABULIFT_REQUIRE_LIVE_SERVER(server);

  // Each row stresses something: int64 extremes, backslashes and quotes, CR and LF, non-ASCII and
  // emoji, a NUL byte and Ctrl-Z, empty versus NULL text, tiny and huge doubles, and dates from
  // year 1000 to 9999 with a leap day.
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
  // The column text`name needs its backtick doubled in every statement, and the table my table
  // needs quoting for its blank.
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

  // The process id separates concurrent runs, and the blank makes the dump quote the database
  // name.
  const std::string db = "dump load " + std::to_string(::getpid());
  {
    // The inner scope removes the dump file right after the load.
    DumpFile dump(db, "my table", rs);
    std::string output;
    // The client must exit with 0; its output is shown on failure.
    ASSERT_EQ(test_support::LoadThroughClient(server, dump.path.string(), "--default-character-set=utf8mb4", output), 0)
        << output;
  }

  auto check = test_support::ConnectForCheck(server, db);
  ASSERT_TRUE(check);
  test_support::ExecOrFail(check.get(),
                           "SELECT `id`, `text``name`, `number`, `big`, `when` FROM `my table` ORDER BY `id`");
  MYSQL_RES* res = mysql_store_result(check.get());
  ASSERT_NE(res, nullptr);
  ASSERT_EQ(mysql_num_rows(res), rows.size());
  for (const Row& want : rows) {
    MYSQL_ROW got = mysql_fetch_row(res);
    // Lengths are taken from the result rather than from strlen, so the text holding a NUL byte
    // compares in full.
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
      // The server's text must parse to the same double as the expected value rounded to 15
      // significant digits, e.g. 0.1 becomes 1.00000000000000e-01.
      std::snprintf(rounded, sizeof rounded, "%.14e", *want.number);
      EXPECT_EQ(std::strtod(got[2], nullptr), std::strtod(rounded, nullptr)) << got[2];
    } else {
      EXPECT_EQ(got[2], nullptr);
    }
    if (want.big) {
      ASSERT_NE(got[3], nullptr);
      // Integers are compared as exact decimal text, so both int64 extremes must arrive without
      // loss.
      EXPECT_EQ(std::string(got[3]), std::to_string(*want.big));
    } else {
      EXPECT_EQ(got[3], nullptr);
    }
    if (want.when) {
      ASSERT_NE(got[4], nullptr);
      char buf[32];
      // Dates are expected as YYYY-MM-DD hh:mm:ss, e.g. 2024-03-05 14:07:09 for row 1.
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

TEST(DumpLoad, LoadsTheSameWhateverTheClientSessionSays) {
  test_support::LiveServer server;
  TABULIFT_REQUIRE_LIVE_SERVER(server);
  // Under NO_BACKSLASH_ESCAPES the first value would end its literal at \'
  // and run the rest as SQL.
  const std::vector<std::string> texts = {
      "x\\'); DROP TABLE victim; #", "C:\\data\\new", "\\'", "ends in \\", "Grüße, 日本語, 🎉", "say \"hi\""};
  auto rs = std::make_shared<MemoryRecordSet>(std::vector<Field>{{"k", ado::Integer, {}}, {"v", ado::VarWChar, {}}});
  for (size_t i = 0; i < texts.size(); ++i)
    rs->AppendRow(std::vector<Value>{Value::OfInteger(static_cast<int64_t>(i)), Value::OfText(texts[i])});

  struct Case {
    const char* mode;
    const char* charset;
  };
  // Each case pairs a client session mode with a client character set, including latin1 with and
  // without ANSI modes.
  const Case cases[] = {{"NO_BACKSLASH_ESCAPES", "utf8mb4"},
                        {"ANSI_QUOTES", "utf8mb4"},
                        {"ANSI,NO_BACKSLASH_ESCAPES", "latin1"},
                        {"", "latin1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("client sql_mode '") + c.mode + "', character set " + c.charset);
    // Every case uses the same database name, so it is dropped and made again each time.
    const std::string db = "dump modes " + std::to_string(::getpid());
    auto check = test_support::ConnectForCheck(server);
    ASSERT_TRUE(check);
    test_support::ExecOrFail(check.get(), "DROP DATABASE IF EXISTS `" + db + "`");
    test_support::ExecOrFail(check.get(), "CREATE DATABASE `" + db + "`");
    // The count of victim in information_schema after the load shows whether any text escaped its
    // literal.
    test_support::ExecOrFail(check.get(), "CREATE TABLE `" + db + "`.victim (a int)");
    // No Create Database here, so the database comes from --database in the options.
    DumpFile dump(db, "T", rs, false);
    // What the session says after the dump: it must be the client's own again.
    std::ofstream(dump.path, std::ios::app) << "SELECT @@SESSION.sql_mode, @@character_set_client;\n";
    std::string output;
    // The init command sets the case's mode before the dump; the dump then sets its own mode and
    // must put this one back.
    const std::string options = std::string("--default-character-set=") + c.charset +
                                " --init-command=\"SET SESSION sql_mode='" + c.mode + "'\" --database='" + db + "'";
    ASSERT_EQ(test_support::LoadThroughClient(server, dump.path.string(), options, output), 0) << output;
    // The server spells a mode out in its own way (ANSI stands for several).
    test_support::ExecOrFail(check.get(), std::string("SET SESSION sql_mode='") + c.mode + "'");
    // The appended SELECT prints one tab-separated line: the client's mode as the server spells
    // it, then the client's character set, e.g. latin1 for the last two cases.
    EXPECT_EQ(output, Column(check.get(), "SELECT @@SESSION.sql_mode")[0] + "\t" + c.charset + "\n");

    // victim must still exist, so no text ran as SQL.
    EXPECT_EQ(Column(check.get(), "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + db +
                                      "' AND TABLE_NAME = 'victim'"),
              std::vector<std::string>{"1"});
    // All texts come back in order of k, exactly as written.
    EXPECT_EQ(Column(check.get(), "SELECT v FROM `" + db + "`.T ORDER BY k"), texts);
    test_support::ExecOrFail(check.get(), "DROP DATABASE `" + db + "`");
  }
}

TEST(DumpLoad, DatabaseAndTablesAreUtf8mb4WhereTheServerDefaultsToLatin1) {
  test_support::LiveServer server;
  TABULIFT_REQUIRE_LIVE_SERVER(server);
  auto rs = std::make_shared<MemoryRecordSet>(std::vector<Field>{{"v", ado::VarWChar, {}}});
  rs->AppendRow(std::vector<Value>{Value::OfText("Zürich, Łódź, 東京, 😀")});
  auto check = test_support::ConnectForCheck(server);
  ASSERT_TRUE(check);
  // Makes latin1 the session's server default, so anything created without its own character set
  // would be latin1.
  const std::string latin1 = " SET SESSION character_set_server=latin1, collation_server=latin1_swedish_ci";
  for (bool createDatabase : {true, false}) {
    SCOPED_TRACE(createDatabase ? "Create Database in the dump" : "an existing latin1 database");
    const std::string db = "dump latin1 " + std::to_string(::getpid());
    test_support::ExecOrFail(check.get(), "DROP DATABASE IF EXISTS `" + db + "`");
    // The second pass loads into a database that was made as latin1 beforehand.
    if (!createDatabase) test_support::ExecOrFail(check.get(), "CREATE DATABASE `" + db + "` CHARACTER SET latin1");
    DumpFile dump(db, "T", rs, createDatabase);
    std::string output;
    // Only the existing-database pass names the database for the client; the other dump creates
    // the database and selects it with its own use line.
    const std::string options =
        "--init-command=\"" + latin1 + "\"" + (createDatabase ? "" : " --database='" + db + "'");
    ASSERT_EQ(test_support::LoadThroughClient(server, dump.path.string(), options, output), 0) << output;
    // A database the dump creates must be utf8mb4 despite the latin1 default.
    if (createDatabase)
      EXPECT_EQ(Column(check.get(),
                       "SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                       "WHERE SCHEMA_NAME = '" +
                           db + "'"),
                std::vector<std::string>{"utf8mb4"});
    // The table's one column is utf8mb4 in both passes, even inside a latin1 database.
    EXPECT_EQ(Column(check.get(), "SELECT CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                                      db + "' AND TABLE_NAME = 'T'"),
              std::vector<std::string>{"utf8mb4"});
    // Letters outside latin1 and an emoji survive the round trip.
    EXPECT_EQ(Column(check.get(), "SELECT v FROM `" + db + "`.T"), std::vector<std::string>{"Zürich, Łódź, 東京, 😀"});
    test_support::ExecOrFail(check.get(), "DROP DATABASE `" + db + "`");
  }
}
