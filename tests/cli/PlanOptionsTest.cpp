// The column options of dump and load, preview, and the settings files, run
// as the user runs them: through the command line, on files Python wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/Cli.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using tabulift::test_support::ReadFile;

namespace {

// The macro must expand to a string literal, because it is joined to "/plan/" at compile time; the
// trailing slash lets tests append a bare file name.
const std::string kPlan = TABULIFT_FIXTURES "/plan/";

// Each test gets a fresh temporary folder. The command line's standard output and error are
// captured in the two streams.
class PlanCli : public ::testing::Test {
 protected:
  // Both streams are cleared before every run, so an assertion on out or err sees only the latest
  // command. The exit codes the tests expect are 0 for success, 1 for a refused conversion and 2
  // for a usage mistake.
  int Cli(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return tabulift::cli::Run(args, out, err);
  }
  // Builds a path inside the temporary folder without creating anything there, so a test can later
  // check whether a command created the file.
  std::string Path(const std::string& name) { return (dir.Dir() / name).string(); }

  tabulift::test_support::TempFolder dir;
  std::ostringstream out, err;
};

// Rows are numbered as file lines, with the header as row 1. With --rows 2 the preview shows rows
// 2 and 3, while the summary still counts all 3 data rows.
TEST_F(PlanCli, PreviewShowsReadingColumnsWithReasonsAndTheFirstRows) {
  const std::string file =
      dir.Write("prices.csv", "name,price,paid\r\nTee,12.50,TRUE\r\nTasse,7.05,no\r\nKanne,N/A,yes\r\n");
  ASSERT_EQ(Cli({"preview", file, "--header", "--rows", "2"}), 0) << err.str();
  // The why column names the first row that forces text. The exact-type column gives the narrower
  // type --best-types would pick: for price, 'Tasse'/'Kanne' and '12.50' are 5 bytes, so
  // varchar(5); for paid, TRUE, no and yes are all boolean words, so tinyint(1).
  EXPECT_EQ(out.str(),
            "file: " + file +
                "\n"
                "separator: ',' (comma)\n"
                "encoding: UTF-8\n"
                "header: the first row names the columns\n"
                "\n"
                "table prices: 3 rows, 3 columns\n"
                "  column  type          why                       exact type (--best-types)\n"
                "  ------  ------------  ------------------------  -----------------------------------------------\n"
                "  name    varchar(255)  text: row 2 holds 'Tee'   varchar(5): the longest value takes 5 bytes\n"
                "  price   varchar(255)  text: row 4 holds 'N/A'   varchar(5): the longest value takes 5 bytes\n"
                "  paid    varchar(255)  text: row 2 holds 'TRUE'  tinyint(1): every value is TRUE/FALSE or yes/no\n"
                "\n"
                "  row | name  | price | paid\n"
                "  --- | ----- | ----- | ----\n"
                "  2   | Tee   | 12.50 | TRUE\n"
                "  3   | Tasse | 7.05  | no\n");
  // The reading decisions go to standard error, so standard output holds only the preview itself.
  EXPECT_EQ(err.str(), "tabulift-cli preview: '" + file +
                           "': separator comma detected, header row detected, first row read as names (--header)\n");

  // A workbook: its sheet rows, boolean cells, dates and times.
  ASSERT_EQ(Cli({"preview", kPlan + "openpyxl_types.xlsx", "--header", "--rows", "0"}), 0) << err.str();
  // Each line is found within the output rather than compared whole, since only these three
  // columns are pinned; --rows 0 shows no data rows at all.
  for (const char* line :
       {"  id      BigInt        bigint: values up to 3,000,000,000           -\n",
        "  paid    text          text: boolean cells, stored as 1 and 0       tinyint(1): every value "
        "is a boolean cell\n",
        "  at      datetime      datetime: row 2 holds '1899-12-30 09:30:00'  time: every value is a "
        "time of day\n"})
    EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
  // A --rows value that is not a number is a usage error, exit code 2.
  EXPECT_EQ(Cli({"preview", file, "--rows", "x"}), 2);
}

// Forcing stock to int while a value cannot fit is a refused conversion (exit 1), not a usage
// error.
TEST_F(PlanCli, ATypeAValueCannotTakeStopsTheDumpBeforeItIsWritten) {
  const std::string sql = Path("out.sql");
  EXPECT_EQ(
      Cli({"dump", kPlan + "python_shop.csv", "--header", "--separator", "comma", "-o", sql, "--type", "stock=int"}),
      1);
  EXPECT_EQ(err.str(),
            "tabulift-cli dump: error: Table 'python_shop', column `stock`: row 3 holds 'N/A', which a column of type "
            "int cannot hold exactly. Nothing was written.\n");
  // The check runs before the output file is created, so no partial file exists under the name.
  EXPECT_FALSE(fs::exists(sql));

  // With --convert-what-fits the same dump goes on: the one value 'N/A' is stored as NULL and
  // counted in the closing note on standard error.
  ASSERT_EQ(Cli({"dump", kPlan + "python_shop.csv", "--header", "--separator", "comma", "-o", sql, "--type",
                 "stock=int", "--convert-what-fits", "--create-table"}),
            0)
      << err.str();
  EXPECT_EQ(err.str(),
            "tabulift-cli dump: `python_shop` (from python_shop): written, 1 value that did not fit the column's type "
            "stored as NULL\n");
  // The created table uses the forced type, not the type the file would have suggested.
  EXPECT_NE(ReadFile(sql).find("`stock` int)"), std::string::npos);

  // A key whose values repeat refuses the dump with exit 1, naming the first two rows that
  // collide, here rows 3 and 5 holding '2'.
  EXPECT_EQ(Cli({"dump", kPlan + "python_shop_duplicate_id.csv", "--header", "-o", sql, "--key", "id"}), 1);
  EXPECT_NE(err.str().find("the key (`id`) is not unique: rows 3 and 5 both hold '2'"), std::string::npos) << err.str();

  // Mistakes in the options are usage errors, named.
  const std::pair<std::vector<std::string>, std::string> usage[] = {
      {{"--type", "stock=money"}, "'money' is not a type Tabulift can give a column"},
      {{"--type", "nope=int"}, "--type: no chosen table has a column named 'nope'"},
      {{"--skip-column", "nope"}, "--skip-column: no chosen table has a column named 'nope'"},
      {{"--key", "id,nope"}, "--key id,nope: no chosen table has all of these columns"},
      {{"--key", "id,"}, "--key needs column names separated by commas"},
  };
  // Each mistake is appended to the same valid base command, so exit 2 and the named message come
  // from that option alone; 'id,' fails because the name after its comma is empty.
  for (const auto& [extra, message] : usage) {
    std::vector<std::string> args = {"dump", kPlan + "python_shop.csv", "--header", "-o", sql};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Cli(args), 2) << extra[0];
    EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
  }
}

