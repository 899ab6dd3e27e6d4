/*
 * Checks the dump writer's exact output without a server: the byte-for-byte text of a small dump,
 * which Create lines the flags add, which sheets are written and in what order, how names are
 * trimmed and quoted, and the progress calls made along the way. Each test fills the fixture's
 * MySqlScript, whose file lies in a temporary folder. It then calls GenerateScriptFile with record
 * sets, a SheetMap from sheet key to table name, and a function giving each key's record set
 * index. The last three tests cover failures: a value with no literal, a file that cannot be made,
 * and a full disk.
 */
#include "mysql/dump/MySqlScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/Error.h"
#include "records/AdoType.h"
#include "support/Recording.h"
#include "support/Tables.h"
#include "support/TempFolder.h"

using namespace tabulift;
namespace fs = std::filesystem;

namespace {

using test_support::MakeRecordSet;
using test_support::ReadFile;
using test_support::RecordingProgress;

// The statements of a finished dump between the session's set-up and restore.
std::string Framed(const std::string& statements) {
  // Every finished dump opens with kSessionStart and ends with kSessionEnd, so the expected text
  // in these tests gives only what lies between them.
  return std::string(MySqlScript::kSessionStart) + statements + std::string(MySqlScript::kSessionEnd);
}

class MySqlScriptTest : public ::testing::Test {
 protected:
  // Each test writes to out.sql inside its own temporary folder.
  void SetUp() override { script.ScriptFileName = dir.Path("out.sql"); }

  // Index of a key among the display names, as the sheet list shows them.
  static MySqlScript::TableIndexOf IndexIn(std::vector<std::string> names) {
    // The index is the key's position in names, e.g. C in {A, B, C} gives 2; a key that is not
    // found gives names.size().
    return [names](const std::string& key) {
      return static_cast<size_t>(std::find(names.begin(), names.end(), key) - names.begin());
    };
  }

  test_support::TempFolder dir;
  MySqlScript script;
};

}  // namespace

TEST_F(MySqlScriptTest, WritesTheDocumentedExampleByteForByte) {
  auto items =
      MakeRecordSet({{"name", ado::VarWChar, {}}, {"price", ado::Double, {}}},
                    {{Value::OfText("O'Brien"), Value::OfDouble(42)}, {Value::OfText("C:\\data"), Value::Null()}});
  script.DatabaseName = "shop";
  script.CreateDatabaseStatement = true;
  script.CreateTableStatement = true;
  SheetMap map;
  map.Add("items", "items");
  script.GenerateScriptFile({items}, map, IndexIn({"items"}));
  // The session settings are saved before the dump and restored after it. A quote or backslash in
  // text gets a backslash before it, NULL is written bare, the double 42 is written as 42.0, and
  // every line ends in CR LF.
  EXPECT_EQ(ReadFile(script.ScriptFileName),
            "SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
            "@OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION, @OLD_SQL_MODE=@@SQL_MODE;\r\n"
            "SET NAMES utf8mb4;\r\n"
            "SET SQL_MODE='STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO';\r\n"
            "Create Database `shop` CHARACTER SET utf8mb4;\r\n"
            "use `shop`;\r\n"
            "Create Table `items`(`name` varchar(255),`price` double) CHARACTER SET utf8mb4;\r\n"
            "INSERT INTO `items` (`name`, `price`)  VALUES('O\\'Brien',  42.0);\r\n"
            "INSERT INTO `items` (`name`, `price`)  VALUES('C:\\\\data', NULL);\r\n"
            "SET SQL_MODE=@OLD_SQL_MODE;\r\n"
            "SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT, CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS, "
            "COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION;\r\n");
}

