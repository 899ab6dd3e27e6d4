/*
 * Exercises TransferData against a live MySQL server. Each test builds an in-memory record set and
 * copies it into a table of the test's database. It then checks both the returned TransferReport
 * and what the server holds, read back through sql_ or information_schema. The cases cover
 * creating, overwriting, merging into and updating tables, values that must survive quoting and
 * encoding, rows or statements the server refuses, users lacking rights, and connections killed
 * mid-copy. RecordingProgress and the fixture's messenger_ capture what the copy shows on its
 * progress bar and to the user, so tests can check where the bar stopped and that no message
 * appeared.
 */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "ServerFixture.h"
#include "common/Error.h"
#include "common/MySqlNames.h"
#include "mysql/dialect/SqlName.h"
#include "mysql/server/MySqlError.h"
#include "records/AdoType.h"

using namespace tabulift;
using namespace tabulift::test;

namespace {

// Short builders keep the row literals below readable; N is one shared null value used wherever a
// cell is empty.
Value I(int64_t v) { return Value::OfInteger(v); }
Value T(std::string_view v) { return Value::OfText(v); }
const Value N = Value::Null();

// Only IfExists changes from the defaults; tests that pass {} get the default, which
// OverwriteReplacesTableAndRows shows drops and recreates an existing table.
TransferOptions Merge() {
  TransferOptions o;
  o.IfExists = ExistingTable::Merge;
  return o;
}

}  // namespace

class Transfer : public LiveServerTest {
 protected:
  // The default order "1" sorts by the first column's position, so rows compare in a stable order
  // whatever the column is called.
  std::vector<Row> All(const std::string& table, const std::string& order = "1") {
    return sql_->Rows("SELECT * FROM " + Quoted(table) + " ORDER BY " + order);
  }
  // The name is matched exactly as given, so callers pass the already-trimmed table name.
  bool Exists(const std::string& table) {
    return sql_->Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + dbName_ +
                        "' AND TABLE_NAME = '" + table + "'") == "1";
  }
  // The id/name pairs most tests use.
  std::shared_ptr<MemoryRecordSet> People(const std::vector<std::pair<int, const char*>>& rows) {
    // A null name pointer becomes a SQL NULL, which is how the NOT NULL and merge-by-position
    // cases put nulls into the name column.
    std::vector<std::vector<Value>> values;
    for (auto& [id, name] : rows) values.push_back({I(id), name ? T(name) : N});
    return MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
  }
};

// Five rows with a null in each of two columns: every field becomes one nullable, unkeyed column,
// Currency arrives as double, and every row is stored.
TEST_F(Transfer, NewTableGetsOneTypedColumnPerFieldAndEveryRow) {
  auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}, {"price", ado::Currency, {}}},
                          {{I(1), T("a"), Value::OfDouble(1.5)},
                           {I(2), T("b"), Value::OfDouble(2)},
                           {I(3), T("c"), N},
                           {I(4), N, Value::OfDouble(-4.25)},
                           {I(5), T("e"), Value::OfDouble(0)}});
  RecordingProgress bar;
  const TransferReport r = db_->TransferData(*rs, "Goods", {}, bar);

  EXPECT_EQ(r.Table, "Goods");
  EXPECT_EQ(r.Action, TableAction::Created);
  EXPECT_EQ(r.SourceRows, 5);
  EXPECT_EQ(r.RowsStored, 5);
  EXPECT_EQ(r.DuplicatesSkipped, 0);
  EXPECT_FALSE(r.CutShort);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(bar.maximum, 5);
  // One call before the first row and one after each row, so five rows give six values.
  EXPECT_EQ(bar.values, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(messenger_.messages.empty());

  EXPECT_EQ(
      sql_->Rows("SELECT COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY FROM information_schema.COLUMNS "
                 "WHERE TABLE_SCHEMA = '" +
                 dbName_ + "' AND TABLE_NAME = 'Goods' ORDER BY ORDINAL_POSITION"),
      (std::vector<Row>{{"id", "int", "YES", ""}, {"name", "varchar", "YES", ""}, {"price", "double", "YES", ""}}));
  EXPECT_EQ(All("Goods"), (std::vector<Row>{{"1", "a", "1.5"},
                                            {"2", "b", "2"},
                                            {"3", "c", std::nullopt},
                                            {"4", std::nullopt, "-4.25"},
                                            {"5", "e", "0"}}));
}

