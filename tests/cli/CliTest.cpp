/*
 * Tests the command-line front end through tabulift::cli::Run, which takes an argument list and
 * two output streams and returns the exit status: 0 for success, 2 for bad usage, and 1 for a
 * failure or a stopped run. Most cases call Run in the same process through the fixture's Cli
 * helper. A few start the built program through the shell with Program, where real standard
 * streams, pipes and full devices matter. Each test writes its inputs into its own temporary
 * folder. The expected SQL is compared inside MySqlScript's session start and end text.
 */
#include "cli/Cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <sstream>

#include "mysql/dump/MySqlScript.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using tabulift::test_support::ReadFile;

class CliTest : public ::testing::Test {
 protected:
  // Gives the full path of the new file inside the test's temporary folder.
  fs::path Write(const std::string& name, const std::string& content) { return dir.Write(name, content); }
  // Both captured streams are emptied first, so err.str() in a test holds only what the latest
  // call said.
  int Cli(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return tabulift::cli::Run(args, out, err);
  }

  // Runs the program itself through the shell (`redirect` is shell text) and
  // gives its exit status; a program that hangs is stopped after ten seconds
  // (status 124).
  int Program(const std::vector<std::string>& args, const std::string& redirect) {
    // Each word is wrapped in single quotes so that a path with spaces reaches the program as one
    // argument.
    std::string command = "timeout 10 '" + std::string(TABULIFT_CLI) + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // Standard error goes to a file in the temporary folder and is read back into err, so checks
    // on err work the same as for in-process runs.
    command += " " + redirect + " 2>'" + (dir / "stderr").string() + "'";
    int status = std::system(command.c_str());
    err.str(ReadFile(dir / "stderr"));
    // A normal exit gives its own status. A death by signal is given as 128 plus the signal
    // number, as shells do: SIGINT (2) gives 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  tabulift::test_support::TempFolder dir;
  std::ostringstream out, err;
};

// Points into the csv fixtures, so workbook fixtures are reached through "../workbook/".
const std::string kFixtures = std::string(TABULIFT_FIXTURES) + "/csv/";

}  // namespace

TEST_F(CliTest, DumpsACsvWithHeaderRenameAndStatements) {
  // The quoted field holds the separator and a quote, and the last row has an empty price, so
  // quoting, escaping and NULL are all exercised.
  auto csv = Write("orders.2024.csv", "id;name;price\r\n1;\"O'Brien; Sons\";12.5\r\n2;Grüße;\r\n");
  auto sql = dir / "out.sql";
  // tables prints one name per line; the name is the file name less its last extension.
  ASSERT_EQ(Cli({"tables", csv.string(), "--separator", "semicolon"}), 0) << err.str();
  EXPECT_EQ(out.str(), "orders.2024\n");
  // --table OLD=NEW renames the table in the dump; --database adds the create and use lines before
  // the table.
  ASSERT_EQ(Cli({"dump", csv.string(), "-o", sql.string(), "--header", "--separator", "semicolon", "--table",
                 "orders.2024=sales", "--database", "shop", "--create-table"}),
            0)
      << err.str();
  // The semicolon inside quotes stays in the value, the quote is escaped with a backslash, numbers
  // are unquoted, and the empty price becomes NULL. Column types are taken from the values: id
  // int, name varchar(255), price double.
  EXPECT_EQ(ReadFile(sql), std::string(tabulift::MySqlScript::kSessionStart) +
                               "Create Database `shop` CHARACTER SET utf8mb4;\r\n"
                               "use `shop`;\r\n"
                               "Create Table `sales`(`id` int,`name` varchar(255),`price` double) CHARACTER SET "
                               "utf8mb4;\r\n"
                               "INSERT INTO `sales` (`id`, `name`, `price`)  VALUES(1, 'O\\'Brien; Sons',  12.5);\r\n"
                               "INSERT INTO `sales` (`id`, `name`, `price`)  VALUES(2, 'Grüße', NULL);\r\n" +
                               std::string(tabulift::MySqlScript::kSessionEnd));
  EXPECT_EQ(err.str(), "");  // no progress bar when stderr is not a terminal
}