// The first run both writes a dump and saves every option given, so the second run can be checked
// against it byte for byte.
TEST_F(PlanCli, SettingsSavedAndReadAgainGiveTheSameDumpAndFlagsOverrideThem) {
  const std::string first = Path("first.sql"), again = Path("again.sql"), settings = Path("shop.json");
  ASSERT_EQ(Cli({"dump", kPlan + "python_shop.csv", "--header", "-o", first, "--create-table", "--best-types",
                 "--skip-column", "weight", "--key", "id", "--type", "exact=text", "--save-settings", settings}),
            0)
      << err.str();
  const std::string json = ReadFile(settings);
  EXPECT_NE(json.find("\"best_types\": true"), std::string::npos) << json;
  // The saved settings file must carry no permission bits for group or others.
  EXPECT_EQ(fs::status(settings).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  // No input file is given here: the file name and all options come from the settings file.
  ASSERT_EQ(Cli({"dump", "--settings", settings, "-o", again}), 0) << err.str();
  EXPECT_EQ(ReadFile(again), ReadFile(first));

  // The dump's layout is part of them too; --if-not-exists given later takes
  // the place of a saved --drop-table.
  const std::string layout = Path("layout.json");
  // The layout options (drop, rows per insert, transaction, commit interval) are saved as well;
  // replaying them must give the same bytes.
  ASSERT_EQ(Cli({"dump", kPlan + "python_shop.csv", "--header", "-o", first, "--create-table", "--drop-table",
                 "--rows-per-insert", "2", "--transaction", "--commit-every", "3", "--save-settings", layout}),
            0)
      << err.str();
  ASSERT_EQ(Cli({"dump", "--settings", layout, "-o", again}), 0) << err.str();
  EXPECT_EQ(ReadFile(again), ReadFile(first));
  EXPECT_NE(ReadFile(again).find("DROP TABLE IF EXISTS"), std::string::npos);
  // --if-not-exists on the command line takes the place of the saved --drop-table: the DROP is
  // gone and IF NOT EXISTS appears.
  ASSERT_EQ(Cli({"dump", "--settings", layout, "-o", again, "--if-not-exists"}), 0) << err.str();
  EXPECT_EQ(ReadFile(again).find("DROP TABLE IF EXISTS"), std::string::npos);
  EXPECT_NE(ReadFile(again).find("IF NOT EXISTS"), std::string::npos);

  // A flag given beside the file wins over it.
  ASSERT_EQ(Cli({"dump", "--settings", settings, "-o", again, "--type", "exact=decimal(37,20)"}), 0) << err.str();
  // The flag given beside --settings overrides the saved exact=text.
  EXPECT_NE(ReadFile(again).find("`exact` decimal(37,20)"), std::string::npos);

  // A settings file never carries a password: one that does is refused, not used.
  dir.Write("secret.json", "{\"tabulift_settings\": 1, \"file\": \"" + kPlan +
                               "python_shop.csv\", \"destination\": {\"kind\": \"server\", \"Password\": \"x\"}}");
  // A destination holding a Password key is refused with a usage error rather than used.
  EXPECT_EQ(Cli({"dump", "--settings", Path("secret.json"), "-o", again}), 2);
  EXPECT_NE(err.str().find("it holds a password; settings files never do"), std::string::npos) << err.str();
  // The JSON is cut off, with no closing brace, so the file cannot be parsed and is refused as not
  // a settings file.
  dir.Write("broken.json", "{\"tabulift_settings\": 1, \"tables\": 3");
  EXPECT_EQ(Cli({"dump", "--settings", Path("broken.json"), "-o", again}), 2);
  EXPECT_NE(err.str().find("cannot be used: it is not a settings file"), std::string::npos) << err.str();
}

// --map names a column's target column, or leaves the column out ("-" or
// nothing); a dump's created table takes the names. A source column the file
// does not have is refused before anything is read further; the map is part
// of the saved settings.
TEST_F(PlanCli, MapRenamesOrLeavesOutColumnsAndIsSaved) {
  // No --header is passed here; the test relies on the header being detected.
  const std::string dump = Path("map.sql"), again = Path("again.sql"), settings = Path("map.json");
  // item=name renames a column; gift=- and stock= with nothing after the '=' both leave their
  // column out of the dump.
  ASSERT_EQ(Cli({"dump", kPlan + "python_shop.csv", "-o", dump, "--create-table", "--map", "item=name", "--map",
                 "gift=-", "--map", "stock=", "--save-settings", settings}),
            0)
      << err.str();
  const std::string sql = ReadFile(dump);
  // The created table has name where item was, and no gift or stock column.
  EXPECT_NE(sql.find("Create Table `python_shop`(`id` int,`name` varchar(255),`price` double,`paid` varchar(255),"
                     "`sold_on` datetime,`sold_at` varchar(255),`exact` varchar(255),`weight` double)"),
            std::string::npos)
      << sql;
  EXPECT_NE(sql.find("VALUES(1, 'Tea',  12.5, 'TRUE', '2024-01-03 00:00:00', '09:30:00', '12345678901234567.891',  "
                     "0.25);"),
            std::string::npos)
      << sql;
  // The rename is saved under "into", and replaying the settings gives the same dump.
  EXPECT_NE(ReadFile(settings).find("\"into\": \"name\""), std::string::npos) << ReadFile(settings);
  ASSERT_EQ(Cli({"dump", "--settings", settings, "-o", again}), 0) << err.str();
  EXPECT_EQ(ReadFile(again), sql);

  // Each case is refused with exit 2 before any file is created: a source column the file lacks,
  // an empty source, no '=' at all, and a target that is only blanks.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--map", "colour=shade"}, {"--map", "=x"}, {"--map", "item"}, {"--map", "item=  "}}) {
    std::vector<std::string> args{"dump", kPlan + "python_shop.csv", "-o", Path("bad.sql")};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_EQ(Cli(args), 2) << bad[1];
    EXPECT_FALSE(fs::exists(Path("bad.sql"))) << bad[1];
  }
  // The loop checks only exit codes, so one case is run again to check its message.
  Cli({"dump", kPlan + "python_shop.csv", "-o", Path("bad.sql"), "--map", "colour=shade"});
  EXPECT_NE(err.str().find("--map: no chosen table has a column named 'colour'"), std::string::npos) << err.str();
}