TEST_F(Transfer, ValuesArriveIntact) {
  // Texts aimed at breaking quoting or encoding: quotes, backslashes, mixed line ends, an embedded
  // NUL (hence the explicit length 10), an empty string, an injection attempt and a
  // 20000-character value.
  const std::vector<std::string> texts = {
      "plain",
      "emoji 😀 and 𝄞, Ünïcödé, 中文",
      "O'Brien said \"hi\"",
      "C:\\data\\new\\",
      "\\'",
      "line one\r\nline two\nthree\r",
      "tab\there",
      std::string("nul\0inside", 10),
      "",
      "'); DROP TABLE Vals; --",
      std::string(20000, 'x'),
  };
  std::vector<std::vector<Value>> rows;
  // Row i carries texts[i] under key i, so reading back ordered by k puts each text at the same
  // index.
  for (size_t i = 0; i < texts.size(); ++i) rows.push_back({I(static_cast<int64_t>(i)), T(texts[i])});
  const int64_t big = std::numeric_limits<int64_t>::max();
  const int64_t small = std::numeric_limits<int64_t>::min();
  // Keys 100 to 102 sort after the text rows; these rows hold the int64 extremes, awkward doubles,
  // dates from 1899 to 9999, booleans and the largest unsigned 32-bit value, with txt left null.
  rows.push_back({I(100), N, I(big), Value::OfDouble(0.1), Value::OfDateTime({2024, 3, 5, 14, 7, 9}),
                  Value::OfBoolean(true), I(4294967295)});
  rows.push_back({I(101), N, I(small), Value::OfDouble(-2.5e300), Value::OfDateTime({1899, 12, 30, 8, 30, 0}),
                  Value::OfBoolean(false), I(-7)});
  rows.push_back({I(102), N, N, Value::OfDouble(1.0 / 3), Value::OfDateTime({9999, 12, 31, 23, 59, 59}), N, N});
  auto rs = MakeRecordSet({{"k", ado::Integer, {}},
                           {"txt", ado::LongVarWChar, {}},
                           {"big", ado::BigInt, {}},
                           {"dbl", ado::Double, {}},
                           {"at", ado::Date, {}},
                           {"flag", ado::Boolean, {}},
                           {"u", ado::UnsignedInt, {}}},
                          rows);
  const TransferReport r = db_->TransferData(*rs, "Vals");
  // Streaming ServerMessage makes a failed assertion show the server's own text.
  ASSERT_TRUE(r.Complete()) << r.ServerMessage;
  EXPECT_EQ(r.Warnings, 0);

  auto got = All("Vals", "k");
  // One row per text plus the three typed rows.
  ASSERT_EQ(got.size(), texts.size() + 3);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(got[i][1], texts[i]) << i;
    // The text rows were given only k and txt, so their other columns read back as NULL.
    EXPECT_EQ(got[i][2], std::nullopt);
  }
  const Row& a = got[texts.size()];
  const Row& b = got[texts.size() + 1];
  const Row& c = got[texts.size() + 2];
  EXPECT_EQ(a[1], std::nullopt);
  EXPECT_EQ(a[2], "9223372036854775807");
  EXPECT_EQ(b[2], "-9223372036854775808");
  EXPECT_EQ(c[2], std::nullopt);
  // Doubles are compared after parsing, so only an exact round trip matters, not how the server
  // formats 0.1 or -2.5e300.
  EXPECT_EQ(std::strtod(a[3]->c_str(), nullptr), 0.1);
  EXPECT_EQ(std::strtod(b[3]->c_str(), nullptr), -2.5e300);
  // 15 significant digits, as Excel shows it and the dump writes it.
  EXPECT_EQ(c[3], "0.333333333333333");
  EXPECT_EQ(a[4], "2024-03-05 14:07:09");
  EXPECT_EQ(b[4], "1899-12-30 08:30:00");
  EXPECT_EQ(c[4], "9999-12-31 23:59:59");
  EXPECT_EQ(a[5], "1");  // a boolean column is text: 1 and 0, as in the dump
  EXPECT_EQ(b[5], "0");
  EXPECT_EQ(c[5], std::nullopt);
  EXPECT_EQ(a[6], "4294967295");
  EXPECT_EQ(b[6], "-7");
  EXPECT_TRUE(Exists("Vals"));
}

// With no rows the bar is never touched: maximum stays at the -1 it starts with and no value is
// recorded.
TEST_F(Transfer, EmptySourceCreatesAnEmptyTableAndLeavesTheBarAlone) {
  auto rs = People({});
  RecordingProgress bar;
  const TransferReport r = db_->TransferData(*rs, "Nobody", {}, bar);
  EXPECT_EQ(r.Action, TableAction::Created);
  EXPECT_TRUE(r.Complete());
  EXPECT_TRUE(Exists("Nobody"));
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM Nobody"), "0");
  EXPECT_EQ(bar.maximum, -1);
  EXPECT_TRUE(bar.values.empty());
}