TEST_F(CliTest, WithNoHeaderEveryRowIsDataInGeneratedColumns) {
  auto csv = Write("t.csv", "a,b\n1,2\n");
  auto sql = dir / "t.sql";
  // The output is given in the --output=PATH form here, not as -o PATH.
  ASSERT_EQ(Cli({"dump", csv.string(), "--output=" + sql.string(), "--no-header"}), 0) << err.str();
  // With no header, the columns are named F1, F2, and so on. The letters of the first row make
  // both columns text, so every value is quoted, 1 and 2 included.
  EXPECT_EQ(ReadFile(sql), std::string(tabulift::MySqlScript::kSessionStart) +
                               "INSERT INTO `t` (`F1`, `F2`)  VALUES('a', 'b');\r\n"
                               "INSERT INTO `t` (`F1`, `F2`)  VALUES('1', '2');\r\n" +
                               std::string(tabulift::MySqlScript::kSessionEnd));
  // The detection note is still printed: it says a header was seen and that the option made the
  // first row data.
  EXPECT_EQ(err.str(), "tabulift-cli dump: '" + csv.string() +
                           "': separator comma detected, header row detected, first row read as data (--no-header)\n");
  // Without it, the names above the numbers are the header.
  ASSERT_EQ(Cli({"dump", csv.string(), "--output=" + sql.string()}), 0) << err.str();
  // Once "a,b" is the header, the column holds only numbers, so 1 and 2 are written unquoted.
  EXPECT_EQ(ReadFile(sql), std::string(tabulift::MySqlScript::kSessionStart) +
                               "INSERT INTO `t` (`a`, `b`)  VALUES(1, 2);\r\n" +
                               std::string(tabulift::MySqlScript::kSessionEnd));
}

