/*
 * Tests runs over several inputs: globs, table choices that name their file, a damaged file among
 * good ones, standard input, and a preview of several files. Commands run either in-process
 * through Run or as the built program through a shell, so that globbing and redirection happen as
 * they would for a user. Program points TMPDIR at a private folder, which lets tests check that
 * the copy of standard input is removed. Inserts reduces a dump to its Create Table and INSERT
 * lines, so comparisons ignore the session lines around them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/Cli.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using tabulift::test_support::ReadFile;

const std::string kCompressed = std::string(TABULIFT_FIXTURES) + "/compressed/";
const std::string kCsv = std::string(TABULIFT_FIXTURES) + "/csv/";

class SeveralFilesTest : public ::testing::Test {
 protected:
  // Clears both streams before each in-process run, so every check sees only that run's output.
  int Cli(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return tabulift::cli::Run(args, out, err);
  }

  // The program itself through the shell: `args` quoted, `shell` as it is
  // (globs, redirections); TMPDIR is the folder `tmp`.
  int Program(const std::vector<std::string>& args, const std::string& shell) {
    // timeout 10 ends a run that hangs instead of blocking the test, and the binary path is
    // single-quoted.
    std::string command = "TMPDIR='" + tmp.Dir().string() + "' timeout 10 '" + std::string(TABULIFT_CLI) + "'";
    // Each argument is single-quoted, so the shell passes it unchanged.
    for (const std::string& a : args) command += " '" + a + "'";
    // The shell text is appended unquoted so its globs and redirections take effect; standard
    // error goes to a file in dir.
    command += " " + shell + " 2>'" + (dir / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    // The captured standard error is loaded into err, so shell runs are checked the same way as
    // in-process ones.
    err.str(ReadFile(dir / "stderr"));
    // A normal exit gives the program's code; a shell killed by a signal gives 128 plus the signal
    // number, for example 137 for signal 9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The INSERT lines of a dump, by table, in order.
  static std::string Inserts(const std::string& sql) {
    std::istringstream lines(sql);
    std::string line, inserts;
    while (std::getline(lines, line)) {
      // Dump lines end in \r\n, so the \r is dropped before the prefix checks and the joined
      // result uses plain \n.
      if (line.ends_with('\r')) line.pop_back();
      if (line.starts_with("INSERT INTO") || line.starts_with("Create Table")) inserts += line + "\n";
    }
    return inserts;
  }

  // dir holds inputs and outputs; tmp serves only as TMPDIR, so it must be empty after every run.
  tabulift::test_support::TempFolder dir, tmp;
  std::ostringstream out, err;
};

}  // namespace

TEST_F(SeveralFilesTest, EachFileOfAGlobIsATableOfOneRun) {
  fs::create_directories(dir / "exports");
  dir.Write("exports/customers.csv", "id,name\n1,Anna\n2,Ben\n");
  dir.Write("exports/orders.csv", "id;total\n7;12.5\n");
  fs::copy_file(kCompressed + "python_minimal.csv.gz", dir / "exports" / "minimal.csv.gz");
  const std::string sql = dir.Path("all.sql");
  // The shell expands the pattern, in name order.
  ASSERT_EQ(Program({"dump", "-o", sql, "--create-table"}, "'" + dir.Path("exports") + "'/*"), 0) << err.str();
  const std::string dump = Inserts(ReadFile(sql));
  EXPECT_NE(dump.find("Create Table `customers`(`id` int,`name` varchar(255))"), std::string::npos) << dump;
  EXPECT_NE(dump.find("INSERT INTO `customers` (`id`, `name`)  VALUES(2, 'Ben');"), std::string::npos) << dump;
  EXPECT_NE(dump.find("INSERT INTO `orders` (`id`, `total`)  VALUES(7,  12.5);"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Create Table `minimal`("), std::string::npos) << dump;
  // The tables appear in the order the shell gave the files.
  EXPECT_LT(dump.find("`customers`"), dump.find("`minimal`"));
  EXPECT_LT(dump.find("`minimal`"), dump.find("`orders`"));
  // Each text file's separator is its own.
  EXPECT_NE(err.str().find("orders.csv': separator semicolon detected"), std::string::npos) << err.str();

  // The tables command names each file's tables, a zip archive's one per file.
  ASSERT_EQ(Cli({"tables", dir.Path("exports/orders.csv"), kCompressed + "exports.zip"}), 0) << err.str();
  // The tables command prints FILE:TABLE per line; a zip archive yields one table for each file
  // inside it.
  EXPECT_EQ(out.str(), dir.Path("exports/orders.csv") + ":orders\n" + kCompressed + "exports.zip:minimal\n" +
                           kCompressed + "exports.zip:windows\n");
}

TEST_F(SeveralFilesTest, TableChoicesNameTheirFileWhereNeeded) {
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  const std::string a = dir.Write("a/t.csv", "x\n1\n"), b = dir.Write("b/t.csv", "x\n2\n");
  const std::string other = dir.Write("b/u.csv", "y\n3\n");
  const std::string sql = dir.Path("out.sql");

  // Same name in two files: one MySQL table for both is refused before anything is written.
  EXPECT_EQ(Cli({"dump", a, b, "-o", sql}), 1);
  // Two files giving the same target name are refused with exit 1, and neither the dump nor its
  // incomplete file exists afterwards.
  EXPECT_NE(err.str().find("The tables 't' (of " + a + ") and 't' (of " + b + ") would both be stored in table `t`"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(fs::exists(sql));
  EXPECT_FALSE(fs::exists(sql + ".incomplete"));

  // FILE:TABLE=TARGET, FILE=TARGET for a text file, a plain name one file has, in the order asked.
  ASSERT_EQ(Cli({"dump", a, b, other, "-o", sql, "--table", other + "=third", "--table", b + ":t=second", "--table",
                 a + "=first"}),
            0)
      << err.str();
  // The dump follows the order of the --table options, not the order of the files on the command
  // line.
  EXPECT_EQ(Inserts(ReadFile(sql)),
            "INSERT INTO `third` (`y`)  VALUES(3);\n"
            "INSERT INTO `second` (`x`)  VALUES(2);\n"
            "INSERT INTO `first` (`x`)  VALUES(1);\n");
  // A plain table name is enough when only one of the given files has it.
  ASSERT_EQ(Cli({"dump", a, other, "-o", sql, "--table", "u"}), 0) << err.str();
  EXPECT_EQ(Inserts(ReadFile(sql)), "INSERT INTO `u` (`y`)  VALUES(3);\n");

  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Each ambiguous, unknown or repeated choice is a usage error (exit 2) with its own message.
  const Case usage[] = {
      {{"dump", a, b, "-o", sql, "--table", "t"}, "more than one file has a table named 't': choose it as FILE:t"},
      {{"dump", a, b, "-o", sql, "--table", "nope"}, "no file has a table named 'nope'"},
      {{"dump", a, b, "-o", sql, "--table", b + ":nope"}, "'" + b + "' has no table named 'nope'"},
      {{"dump", a, a, "-o", sql}, "the file " + a + " is given twice"},
  };
  for (const Case& c : usage) {
    EXPECT_EQ(Cli(c.args), 2) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST_F(SeveralFilesTest, ADamagedFileFailsAloneAndIsNeverWrittenAsComplete) {
  const std::string good = dir.Write("good.csv", "x\n1\n");
  const std::string sql = dir.Path("out.sql");
  // Alone, nothing is written.
  EXPECT_EQ(Cli({"dump", kCompressed + "truncated.csv.gz", "-o", sql}), 1);
  EXPECT_NE(err.str().find("The compressed file is damaged (it ends in the middle of the data; the file is cut short)"),
            std::string::npos)
      << err.str();
  // With the damaged file alone, the run fails with exit 1 and no dump file exists.
  EXPECT_FALSE(fs::exists(sql));
  // Among others, its table fails with the reason and the others are written.
  EXPECT_EQ(Cli({"dump", good, kCompressed + "truncated.csv.gz", "-o", sql}), 1);
  // Among other files, the exit code is still 1, but the good file's table is written and the
  // damaged one is named with the reason.
  EXPECT_NE(err.str().find("The table 'truncated' could not be read"), std::string::npos) << err.str();
  EXPECT_EQ(Inserts(ReadFile(sql)), "INSERT INTO `good` (`x`)  VALUES(1);\n");
}

TEST_F(SeveralFilesTest, StandardInputIsAFileNamedStdinAndItsCopyIsGone) {
  const std::string sql = dir.Path("in.sql");
  const std::string csv = dir.Write("people.csv", "id,name\n1,Anna\n2,\"Ben, Jr.\"\n");
  struct Case {
    std::vector<std::string> extra;
    std::string input, table;
  };
  // Standard input is named '-' and its table is called stdin unless --table renames it, either by
  // '-' or by 'stdin'. Compressed data piped in is read as well.
  const Case cases[] = {
      {{}, csv, "stdin"},
      {{"--table", "-=people"}, csv, "people"},
      {{"--table", "stdin=folk"}, csv, "folk"},
      {{}, kCompressed + "python_minimal.csv.gz", "stdin"},  // compressed, piped
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"dump", "-", "-o", sql};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // The input reaches the program only through a shell redirection, so the program sees a pipe
    // or file on standard input, not a path.
    ASSERT_EQ(Program(args, "<'" + c.input + "'"), 0) << err.str();
    const std::string dump = ReadFile(sql);
    EXPECT_NE(dump.find("INSERT INTO `" + c.table + "` ("), std::string::npos) << dump;
    // Only the CSV input has the quoted value, so only its comma inside quotes is checked.
    if (c.input == csv) EXPECT_NE(dump.find("VALUES(2, 'Ben, Jr.');"), std::string::npos) << dump;
    // The copy in TMPDIR went at once.
    EXPECT_TRUE(fs::is_empty(tmp.Dir()));
  }
  // With other files, and when the input cannot be read: nothing is left either.
  ASSERT_EQ(Program({"tables", "-", csv}, "<'" + csv + "' >'" + dir.Path("list") + "'"), 0) << err.str();
  // Standard input is listed as '-:stdin' beside a named file's tables.
  EXPECT_EQ(ReadFile(dir / "list"), "-:stdin\n" + csv + ":people\n");
  // Empty input fails with exit 1 and a message mentioning it is empty; TMPDIR is checked again
  // after this failure.
  EXPECT_EQ(Program({"dump", "-", "-o", sql}, "</dev/null"), 1);
  EXPECT_NE(err.str().find("empty"), std::string::npos) << err.str();
  EXPECT_TRUE(fs::is_empty(tmp.Dir()));
  // --help says where the copy goes.
  EXPECT_EQ(Cli({"dump", "--help"}), 0);
  EXPECT_NE(out.str().find("temporary file in TMPDIR"), std::string::npos);
}

// Preview shows each file's own reading: the separator, encoding and header
// its lines gave it, then its tables.
TEST_F(SeveralFilesTest, PreviewShowsHowEachFileIsRead) {
  // The three files differ in separator and encoding, so each file's block must show its own
  // reading.
  const std::string semicolon = kCsv + "python_semicolon.csv", cyrillic = kCsv + "python_cp1251.csv",
                    tab = kCsv + "python_tab.txt";
  ASSERT_EQ(Cli({"preview", semicolon, cyrillic, tab, "--rows", "0"}), 0) << err.str();
  const std::string shown = out.str();
  // Only the text before the first table line is compared: one block per file, in the order given,
  // each followed by a blank line.
  EXPECT_EQ(shown.substr(0, shown.find("\ntable ")),
            "file: " + semicolon +
                "\nseparator: ';' (semicolon)\nencoding: UTF-8\nheader: the first row names the columns\n\n" +
                "file: " + cyrillic +
                "\nseparator: ',' (comma)\nencoding: WINDOWS-1251\nheader: the first row names the columns\n\n" +
                "file: " + tab + "\nseparator: tab\nencoding: UTF-8\nheader: the first row names the columns\n")
      << shown;
  // With several files, each table line names the file it came from.
  EXPECT_NE(shown.find("\ntable python_tab (of " + tab + "): "), std::string::npos) << shown;
}