// A European price list LibreOffice wrote: a title block, semicolons, decimal
// commas and day-first dates. Read with its options and --best-types, money is
// exact and dates are dates; the row a reason names is the file's own line;
// the reading options are part of the saved settings.
TEST_F(PlanCli, ReadingOptionsAndBestTypesTogetherAndInTheSettings) {
  const std::string file = TABULIFT_FIXTURES "/csv/libreoffice_european.csv";
  const std::string first = Path("first.sql"), again = Path("again.sql"), settings = Path("eu.json");
  ASSERT_EQ(Cli({"preview", file, "--skip-lines", "2", "--decimal-comma", "--date-order", "auto", "--rows", "0"}), 0)
      << err.str();
  // With the decimal comma, '1.234,56' reads as 1234.56, so the exact type is decimal(6,2): 4
  // digits before the point plus 2 after.
  for (const char* line : {"  Preis    double        double: row 4 holds '1.234,56'",
                           "decimal(6,2): exact, up to 4 digits before the point and 2 after",
                           "  Datum    datetime      datetime: row 4 holds '13/04/2024'  date: no value has a time"})
    EXPECT_NE(out.str().find(line), std::string::npos) << out.str();

  // --null-marker empty is recorded in the settings as "null": "none", as checked below.
  ASSERT_EQ(Cli({"dump", file, "--skip-lines", "2", "--decimal-comma", "--date-order", "auto", "--best-types",
                 "--null-marker", "empty", "--create-table", "-o", first, "--save-settings", settings}),
            0)
      << err.str();
  const std::string sql = ReadFile(first);
  // The dump stores the decimal-comma price as '1234.56' and 13/04/2024 as 2024-04-13.
  // '03/04/2024' also comes out as 2024-04-03, so the whole column is read day-first.
  for (const char* piece :
       {"`Preis` decimal(6,2)", "`Datum` date", "VALUES('Schraube M4', '1234.56', '2024-04-13', 12)",
        "VALUES('Mutter', '1.7', '2024-04-03', 250)"})
    EXPECT_NE(sql.find(piece), std::string::npos) << piece << "\n" << sql;
  const std::string json = ReadFile(settings);
  for (const char* piece :
       {"\"skip_lines\": 2", "\"decimal_comma\": true", "\"date_order\": \"auto\"", "\"null\": \"none\""})
    EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;

  // The reading options come back from the settings, so the replayed dump is identical.
  ASSERT_EQ(Cli({"dump", "--settings", settings, "-o", again}), 0) << err.str();
  EXPECT_EQ(ReadFile(again), sql);
  // Without the reading options the title line is the header and the prices text.
  ASSERT_EQ(Cli({"dump", file, "--create-table", "-o", again}), 0) << err.str();
  // Without the reading options, no column comes out as decimal.
  EXPECT_EQ(ReadFile(again).find("decimal"), std::string::npos);
}

}  // namespace