TEST_F(CliTest, DumpOptionsForHostsReachTheDump) {
  auto csv = Write("t.csv", "id,name\n1,a\n2,b\n3,c\n");
  auto sql = dir / "t.sql";
  ASSERT_EQ(Cli({"dump", csv.string(), "-o", sql.string(), "--header", "--separator", "comma", "--create-table",
                 "--drop-table", "--rows-per-insert", "2", "--transaction", "--commit-every", "2"}),
            0)
      << err.str();
  // Three rows with --rows-per-insert 2 give one INSERT of rows 1 and 2 and one of row 3.
  // --commit-every 2 closes a transaction after row 2 and at the end, so START TRANSACTION and
  // COMMIT appear twice.
  EXPECT_EQ(ReadFile(sql), std::string(tabulift::MySqlScript::kSessionStart) +
                               "DROP TABLE IF EXISTS `t`;\r\n"
                               "Create Table `t`(`id` int,`name` varchar(255)) CHARACTER SET utf8mb4;\r\n"
                               "START TRANSACTION;\r\n"
                               "INSERT INTO `t` (`id`, `name`) VALUES (1, 'a'),(2, 'b');\r\n"
                               "COMMIT;\r\nSTART TRANSACTION;\r\n"
                               "INSERT INTO `t` (`id`, `name`) VALUES (3, 'c');\r\n"
                               "COMMIT;\r\n" +
                               std::string(tabulift::MySqlScript::kSessionEnd));
  // Both the header and the separator were given, so there is nothing detected to report.
  EXPECT_EQ(err.str(), "");

  // Parts: named on standard error in loading order.
  std::string big = "n\n";
  // 2000 numbered rows, about 8.9K of CSV, make a dump larger than one 8K part.
  for (int i = 0; i < 2000; ++i) big += std::to_string(i) + "\n";
  csv = Write("big.csv", big);
  ASSERT_EQ(Cli({"dump", csv.string(), "-o", (dir / "big.sql.gz").string(), "--header", "--split", "8K"}), 0)
      << err.str();
  // Parts are named by putting a three-digit number before ".sql.gz" in the -o name.
  const std::string first = (dir / "big.001.sql.gz").string(), second = (dir / "big.002.sql.gz").string();
  EXPECT_EQ(err.str().find("tabulift-cli dump: "), 0u) << err.str();
  // The list is the order the parts must be loaded in, each on its own line indented by two
  // spaces.
  EXPECT_NE(err.str().find("parts, to be loaded in this order:\n  " + first + "\n  " + second + "\n"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(ReadFile(first).substr(0, 2), "\x1f\x8b");
  // When the dump is split, nothing is written under the -o name itself.
  EXPECT_FALSE(fs::exists(dir / "big.sql.gz"));
}

TEST_F(CliTest, DumpOptionsThatCannotWorkAreRefused) {
  auto csv = Write("t.csv", "a\n1\n");
  const std::string out = (dir / "x.sql").string();
  struct Case {
    std::vector<std::string> extra;
    const char* says;
  };
  // Each case adds options to a plain dump. A message means the options must be refused with that
  // text, and nullptr means they must be accepted. For example, 256K is a valid row count, while
  // 12Q is not.
  const Case cases[] = {
      {{"--drop-table"}, "go with --create-table"},
      {{"--create-table", "--drop-table", "--if-not-exists"}, "choose one"},
      {{"--rows-per-insert", "0"}, "at least 1"},
      {{"--rows-per-insert", "12Q"}, "--rows-per-insert takes"},
      {{"--rows-per-insert", "100"}, nullptr},
      {{"--rows-per-insert", "256K"}, nullptr},
      {{"--commit-every", "5"}, "goes with --transaction"},
      {{"--transaction", "--commit-every", "x"}, "--commit-every must be"},
      {{"--split", "1K"}, "at least 4K"},
      {{"--split", "2X"}, "--split takes"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"dump", csv.string(), "-o", out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // Accepted cases print c.extra[1], so each of them must carry an option and a value.
    if (!c.says) {
      EXPECT_EQ(Cli(args), 0) << c.extra[1] << ": " << err.str();
      continue;
    }
    // Contradictory or out-of-range dump options are usage errors, status 2, and are refused
    // before the source is read.
    EXPECT_EQ(Cli(args), 2) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST_F(CliTest, BadUsageExitsWithTwoAndSaysWhy) {
  auto csv = Write("t.csv", "a\n1\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The cases cover no arguments, an unknown command, a missing -o, a two-character separator, a
  // table the file does not hold, an unknown option, a blank database name, and tables without a
  // file.
  const Case cases[] = {
      {{}, "usage"},
      {{"frobnicate"}, "unknown command"},
      {{"dump", csv.string()}, "-o OUT.sql"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--separator", "ab"}, "--separator"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--table", "nope"}, "no table named 'nope'"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--colour"}, "unknown option --colour"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--database", "  "}, "--database"},
      {{"tables"}, "tables needs a FILE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cli(c.args), 2) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST_F(CliTest, FailuresExitWithOneAndNeverLookLikeSuccess) {
  auto csv = Write("t.csv", "a\n1\n");
  // A missing source is a failure (status 1), not a usage error, and its message is given in full.
  EXPECT_EQ(Cli({"dump", (dir / "missing.csv").string(), "-o", (dir / "x.sql").string()}), 1);
  EXPECT_NE(err.str().find("Unexpected error occured while trying to open the CSV file."), std::string::npos)
      << err.str();
  // An output folder that does not exist fails the dump, and the message names that folder.
  EXPECT_EQ(Cli({"dump", csv.string(), "-o", (dir / "no-folder" / "x.sql").string()}), 1);
  EXPECT_NE(err.str().find("no-folder"), std::string::npos) << err.str();
  // /dev/full is checked for first because not every system has it; writes to it fail for lack of
  // space.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(Cli({"dump", csv.string(), "-o", "/dev/full"}), 1);
  }
}

TEST_F(CliTest, ADumpStoppedOnRequestSaysSoWithExitStatusOne) {
  const fs::path csv = Write("t.csv", "a\r\n1\r\n2\r\n");
  const fs::path sql = Write("t.sql", "an earlier dump");
  tabulift::StopRequest stop;
  // The stop is raised before Run begins, so the dump ends at its first check for a stop request.
  stop.Raise();
  out.str("");
  err.str("");
  // Run takes the stop request as a fourth argument; Cli() does not pass one.
  EXPECT_EQ(tabulift::cli::Run({"dump", csv.string(), "-o", sql.string()}, out, err, &stop), 1);
  // The detection note comes first, then the stop message, which names the .incomplete file and
  // says the target was left alone.
  EXPECT_EQ(err.str(), "tabulift-cli dump: '" + csv.string() +
                           "': no separator stands out, read with comma, header row detected (--no-header reads it "
                           "as data)\n"
                           "tabulift-cli dump: The conversion was stopped; the lines written before it are in '" +
                           sql.string() + ".incomplete'; '" + sql.string() + "' is as it was.\n");
  // The earlier file under the target name keeps its content; the partial dump went elsewhere.
  EXPECT_EQ(ReadFile(sql), "an earlier dump");
  // Only the session start was written before the stop was seen, so no row statement reached the
  // file.
  EXPECT_EQ(ReadFile(sql.string() + ".incomplete"), tabulift::MySqlScript::kSessionStart);
}

// `dump -o` naming its own source, by its name, a hard link or a symbolic
// link, is refused before the output is opened: the source is unchanged.
TEST_F(CliTest, ADumpOverItsOwnSourceIsRefused) {
  // One workbook and one CSV, so the check is made for both kinds of source.
  for (const std::string fixture : {"../workbook/basic.xls", "python_minimal.csv"}) {
    const std::string original = ReadFile(kFixtures + fixture);
    const fs::path source = Write("source" + fs::path(fixture).extension().string(), original);
    // A hard link and a symbolic link give two other names for the same source file.
    fs::create_hard_link(source, dir / "hard.sql");
    fs::create_symlink(source, dir / "soft.sql");
    // The check must see through each of the three names, the source's own path included.
    for (const fs::path& output : {source, dir / "hard.sql", dir / "soft.sql"}) {
      SCOPED_TRACE(output);
      // A clash with the source is a failure (status 1), not a usage error.
      EXPECT_EQ(Cli({"dump", source.string(), "--header", "-o", output.string()}), 1);
      EXPECT_NE(err.str().find("error: The dump file '" + output.string() + "' is the source file"), std::string::npos)
          << err.str();
      EXPECT_EQ(ReadFile(source), original);
    }
    // The refusal comes before the output is opened, so not even the .incomplete file is created.
    EXPECT_FALSE(fs::exists(dir / "hard.sql.incomplete"));
    // The links are removed so the next fixture can create them again; creating a link over an
    // existing name throws.
    fs::remove(dir / "hard.sql");
    fs::remove(dir / "soft.sql");
  }
}

// One damaged sheet among the chosen ones: the others are dumped, the damaged
// one is named with its reason, and the exit status says not all arrived.
TEST_F(CliTest, ADamagedSheetDoesNotHoldTheOthersBack) {
  const fs::path sql = dir / "out.sql";
  // Status 1 because only some of the chosen sheets arrived, even though output was written.
  EXPECT_EQ(Cli({"dump", kFixtures + "../workbook/damagedsheet.xlsx", "--header", "--table", "Sales 2004=sales",
                 "--table", "v1.2 data=v", "-o", sql.string()}),
            1);
  // The rows of the sheet that could be read are still in the dump.
  EXPECT_NE(ReadFile(sql).find("INSERT INTO `sales`"), std::string::npos);
  // Each chosen sheet gets a line, "`target` (from sheet): ...", giving either "written" or FAILED
  // with its reason.
  EXPECT_NE(err.str().find("`sales` (from Sales 2004): written\n`v` (from v1.2 data): FAILED: Cannot read the "
                           "workbook"),
            std::string::npos)
      << err.str();
}

// An OpenDocument spreadsheet is read whatever its name, and dumps as the
// .xlsx LibreOffice saved of the same data does.
TEST_F(CliTest, AnOpenDocumentSpreadsheetIsKnownByItsContent) {
  const fs::path ods = dir / "sheets.data";
  // The copy has an extension that names no spreadsheet kind, so only the file's content can show
  // what it is.
  fs::copy_file(kFixtures + "../workbook/lo.ods", ods);
  ASSERT_EQ(Cli({"tables", ods.string()}), 0) << err.str();
  // The sheet names are listed in workbook order, the hidden sheet included, with their symbols
  // kept as written.
  EXPECT_EQ(out.str(), "Types\nText & <more>\nMerged\nRepeats\nHidden ✓\nEarly\n");
  std::string dumps[2];
  const std::string sources[2] = {ods.string(), kFixtures + "../workbook/lo.xlsx"};
  for (int i = 0; i < 2; ++i) {
    const fs::path sql = dir / ("out" + std::to_string(i) + ".sql");
    ASSERT_EQ(Cli({"dump", sources[i], "--header", "--create-table", "--table", "Types=types", "--table",
                   "Text & <more>=texts", "--table", "Hidden ✓=hidden", "-o", sql.string()}),
              0)
        << err.str();
    dumps[i] = ReadFile(sql);
  }
  // The two sources hold the same data, so the two dumps must match byte for byte.
  EXPECT_EQ(dumps[0], dumps[1]);
  // Date cells become datetime text. A time-only cell becomes a datetime on 1899-12-30. The long
  // digit code stays quoted text, not a number.
  EXPECT_NE(dumps[0].find("VALUES(1,  2.5,  0.125,  10.25, '2024-03-05 14:07:09', '2024-03-05 00:00:00', "
                          "'1899-12-30 08:30:00', 1, 'Ünïcödé', '4006381333931');"),
            std::string::npos)
      << dumps[0];
  // A line break inside a cell stays inside the quoted value.
  EXPECT_NE(dumps[0].find("VALUES('first\nsecond');"), std::string::npos);
  // A hidden sheet is dumped like any other when it is chosen.
  EXPECT_NE(dumps[0].find("INSERT INTO `hidden` (`secret`)  VALUES(42);"), std::string::npos);
}

TEST_F(CliTest, TablesFailsWhenThereIsNothingToList) {
  // Once a missing file was listed under a name made from its path, exit 0.
  struct Case {
    std::string file, says;
  };
  // The pipe is made before the case table, which names it.
  ASSERT_EQ(mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
  // Each case is a path that cannot be listed: a missing file, a folder, a pipe, a web page under
  // a workbook name, and a file that only starts like an archive.
  const Case cases[] = {
      {(dir / "missing.csv").string(), "The file does not exist: " + (dir / "missing.csv").string()},
      {dir.Dir().string(), "The path names a folder, not a file"},
      {(dir / "pipe.csv").string(), "Not a regular file (a pipe or a device cannot be read twice)"},
      {kFixtures + "lookalike_html.xls", "it holds a web page (HTML), not an Excel workbook"},
      {Write("damaged.xlsx", std::string("PK\3\4", 4) + "not really a zip").string(), "the file is damaged"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cli({"tables", c.file}), 1) << c.file;
    // Nothing is printed on standard output when the listing fails.
    EXPECT_EQ(out.str(), "") << c.file;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST_F(CliTest, APipeAsSourceIsRefusedNotWaitedOn) {
  // Detecting the kind of a source once opened a pipe and waited for a writer.
  fs::path pipe = dir / "pipe.csv";
  // A named pipe with no writer: opening it to read would block, so the command must refuse it by
  // kind before opening.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"tables", pipe.string()}, {"dump", pipe.string(), "-o", (dir / "x.sql").string()}}) {
    // This runs the real program, so a hang shows as status 124 from the ten-second timeout, not
    // as a test that never ends.
    EXPECT_EQ(Program(args, "</dev/null >/dev/null"), 1) << args[0];
    EXPECT_NE(err.str().find("Not a regular file"), std::string::npos) << err.str();
  }
  // The refused dump must not create its output file.
  EXPECT_FALSE(fs::exists(dir / "x.sql"));
}

TEST_F(CliTest, AFullStandardOutputIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto csv = Write("t.csv", "a\n1\n");
  // Writing the table list to a full device must fail with status 1 and give the system's reason.
  EXPECT_EQ(Program({"tables", csv.string()}, ">/dev/full"), 1);
  EXPECT_NE(err.str().find("writing to the standard output failed: No space left on device"), std::string::npos)
      << err.str();
  // The same command with output to /dev/null succeeds, so the failure above came from the output
  // alone.
  EXPECT_EQ(Program({"tables", csv.string()}, ">/dev/null"), 0) << err.str();
}

TEST_F(CliTest, ReadsTheChosenEncodingAndSaysWhichItGuessed) {
  auto sql = dir / "out.sql";
  const std::string cp1251 = kFixtures + "python_cp1251.csv";
  ASSERT_EQ(Cli({"dump", cp1251, "-o", sql.string(), "--header"}), 0) << err.str();
  // Two notes are printed: what was detected in the layout, and the encoding guessed for bytes
  // that are not UTF-8, with the option that chooses another.
  EXPECT_EQ(err.str(), "tabulift-cli dump: '" + cp1251 +
                           "': separator comma detected, header row detected, first row read as names (--header)\n"
                           "tabulift-cli dump: '" +
                           cp1251 +
                           "' is not UTF-8; read as WINDOWS-1251, the encoding its bytes suggest (--encoding NAME "
                           "chooses another)\n");
  std::string dump = ReadFile(sql);
  // Both the values and the header names are decoded from the guessed encoding.
  EXPECT_NE(dump.find("VALUES(2, 'Пётр', 'Сидоров', 'Санкт-Петербург');"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(`id`, `Имя`, `Фамилия`, `Город`)"), std::string::npos) << dump;

  // Chosen by hand: read so, and nothing to say.
  ASSERT_EQ(Cli({"dump", kFixtures + "python_mac_roman.csv", "-o", sql.string(), "--header", "--encoding=macintosh",
                 "--separator", "comma"}),
            0)
      << err.str();
  // An encoding named on the command line is used without a note.
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(ReadFile(sql).find("VALUES(3, 'Größe • ≠', 'Köln');"), std::string::npos) << ReadFile(sql);

  // UTF-8 is read as it is, without a word.
  auto utf8 = Write("utf8.csv", "Stadt\nZürich\n");
  ASSERT_EQ(Cli({"dump", utf8.string(), "-o", sql.string(), "--header", "--separator", "comma"}), 0) << err.str();
  // UTF-8 input gives no encoding note.
  EXPECT_EQ(err.str(), "");

  // An unknown encoding name is a usage error, status 2.
  EXPECT_EQ(Cli({"dump", cp1251, "-o", sql.string(), "--encoding", "klingon"}), 2);
  EXPECT_NE(err.str().find("--encoding: no encoding is named 'klingon'"), std::string::npos) << err.str();
}

TEST_F(CliTest, AMostlyUtf8FileIsRefusedBeforeAnythingIsWritten) {
  auto sql = dir / "out.sql";
  // A file that is almost all UTF-8 is refused with status 1. The message gives the line, the byte
  // offset and the byte value that broke it.
  EXPECT_EQ(Cli({"dump", kFixtures + "python_utf8_one_cp1252_row.csv", "-o", sql.string(), "--header"}), 1);
  EXPECT_NE(err.str().find("Most of the file is UTF-8 text, but not all of it: line 4, byte offset 33 holds 0xFC"),
            std::string::npos)
      << err.str();
  // The refusal comes before the output is opened, so no file is left behind.
  EXPECT_FALSE(fs::exists(sql));
  // Read by hand in the code page, as the user asks.
  ASSERT_EQ(Cli({"dump", kFixtures + "python_utf8_one_cp1252_row.csv", "-o", sql.string(), "--header", "--encoding",
                 "windows-1252"}),
            0)
      << err.str();
  EXPECT_NE(ReadFile(sql).find("VALUES(3, 'Düsseldorf');"), std::string::npos) << ReadFile(sql);
}

TEST_F(CliTest, HelpForEachCommand) {
  // Help goes to standard output with status 0, both for the program and for each command.
  EXPECT_EQ(Cli({"--help"}), 0);
  EXPECT_NE(out.str().find("dump"), std::string::npos);
  EXPECT_EQ(Cli({"dump", "--help"}), 0);
  EXPECT_NE(out.str().find("--create-table"), std::string::npos);
  EXPECT_EQ(Cli({"tables", "-h"}), 0);
  EXPECT_NE(out.str().find("--separator"), std::string::npos);
}

TEST_F(CliTest, ReadsAEuropeanExportAsItsOptionsSay) {
  auto sql = dir / "out.sql";
  for (const char* name : {"libreoffice_european.csv", "python_european.csv"}) {
    const std::string file = kFixtures + name;
    ASSERT_EQ(Cli({"dump", file, "-o", sql.string(), "--skip-lines", "2", "--decimal-comma", "--date-order", "dmy",
                   "--create-table"}),
              0)
        << err.str();
    // Two fixtures written by different tools must give the same detection note and the same rows.
    EXPECT_EQ(err.str(), "tabulift-cli dump: '" + file +
                             "': separator semicolon detected, header row detected (--no-header reads it as data)\n");
    const std::string dump = ReadFile(sql);
    // With these options, the price column becomes double and the date column becomes datetime.
    EXPECT_NE(dump.find("(`Artikel` varchar(255),`Preis` double,`Datum` datetime,`Menge` int"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("VALUES('Schraube M4',  1234.56, '2024-04-13 00:00:00', 12"), std::string::npos) << dump;
    EXPECT_NE(dump.find("VALUES('Mutter',  1.7, '2024-04-03 00:00:00', 250"), std::string::npos) << dump;
  }
  // Left to the data, 03/04/2024 and 01/02/2024 could be either; 13/04 and
  // 31/12 decide for day first.
  const std::string file = kFixtures + "python_european.csv";
  ASSERT_EQ(Cli({"dump", file, "-o", sql.string(), "--skip-lines=2", "--decimal-comma", "--date-order", "auto"}), 0)
      << err.str();
  // Day first, 01/02/2024 is 1 February, which shows that auto chose DMY.
  EXPECT_NE(ReadFile(sql).find("'2024-02-01 00:00:00'"), std::string::npos);

  // Without the options the values stay text, exactly as written.
  ASSERT_EQ(Cli({"dump", file, "-o", sql.string(), "--skip-lines", "2"}), 0) << err.str();
  // Without the options, the decimal-comma number, the date and the word TRUE all stay quoted
  // text, exactly as written.
  EXPECT_NE(ReadFile(sql).find("VALUES('Schraube M4', '1.234,56', '13/04/2024', 12, 'TRUE');"), std::string::npos)
      << ReadFile(sql);
}

TEST_F(CliTest, AmbiguousDatesAreRefusedNamingOneAndNullMarkersAreNull) {
  auto sql = dir / "out.sql";
  // In both dates the day and the month are 12 or less, so the data alone cannot settle the order.
  auto dates = Write("dates.csv", "id,day\n1,03/04/2024\n2,05/06/2024\n");
  // Status 1, not 2: the options were valid, but the data could not be read under them.
  EXPECT_EQ(Cli({"dump", dates.string(), "-o", sql.string(), "--date-order", "auto"}), 1);
  EXPECT_NE(err.str().find("such as '03/04/2024', read both as day/month and as month/day: choose the date order (DMY "
                           "or MDY)"),
            std::string::npos)
      << err.str();
  // No row statement reaches the output before the refusal.
  EXPECT_EQ(ReadFile(sql).find("INSERT"), std::string::npos);
  ASSERT_EQ(Cli({"dump", dates.string(), "-o", sql.string(), "--date-order", "MDY"}), 0) << err.str();
  // Month first, 03/04/2024 is 4 March.
  EXPECT_NE(ReadFile(sql).find("VALUES(1, '2024-03-04 00:00:00');"), std::string::npos) << ReadFile(sql);

  const std::string nulls = kFixtures + "python_null_marker.csv";
  ASSERT_EQ(Cli({"dump", nulls, "-o", sql.string(), "--null-marker", "\\N"}), 0) << err.str();
  std::string dump = ReadFile(sql);
  // Cells holding the marker \N become NULL, an empty cell stays an empty string, and the word
  // NULL stays text.
  EXPECT_NE(dump.find("VALUES(2, NULL, NULL);"), std::string::npos) << dump;
  EXPECT_NE(dump.find("VALUES(3, '', 9);"), std::string::npos) << dump;
  EXPECT_NE(dump.find("VALUES(4, 'NULL', NULL);"), std::string::npos) << dump;
  ASSERT_EQ(Cli({"dump", nulls, "-o", sql.string(), "--null-marker", "empty"}), 0) << err.str();
  dump = ReadFile(sql);
  EXPECT_NE(dump.find("VALUES(3, '', '9');"), std::string::npos) << dump;  // \N makes the scores text
  // Once \N is not the marker, it is a plain value; its backslash is escaped by doubling in the
  // SQL.
  EXPECT_NE(dump.find("VALUES(2, '\\\\N', '\\\\N');"), std::string::npos) << dump;

  struct Bad {
    std::vector<std::string> args;
    std::string says;
  };
  // Each bad reading option is a usage error with its own message. A negative skip count and an
  // empty marker are refused, and so is giving both header options.
  for (const Bad& b : {Bad{{"--skip-lines", "two"}, "--skip-lines needs a number"},
                       Bad{{"--skip-lines", "-1"}, "--skip-lines needs a number"},
                       Bad{{"--date-order", "DYM"}, "--date-order must be DMY, MDY, YMD or auto"},
                       Bad{{"--null-marker", ""}, "--null-marker needs a text"},
                       Bad{{"--header", "--no-header"}, "choose one of --header and --no-header"}}) {
    std::vector<std::string> args = {"dump", nulls, "-o", sql.string()};
    args.insert(args.end(), b.args.begin(), b.args.end());
    EXPECT_EQ(Cli(args), 2) << b.says;
    EXPECT_NE(err.str().find(b.says), std::string::npos) << err.str();
  }
}