TEST_F(MySqlScriptTest, StatementFlagsChooseTheLines) {
  auto t = MakeRecordSet({{"a", ado::Integer, {}}}, {{Value::OfInteger(7)}});
  SheetMap map;
  map.Add("T", "T");
  struct Case {
    bool db, table;
    const char* want;
  };
  // With neither flag only the INSERT is written; Create Database brings a use line right after
  // it.
  const Case cases[] = {
      {false, false, "INSERT INTO `T` (`a`)  VALUES(7);\r\n"},
      {true, false, "Create Database `d` CHARACTER SET utf8mb4;\r\nuse `d`;\r\nINSERT INTO `T` (`a`)  VALUES(7);\r\n"},
      {false, true, "Create Table `T`(`a` int) CHARACTER SET utf8mb4;\r\nINSERT INTO `T` (`a`)  VALUES(7);\r\n"},
  };
  for (const Case& c : cases) {
    // An existing file is replaced, never appended to.
    std::ofstream(script.ScriptFileName) << "old content that must go\n";
    script.DatabaseName = "d";
    script.CreateDatabaseStatement = c.db;
    script.CreateTableStatement = c.table;
    script.GenerateScriptFile({t}, map, IndexIn({"T"}));
    EXPECT_EQ(ReadFile(script.ScriptFileName), Framed(c.want));
  }
}

TEST_F(MySqlScriptTest, EntriesInMapOrderEachFromItsOwnSheet) {
  // Three sheets; A unchecked, B unchecked and checked again (now last), C renamed to X.
  auto a = MakeRecordSet({{"v", ado::VarWChar, {}}}, {{Value::OfText("a1")}});
  auto b = MakeRecordSet({{"v", ado::VarWChar, {}}}, {{Value::OfText("b1")}, {Value::OfText("b2")}});
  auto c = MakeRecordSet({{"w", ado::Integer, {}}}, {{Value::OfInteger(3)}});
  SheetMap map;
  // Only sheets in the map are written, in the map's order, each from the record set its key
  // indexes: A is absent, and C comes first under the name X.
  map.Add("C", "X");
  map.Add("B", "B");
  script.CreateTableStatement = true;
  RecordingProgress progress;
  script.GenerateScriptFile({a, b, c}, map, IndexIn({"A", "B", "C"}), progress);
  EXPECT_EQ(ReadFile(script.ScriptFileName), Framed("Create Table `X`(`w` int) CHARACTER SET utf8mb4;\r\n"
                                                    "INSERT INTO `X` (`w`)  VALUES(3);\r\n"
                                                    "Create Table `B`(`v` varchar(255)) CHARACTER SET utf8mb4;\r\n"
                                                    "INSERT INTO `B` (`v`)  VALUES('b1');\r\n"
                                                    "INSERT INTO `B` (`v`)  VALUES('b2');\r\n"));
  // The overall maximum is the number of mapped sheets. Each table begins with its quoted name and
  // its 1-based position, sets its maximum to its row count, reports 0 up to that count, and then
  // advances the overall count.
  EXPECT_EQ(progress.calls,
            (std::vector<std::string>{"overall max 2", "begin `X` 1", "table max 1", "table 0", "table 1", "overall 1",
                                      "begin `B` 2", "table max 2", "table 0", "table 1", "table 2", "overall 2"}));
}