// A table with three unrelated columns is dropped and rebuilt from the two source fields, so its
// old rows and columns are gone.
TEST_F(Transfer, OverwriteReplacesTableAndRows) {
  sql_->Exec("CREATE TABLE People (old_a text, old_b int, old_c int)");
  sql_->Exec("INSERT INTO People VALUES ('x', 1, 1), ('y', 2, 2), ('z', 3, 3)");
  auto rs = People({{7, "seven"}, {8, "eight"}});
  const TransferReport r = db_->TransferData(*rs, "People");
  EXPECT_EQ(r.Action, TableAction::Overwritten);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(sql_->Rows("SHOW COLUMNS FROM People").size(), 2u);
  EXPECT_EQ(All("People"), (std::vector<Row>{{"7", "seven"}, {"8", "eight"}}));
}

// Blanks around the name are stripped before each use: the second and third calls find the first
// call's table, and the report carries the trimmed name. The merge into an unkeyed table appends,
// hence the repeated row.
TEST_F(Transfer, TableNameIsTrimmedForCreateDropAndFill) {
  auto rs = People({{1, "one"}});
  EXPECT_EQ(db_->TransferData(*rs, "  Spaced  ").Action, TableAction::Created);
  EXPECT_EQ(db_->TransferData(*rs, " Spaced").Action, TableAction::Overwritten);
  const TransferReport merged = db_->TransferData(*rs, "Spaced   ", Merge());
  EXPECT_EQ(merged.Table, "Spaced");
  EXPECT_EQ(merged.Action, TableAction::Merged);
  EXPECT_EQ(sql_->Rows("SHOW TABLES"), (std::vector<Row>{{"Spaced"}}));
  EXPECT_EQ(All("Spaced"), (std::vector<Row>{{"1", "one"}, {"1", "one"}}));
}

// Ids 2 and 4 already exist and 3 appears twice, so three of six rows are skipped and the existing
// rows keep their old names; the bar still reaches 6 because skipped rows count as handled.
TEST_F(Transfer, MergeSkipsDuplicateKeysAndAppendsTheRest) {
  sql_->Exec("CREATE TABLE People (id int PRIMARY KEY, name varchar(20))");
  sql_->Exec("INSERT INTO People VALUES (2, 'old two'), (4, 'old four')");
  auto rs = People({{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}, {5, "five"}, {3, "three again"}});
  RecordingProgress bar;
  const TransferReport r = db_->TransferData(*rs, "People", Merge(), bar);
  EXPECT_EQ(r.Action, TableAction::Merged);
  EXPECT_EQ(r.RowsStored, 3);
  EXPECT_EQ(r.DuplicatesSkipped, 3);
  EXPECT_FALSE(r.CutShort);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(bar.maximum, 6);
  EXPECT_EQ(bar.value, 6);
  EXPECT_TRUE(messenger_.messages.empty());
  EXPECT_EQ(All("People"),
            (std::vector<Row>{{"1", "one"}, {"2", "old two"}, {"3", "three"}, {"4", "old four"}, {"5", "five"}}));
}

// Without a key nothing counts as a duplicate, so the existing (1, one) gains an identical twin.
TEST_F(Transfer, MergeWithoutKeyAppendsEveryRow) {
  sql_->Exec("CREATE TABLE People (id int, name text)");
  sql_->Exec("INSERT INTO People VALUES (1, 'one')");
  auto rs = People({{1, "one"}, {2, "two"}});
  const TransferReport r = db_->TransferData(*rs, "People", Merge());
  EXPECT_EQ(r.RowsStored, 2);
  EXPECT_EQ(All("People"), (std::vector<Row>{{"1", "one"}, {"1", "one"}, {"2", "two"}}));
}

TEST_F(Transfer, ARowRefusedForAnotherReasonEndsThatTableOnly) {
  // Each case makes the third source row fail for a reason other than a duplicate key, with the
  // server error number expected for it.
  struct Case {
    const char* what;
    const char* table;
    std::vector<std::pair<int, const char*>> rows;  // the third is refused
    unsigned error;
  };
  // In the last case the first row repeats the pre-inserted id 9, so of the two rows before the
  // failure one is skipped and one stored.
  const Case cases[] = {
      {"NOT NULL",
       "create table P (id int primary key, name varchar(20) not null)",
       {{1, "one"}, {2, "two"}, {3, nullptr}, {4, "four"}},
       1048},
      {"CHECK",
       "create table P (id int primary key check (id < 100), name varchar(20))",
       {{1, "one"}, {2, "two"}, {300, "x"}, {4, "four"}},
       4025},
      {"duplicates before",
       "create table P (id int primary key, name varchar(5) not null)",
       {{9, "dup"}, {1, "one"}, {2, "too long a name"}, {4, "four"}},
       1406},
  };
  for (const Case& c : cases) {
    sql_->Exec("DROP TABLE IF EXISTS P");
    sql_->Exec(c.table);
    // Every table starts with id 9, so COUNT(*) afterwards is 1 plus the rows stored.
    sql_->Exec("INSERT INTO P VALUES (9, 'nine')");
    auto rs = People(c.rows);
    RecordingProgress bar;
    const TransferReport r = db_->TransferData(*rs, "P", Merge(), bar);
    EXPECT_EQ(r.Action, TableAction::Merged) << c.what;
    EXPECT_TRUE(r.CutShort) << c.what;
    EXPECT_FALSE(r.Complete()) << c.what;
    EXPECT_EQ(r.StoppedAtRow, 3) << c.what;
    EXPECT_EQ(r.ServerError, c.error) << c.what << ": " << r.ServerMessage;
    EXPECT_FALSE(r.ServerMessage.empty()) << c.what;
    // Rows one and two were handled, stored or skipped; row three stopped the copy; and row four
    // was never sent, as the id = 4 check confirms.
    EXPECT_EQ(r.RowsStored + r.DuplicatesSkipped, 2) << c.what;
    EXPECT_EQ(bar.value, 2) << c.what;  // the bar stays where the copy stopped
    EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM P"), std::to_string(1 + r.RowsStored)) << c.what;
    EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM P WHERE id = 4"), "0") << c.what;
  }
  EXPECT_TRUE(messenger_.messages.empty());
}

// The created name column cannot hold 300 characters, so a refused row also ends a freshly created
// table, leaving only the row before it.
TEST_F(Transfer, ARowRefusedInANewTableEndsItToo) {
  const std::string tooLong(300, 'z');
  auto rs = People({{1, "one"}, {2, tooLong.c_str()}, {3, "three"}});
  const TransferReport r = db_->TransferData(*rs, "P");
  EXPECT_EQ(r.Action, TableAction::Created);
  EXPECT_TRUE(r.CutShort);
  EXPECT_EQ(r.StoppedAtRow, 2);
  EXPECT_EQ(r.ServerError, 1406u);
  EXPECT_EQ(r.RowsStored, 1);
  EXPECT_EQ(All("P"), (std::vector<Row>{{"1", "one"}}));
}

// Source fields fill the table's first columns in order whatever their names; later columns take
// their defaults, 'dflt' or NULL.
TEST_F(Transfer, MergeFillsTheFirstColumnsByPosition) {
  sql_->Exec("CREATE TABLE Wide (p int, q text, extra varchar(10) DEFAULT 'dflt', more int)");
  auto rs = People({{1, "one"}, {2, nullptr}});  // field names differ from the columns
  const TransferReport r = db_->TransferData(*rs, "Wide", Merge());
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(All("Wide"),
            (std::vector<Row>{{"1", "one", "dflt", std::nullopt}, {"2", std::nullopt, "dflt", std::nullopt}}));
}

// More source fields than table columns is not a server refusal: TransferData throws a plain Error
// naming the table before any row is inserted.
TEST_F(Transfer, MergeIntoFewerColumnsStopsTheRun) {
  sql_->Exec("CREATE TABLE Narrow (only_one int)");
  auto rs = People({{1, "one"}});
  try {
    db_->TransferData(*rs, "Narrow", Merge());
    FAIL() << "no error";
  } catch (const MySqlError&) {
    FAIL() << "reported as a server error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 3265);
    EXPECT_NE(e.Description().find("Narrow"), std::string::npos) << e.Description();
  }
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM Narrow"), "0");
  // With no rows there is nothing to put anywhere.
  auto none = People({});
  EXPECT_EQ(db_->TransferData(*none, "Narrow", Merge()).Action, TableAction::Merged);
}

// Field lists the server rejects in CREATE TABLE: the table is Skipped with the server's error and
// not created, and only the empty field list also shows the user a message, without an icon.
TEST_F(Transfer, RefusedTableStatementSkipsTheTable) {
  struct Case {
    const char* what;
    std::vector<Field> fields;
    unsigned error;
    bool message;
  };
  const Case cases[] = {
      {"no fields", {}, 1064, true},
      {"blank at the end of a name", {{"a ", ado::Integer, {}}}, 1166, false},
      {"same name twice", {{"a", ado::Integer, {}}, {"a", ado::Integer, {}}}, 1060, false},
      {"name too long", {{std::string(65, 'n'), ado::Integer, {}}}, 1059, false},
  };
  for (const Case& c : cases) {
    messenger_.messages.clear();
    auto rs = MakeRecordSet(c.fields, {});
    const TransferReport r = db_->TransferData(*rs, "Refused");
    EXPECT_EQ(r.Action, TableAction::Skipped) << c.what;
    EXPECT_EQ(r.ServerError, c.error) << c.what << ": " << r.ServerMessage;
    EXPECT_FALSE(r.Complete()) << c.what;
    EXPECT_FALSE(Exists("Refused")) << c.what;
    if (c.message) {
      ASSERT_EQ(messenger_.messages.size(), 1u) << c.what;
      EXPECT_EQ(messenger_.messages[0].text, " Invalid Separator ");
      EXPECT_EQ(messenger_.messages[0].icon, MessageIcon::None);
    } else {
      EXPECT_TRUE(messenger_.messages.empty()) << c.what;
    }
  }
}