TEST_F(MySqlScriptTest, TablesWithoutRowsAndOddNames) {
  auto empty = MakeRecordSet({{"a", ado::Integer, {}}}, {});
  // A source that claims no rows writes none, even if it holds some.
  struct CountsNothing : MemoryRecordSet {
    using MemoryRecordSet::MemoryRecordSet;
    // Reports no rows although one row was appended.
    int64_t RecordCount() const override { return 0; }
  };
  auto liar = std::make_shared<CountsNothing>(std::vector<Field>{{"b", ado::Integer, {}}});
  liar->AppendRow(std::vector<Value>{Value::OfInteger(1)});
  // A table name loses its blanks, as on the server (a trailing one would not
  // load); a backtick inside a name is doubled.
  auto odd = MakeRecordSet({{"we`ird", ado::Integer, {}}}, {{Value::OfInteger(5)}});
  SheetMap map;
  map.Add("e", "e");
  map.Add("l", "l");
  // Leading and trailing blanks are dropped and the backtick is doubled, so the table is written
  // as `my``table`.
  map.Add("o", " my`table ");
  script.CreateTableStatement = true;
  RecordingProgress progress;
  script.GenerateScriptFile({empty, liar, odd}, map, IndexIn({"e", "l", "o"}), progress);
  // Create Table still comes for the empty source and the row-less one, but neither gets an
  // INSERT.
  EXPECT_EQ(ReadFile(script.ScriptFileName), Framed("Create Table `e`(`a` int) CHARACTER SET utf8mb4;\r\n"
                                                    "Create Table `l`(`b` int) CHARACTER SET utf8mb4;\r\n"
                                                    "Create Table `my``table`(`we``ird` int) CHARACTER SET utf8mb4;\r\n"
                                                    "INSERT INTO `my``table` (`we``ird`)  VALUES(5);\r\n"));
  // The overall count reaches 3 even though two of the tables gave no rows.
  EXPECT_EQ(progress.calls.back(), "overall 3");
  // The table bar is told the name the table is written under.
  EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "begin `my`table` 1"), progress.calls.end());
}

TEST_F(MySqlScriptTest, ValueWithoutLiteralStopsAndKeepsEarlierLines) {
  auto t =
      MakeRecordSet({{"n", ado::Integer, {}}, {"blob", ado::WChar, {}}}, {{Value::OfInteger(1), Value::Null()},
                                                                          {Value::OfInteger(2), Value::OfText("x")},
                                                                          {Value::OfInteger(3), Value::Null()}});
  SheetMap map;
  map.Add("T", "Target");
  {
    MySqlScript writer;  // discarded at the end of this scope, which closes the file
    writer.ScriptFileName = script.ScriptFileName;
    try {
      writer.GenerateScriptFile({t}, map, IndexIn({"T"}));
      FAIL() << "no error";
    } catch (const Error& e) {
      // Row 1 is written, but row 2 fails because its non-NULL WChar text has no literal. The
      // description must name the quoted table and column and contain 130.
      EXPECT_NE(e.Description().find("`Target`"), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find("`blob`"), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find("130"), std::string::npos) << e.Description();
    }
    // KeptLines reports where the partial output went: the script name with .incomplete added.
    EXPECT_EQ(writer.KeptLines(), (dir / "out.sql.incomplete").string());
  }
  // The lines before the failure are kept apart; no dump file looks finished.
  EXPECT_EQ(ReadFile(dir / "out.sql.incomplete"),
            std::string(MySqlScript::kSessionStart) + "INSERT INTO `Target` (`n`, `blob`)  VALUES(1, NULL);\r\n");
  EXPECT_FALSE(fs::exists(dir / "out.sql"));
}

TEST_F(MySqlScriptTest, FileThatCannotBeCreatedFailsBeforeAnything) {
  auto t = MakeRecordSet({{"a", ado::Integer, {}}}, {{Value::OfInteger(1)}});
  SheetMap map;
  map.Add("T", "T");
  // The folder does not exist, so the file cannot be opened.
  script.ScriptFileName = (dir / "no-such-folder" / "out.sql").string();
  RecordingProgress progress;
  EXPECT_THROW(script.GenerateScriptFile({t}, map, IndexIn({"T"}), progress), Error);
  // No progress is reported and no file is left behind.
  EXPECT_TRUE(progress.calls.empty());
  EXPECT_FALSE(fs::exists(script.ScriptFileName));
}

TEST_F(MySqlScriptTest, FullDiskIsAnErrorNotSuccess) {
  // /dev/full opens, but every write to it fails with no space left, so a failed write must throw
  // rather than end quietly.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto t = MakeRecordSet({{"a", ado::Integer, {}}}, {{Value::OfInteger(1)}});
  SheetMap map;
  map.Add("T", "T");
  script.ScriptFileName = "/dev/full";
  EXPECT_THROW(script.GenerateScriptFile({t}, map, IndexIn({"T"})), Error);
}