// Backquotes in table and field names, one of them shaped to close a quoted name early, must come
// back as part of the names, showing the quoting holds.
TEST_F(Transfer, BackquotesInNamesStayInsideTheNames) {
  auto rs = MakeRecordSet({{"we`ird", ado::Integer, {}}, {"x`) select 1; --", ado::VarWChar, {}}}, {{I(1), T("a")}});
  const TransferReport r = db_->TransferData(*rs, "ta`ble");
  EXPECT_TRUE(r.Complete()) << r.ServerMessage;
  EXPECT_TRUE(messenger_.messages.empty());
  EXPECT_EQ(sql_->Rows("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + dbName_ +
                       "' AND TABLE_NAME = 'ta`ble' ORDER BY ORDINAL_POSITION"),
            (std::vector<Row>{{"we`ird"}, {"x`) select 1; --"}}));
  EXPECT_EQ(All("ta`ble"), (std::vector<Row>{{"1", "a"}}));
}

// A user without CREATE rights gets the table Skipped with the server's error and no message box;
// the pid makes the table name unique per test process.
TEST_F(Transfer, AUserWithoutCreateRightHasTheTableSkipped) {
  auto limited = MakeDatabase(env_.limitedUser, env_.limitedPassword);
  limited->DbName = "limited_db";
  auto rs = People({{1, "one"}});
  const TransferReport r = limited->TransferData(*rs, "NotAllowed" + std::to_string(getpid()));
  EXPECT_EQ(r.Action, TableAction::Skipped);
  EXPECT_EQ(r.ServerError, 1142u);
  EXPECT_TRUE(messenger_.messages.empty());
}

// Failures not tied to one table's contents throw instead of producing a report: replacing a view
// that has the target's name, and connecting with a wrong password.
TEST_F(Transfer, FailuresOutsideTheTableStopTheRun) {
  sql_->Exec("CREATE TABLE base (id int)");
  sql_->Exec("CREATE VIEW People AS SELECT id FROM base");
  auto rs = People({{1, "one"}});
  EXPECT_THROW(db_->TransferData(*rs, "People"), Error);  // a view cannot be dropped as a table
  // The failed run wrote nothing through the view into its base table.
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM base"), "0");

  // Spoiling the password makes the next TransferData fail to connect.
  db_->Password += "x";
  try {
    db_->TransferData(*rs, "Other");
    FAIL() << "connected";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 12);
  }
}

// 65 and 300 columns of 255 characters each plus one long CJK field: the long field must become
// mediumtext, and every value must come back unchanged with no warnings.
TEST_F(Transfer, WideTablesAndLongTextsAreStoredWhole) {
  // A full Excel cell of CJK text passes the 65,535 bytes of a text column.
  std::string cjk;
  // 32767 three-byte characters make 98301 bytes, above the 65535 a text column holds.
  for (int i = 0; i < 32767; ++i) cjk += "漢";
  for (size_t width : {65u, 300u}) {
    SCOPED_TRACE(std::to_string(width) + " columns");
    std::vector<Field> fields;
    std::vector<std::string> texts;
    for (size_t i = 0; i < width; ++i) {
      fields.push_back(Field{"c" + std::to_string(i), ado::VarWChar, {}, 255});
      texts.push_back(std::string(255, static_cast<char>('a' + i % 26)));
    }
    // The long field's size is the byte length of cjk.
    fields.push_back(Field{"long", ado::LongVarWChar, {}, cjk.size()});
    texts.push_back(cjk);
    std::vector<Value> row;
    for (const std::string& t : texts) row.push_back(T(t));
    auto rs = MakeRecordSet(fields, {row});
    const std::string table = "Wide" + std::to_string(width);
    const TransferReport r = db_->TransferData(*rs, table);
    ASSERT_TRUE(r.Complete()) << r.ServerError << " " << r.ServerMessage;
    EXPECT_EQ(r.Warnings, 0);
    EXPECT_EQ(sql_->Scalar("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + dbName_ +
                           "' AND TABLE_NAME = '" + table + "' AND COLUMN_NAME = 'long'"),
              "mediumtext");
    const auto got = All(table);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(got[0][i], texts[i]) << i;
  }
}

// Needs a user whose server defaults to latin1, granted rights on the test database and on the one
// the test creates, for both host forms the server may see.
TEST_F(Transfer, DatabaseAndTablesAreUtf8mb4WhereTheServerDefaultsToLatin1) {
  const char* user = std::getenv("TABULIFT_TEST_MYSQL_LATIN1_USER");
  const char* password = std::getenv("TABULIFT_TEST_MYSQL_LATIN1_PASSWORD");
  ASSERT_TRUE(user && password) << "no latin1 test user";
  const std::string created = dbName_ + "_new";
  for (const std::string& db : {dbName_, created})
    for (const char* host : {"127.0.0.1", "localhost"})
      admin_->Exec("GRANT ALL ON " + Quoted(db) + ".* TO 'latin1'@'" + host + "'");
  auto latin1 = MakeDatabase(user, password);
  // Confirms that this user's sessions really start in latin1; otherwise the checks below would
  // prove nothing.
  ASSERT_EQ(latin1->OpenConnection(false)->QueryColumn("SELECT @@character_set_server"),
            std::vector<std::string>{"latin1"});

  // CreateDatabase must set utf8mb4 itself rather than inherit the server's latin1.
  ASSERT_TRUE(latin1->CreateDatabase(created));
  EXPECT_EQ(admin_->Scalar("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                           created + "'"),
            "utf8mb4");
  admin_->Exec("DROP DATABASE " + Quoted(created));

  // A database of its own that defaults to latin1, as older servers make them.
  admin_->Exec("ALTER DATABASE " + Quoted(dbName_) + " CHARACTER SET latin1");
  // The text includes characters latin1 cannot hold, so a clean round trip with no warnings shows
  // the new table is utf8mb4 despite the database default.
  latin1->DbName = dbName_;
  auto rs = MakeRecordSet({{"v", ado::VarWChar, {}}}, {{T("Zürich, Łódź, 東京, 😀")}});
  const TransferReport r = latin1->TransferData(*rs, "Names");
  ASSERT_TRUE(r.Complete()) << r.ServerMessage;
  EXPECT_EQ(r.Warnings, 0);
  EXPECT_EQ(All("Names"), (std::vector<Row>{{"Zürich, Łódź, 東京, 😀"}}));
}

// The limited user can insert into an existing table but not drop it: merge stores the row, and
// overwrite keeps the table and its rows and reports the server's error.
TEST_F(Transfer, AUserWithoutCreateRightMergesButCannotOverwrite) {
  auto limited = MakeDatabase(env_.limitedUser, env_.limitedPassword);
  limited->DbName = "limited_db";
  const std::string table = "Existing" + std::to_string(getpid());
  CheckClient admin(env_, "limited_db");
  admin.Exec("CREATE TABLE " + Quoted(table) + " (id int, name text)");
  admin.Exec("INSERT INTO " + Quoted(table) + " VALUES (1, 'old')");
  auto rs = People({{2, "new"}});

  const TransferReport merged = limited->TransferData(*rs, table, Merge());
  EXPECT_EQ(merged.Action, TableAction::Merged);
  EXPECT_TRUE(merged.Whole());
  const TransferReport overwrite = limited->TransferData(*rs, table);
  EXPECT_EQ(overwrite.Action, TableAction::Kept);
  EXPECT_EQ(overwrite.ServerError, 1142u);
  EXPECT_EQ(admin.Rows("SELECT id, name FROM " + Quoted(table) + " ORDER BY id"),
            (std::vector<Row>{{"1", "old"}, {"2", "new"}}));
  admin.Exec("DROP TABLE " + Quoted(table));
}

// The connection is killed while the server runs the INSERT of row 3: a
// MyISAM table keeps that row, so the copy cannot know whether it arrived.
TEST_F(Transfer, TheRowInFlightWhenTheConnectionDropsIsUnknown) {
  // MyISAM has no transactions, so a row already written stays even when its statement is killed.
  sql_->Exec("CREATE TABLE P (id int, name text) ENGINE=MyISAM");
  sql_->Exec("CREATE TABLE slow (x int) ENGINE=MyISAM");
  // The trigger holds the INSERT of id 3 in a 30-second SLEEP, giving the killer thread time to
  // find it.
  sql_->Exec(
      "CREATE TRIGGER hold AFTER INSERT ON P FOR EACH ROW BEGIN IF NEW.id = 3 THEN INSERT INTO slow SELECT "
      "SLEEP(30); END IF; END");
  auto rs = People({{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}});
  std::thread killer([&] {
    CheckClient watcher(env_);
    for (int i = 0; i < 300; ++i) {
      const std::string id = watcher.Scalar("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + dbName_ +
                                            "' AND INFO LIKE 'INSERT INTO%' AND TIME_MS > 300");
      if (id != "<none>") {
        watcher.Exec("KILL CONNECTION " + id);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const TransferReport r = db_->TransferData(*rs, "P", Merge());
  killer.join();
  EXPECT_TRUE(r.CutShort);
  EXPECT_EQ(r.StoppedAtRow, 3);
  EXPECT_EQ(r.RowsStored, 2);
  // Row 3 was sent but got no answer, so it counts as in doubt rather than stored or lost.
  EXPECT_EQ(r.RowsInDoubt, 1);
  EXPECT_FALSE(r.Complete());
  // The killed statement ends on the server after the client has given up on it.
  for (int i = 0; i < 100 && sql_->Scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + dbName_ +
                                          "' AND INFO LIKE 'INSERT INTO%'") != "0";
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM P"), "3");  // it did arrive
}

// Fast mode: the connection is killed after the last batch was sent and
// before its COMMIT, from a second session, at the moment the copy asks the
// source whether it is done. The COMMIT gets no answer, so its batch is
// unknown rather than counted as not stored; the batches committed before
// stay counted and stored.
TEST_F(Transfer, ACommitLostWithTheConnectionLeavesItsBatchUnknown) {
  // InnoDB, so fast mode's batches run in transactions whose COMMIT can be lost with the
  // connection.
  sql_->Exec("CREATE TABLE P (id int PRIMARY KEY, name text) ENGINE=InnoDB");
  // Once all five rows are in the copy's open transaction (the bar reaches
  // row 5 before the commit; the rows seen by reading uncommitted ones), the
  // copy's connection is killed: the one session in the test's database
  // besides `sql_`.
  class KillsAtTheEnd : public Progress {
   public:
    // env is held by reference and must outlive the object; spared is sql_'s connection id,
    // excluded from the kill.
    KillsAtTheEnd(test_support::LiveServer& env, std::string db, std::string spared)
        : env_(env), db_(std::move(db)), spared_(std::move(spared)) {}
    // Acts at most once, after the bar reaches row 5, and only when a read of uncommitted rows
    // sees all five in the copy's open transaction.
    void SetTableValue(int64_t value) override {
      if (value < 5 || killed) return;
      CheckClient admin(env_, db_);
      admin.Exec("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
      if (admin.Scalar("SELECT COUNT(*) FROM P") != "5") return;
      // The copy's session is the one holding the open transaction in this
      // database; sessions of earlier checks may still be listed while the
      // server tears them down.
      const std::string id = admin.Scalar(
          "SELECT t.trx_mysql_thread_id FROM information_schema.INNODB_TRX t JOIN information_schema.PROCESSLIST p "
          "ON p.ID = t.trx_mysql_thread_id WHERE p.DB = '" +
          db_ + "' AND t.trx_rows_modified > 0 AND p.ID NOT IN (CONNECTION_ID(), " + spared_ + ")");
      admin.Exec("KILL CONNECTION " + id);
      // Set only after a kill, so the assertion below shows the kill really happened.
      killed = true;
    }
    bool killed = false;

   private:
    test_support::LiveServer& env_;
    std::string db_, spared_;
  };
  std::vector<std::string> names;  // the values point into them
  // The reserve keeps push_back from moving the strings, which would leave earlier values pointing
  // at freed storage.
  names.reserve(5);
  std::vector<std::vector<Value>> rows;
  for (int id = 1; id <= 5; ++id) {
    names.push_back("row " + std::to_string(id));
    rows.push_back({I(id), T(names.back())});
  }
  auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, rows);
  KillsAtTheEnd bar(env_, dbName_, sql_->Scalar("SELECT CONNECTION_ID()"));
  TransferOptions fast = Merge();
  fast.Fast = true;
  fast.FastRowsPerStatement = 2;
  fast.FastRowsPerCommit = 4;  // rows 1-4 committed, row 5 sent alone
  fast.Jobs = 1;               // one connection, whose bar moves with its statements
  const TransferReport r = db_->TransferData(*rs, "P", fast, bar);
  ASSERT_TRUE(bar.killed) << "the copy's transaction was never seen holding the last batch";
  EXPECT_TRUE(r.CutShort);
  // Rows 1 to 4 were committed before the kill; only row 5's batch lost its COMMIT.
  EXPECT_EQ(r.RowsStored, 4);
  EXPECT_EQ(r.RowsInDoubt, 1);
  EXPECT_EQ(r.StoppedAtRow, 5);
  EXPECT_FALSE(r.Complete());
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM P WHERE id <= 4"), "4");
}

// Update: a row whose key is in the table replaces its values there, a row
// whose key is new is inserted, and the report counts rows inserted, updated
// and left as they were, exactly, row by row and in batches (batches of 4 here,
// so a key met twice in the source falls within one statement and across two).
// Both end in the same table.
TEST_F(Transfer, UpdateCountsRowsInsertedUpdatedAndUnchanged) {
  // With batches of 4, id 4 appears in the first and second statements, 6 twice within the second,
  // and 2 in the first and third.
  auto rs = People({{1, "a"}, {2, "B"}, {4, "d"}, {5, "e"}, {4, "D"}, {3, "c"}, {6, "f"}, {6, "f"}, {2, "b2"}});
  const std::vector<Row> after = {{"1", "a"}, {"2", "b2"}, {"3", "c"}, {"4", "D"}, {"5", "e"}, {"6", "f"}};
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "row by row");
    sql_->Exec("DROP TABLE IF EXISTS T");
    sql_->Exec("CREATE TABLE T (id int PRIMARY KEY, name varchar(20)) ENGINE=InnoDB");
    sql_->Exec("INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    TransferOptions update;
    update.IfExists = ExistingTable::Update;
    update.Fast = fast;
    update.FastRowsPerStatement = 4;
    const TransferReport r = db_->TransferData(*rs, "T", update);
    EXPECT_EQ(r.Action, TableAction::Updated);
    EXPECT_EQ(r.FastModeUsed, fast);
    EXPECT_TRUE(r.Whole());
    // RowsStored counts every source row, whether inserted, updated or left unchanged.
    EXPECT_EQ(r.RowsStored, 9);
    // Inserted: 4, 5, 6; updated: 2 twice, 4 once; unchanged: 1, 3, the second 6.
    EXPECT_EQ(r.RowsStored - r.RowsUpdated - r.RowsUnchanged, 3);
    EXPECT_EQ(r.RowsUpdated, 3);
    EXPECT_EQ(r.RowsUnchanged, 3);
    EXPECT_FALSE(r.NoUniqueKey);
    EXPECT_EQ(All("T"), after);
  }
}

// Merging or updating into a table that has no primary or unique key stores
// every row, and the report says a second run would store them all again; a
// table with a unique key (not primary) is keyed.
TEST_F(Transfer, AMergeIntoATableWithoutAKeyIsFlagged) {
  // Two identical rows: a keyed table ends with one of them, an unkeyed table with both.
  auto rs = People({{1, "a"}, {1, "a"}});
  struct Case {
    const char* table;
    ExistingTable mode;
    bool noKey;
    int64_t stored;
  };
  // A plain KEY is not unique and is flagged like no key; under Update with a primary key both
  // rows count as stored though the table ends with one.
  const Case cases[] = {
      {"CREATE TABLE K (id int, name text)", ExistingTable::Merge, true, 2},
      {"CREATE TABLE K (id int, name text)", ExistingTable::Update, true, 2},
      {"CREATE TABLE K (id int, name text, KEY (id))", ExistingTable::Merge, true, 2},
      {"CREATE TABLE K (id int, name text, UNIQUE KEY (id))", ExistingTable::Merge, false, 1},
      {"CREATE TABLE K (id int PRIMARY KEY, name text)", ExistingTable::Update, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    sql_->Exec("DROP TABLE IF EXISTS K");
    sql_->Exec(c.table);
    TransferOptions o;
    o.IfExists = c.mode;
    const TransferReport r = db_->TransferData(*rs, "K", o);
    EXPECT_EQ(r.NoUniqueKey, c.noKey);
    EXPECT_EQ(r.RowsStored, c.stored);
    EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM K"), c.noKey ? "2" : "1");
  }
}

// The name rule and the case folding are MySQL's: every name the rule makes
// is taken as a table and a column name, and two column names clash on the
// server exactly when they fold alike.
TEST_F(Transfer, NamesFollowTheServersOwnRules) {
  // An emoji, control characters, a trailing blank, over-long names and a tab: each must work as a
  // column name once passed through ValidMySqlName, and as a table name reported as TableName(r).
  const std::string raw[] = {"Sales 📈", "Name\v\f", "Data ", std::string(70, 'n'), "\t", "Ä" + std::string(70, 'b')};
  for (const std::string& r : raw) {
    const std::string name = ValidMySqlName(r, "F1");
    auto rs = MakeRecordSet({{name, ado::Integer, {}}}, {{I(1)}});
    const TransferReport report = db_->TransferData(*rs, r);
    EXPECT_TRUE(report.Whole()) << name << ": " << report.ServerMessage;
    EXPECT_EQ(report.Table, TableName(r));
  }
  const std::pair<const char*, const char*> pairs[] = {{"Äpfel", "äpfel"}, {"Apfel", "Äpfel"}, {"ı", "I"},
                                                       {"İ", "i"},         {"Ω", "ω"},         {"ẞ", "ß"},
                                                       {"Ȁ", "ȁ"},         {"Ƞ", "ƞ"},         {"ǅ", "ǆ"}};
  for (const auto& [a, b] : pairs) {
    // No rows are needed: any clash comes from CREATE TABLE with both names as columns.
    auto rs = MakeRecordSet({{a, ado::Integer, {}}, {b, ado::Integer, {}}}, {});
    const TransferReport r = db_->TransferData(*rs, "pair");
    EXPECT_EQ(r.ServerError == 1060, FoldedMySqlName(a) == FoldedMySqlName(b)) << a << " " << b;
    // Dropped after each pair so the next pair starts with no table.
    sql_->Exec("DROP TABLE IF EXISTS pair");
  }
}
