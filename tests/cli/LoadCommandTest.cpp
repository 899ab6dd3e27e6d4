/*
 * Tests the load command, which reads a file and writes its tables straight into a live database
 * server. Most tests use tabulift::cli::Run; the Ctrl-C test starts the built program. The
 * LoadCommand fixture builds on LiveServerTest, which gives env_ for the server's address and
 * login, dbName_ for the test database, and sql_ and admin_ to query the server. SetUp puts the
 * password in TABULIFT_PASSWORD, where the command reads it, and a temporary HOME keeps the user's
 * option file out. Each test checks the per-table summary lines on standard output, the notes on
 * standard error, the exit status, and what the server then holds. LoadCommandUsage needs no
 * server and checks that bad arguments are refused.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/Cli.h"
#include "mysql/server/ServerFixture.h"
#include "support/TempFolder.h"

using namespace tabulift::test;

namespace {

const std::string kFixtures = TABULIFT_FIXTURES "/csv/";

class LoadCommand : public LiveServerTest {
 protected:
  // The base SetUp may skip the test when no server is set up; then env_ must not be used.
  void SetUp() override {
    LiveServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ::setenv("TABULIFT_PASSWORD", env_.password.c_str(), 1);
  }
  // The variable is removed so the next test, or a usage test, does not find a password already
  // set.
  void TearDown() override {
    ::unsetenv("TABULIFT_PASSWORD");
    LiveServerTest::TearDown();
  }

  // The text less its first line, which must say that the connection to
  // the test server (TLS by default) is encrypted.
  static std::string AfterEncryptedLine(const std::string& err) {
    // Each load against the test server begins by saying that the connection is encrypted. This
    // checks that the text starts so.
    const std::string said = "tabulift-cli load: the connection is encrypted (TLSv1.";
    EXPECT_EQ(err.rfind(said, 0), 0u) << err;
    // Everything up to and including the first ")\n" is cut off. Without that line, the whole text
    // is returned so the caller's check shows it.
    const auto end = err.find(")\n");
    return end == std::string::npos ? err : err.substr(end + 2);
  }

  std::string Write(const std::string& name, const std::string& content) { return dir_.Write(name, content); }

  // The load command against the test server; extra arguments follow.
  int Load(const std::string& file, std::vector<std::string> extra) {
    std::vector<std::string> args = {"load",   file,     "--host", env_.host, "--port", std::to_string(env_.port),
                                     "--user", env_.user};
    args.insert(args.end(), extra.begin(), extra.end());
    out_.str("");
    err_.str("");
    return tabulift::cli::Run(args, out_, err_);
  }

  // Declared before home_, whose initializer uses it: members are built in declaration order.
  tabulift::test_support::TempFolder dir_;
  // The user's own ~/.my.cnf stays out of the tests.
  tabulift::test_support::ScopedHome home_{dir_.Dir()};
  std::ostringstream out_, err_;
};

}  // namespace

TEST_F(LoadCommand, LoadsFilesThatPythonAndLibreOfficeWrote) {
  ASSERT_EQ(Load(kFixtures + "python_all.csv", {"--header", "--separator", "comma", "--database", dbName_}), 0)
      << err_.str();
  // The summary has the form "`target` (from source): action, STORED rows of READ stored". The
  // table did not exist, so the action is "created".
  EXPECT_EQ(out_.str(), "`python_all` (from python_all): created, 4 rows of 4 stored\n");
  // Beyond the encryption line, a clean run says nothing on standard error.
  EXPECT_EQ(AfterEncryptedLine(err_.str()), "");
  // The target name " from LibreOffice " is trimmed at both ends, and a name with a space is
  // accepted.
  ASSERT_EQ(Load(kFixtures + "libreoffice_comma.csv",
                 {"--header", "--database", dbName_, "--table", "libreoffice_comma= from LibreOffice "}),
            0)
      << err_.str();
  EXPECT_EQ(out_.str(), "`from LibreOffice` (from libreoffice_comma): created, 4 rows of 4 stored\n");

  // Files from two different writers must end as the same rows in the server.
  for (const char* table : {"python_all", "from LibreOffice"}) {
    auto rows = sql_->Rows("SELECT id, name, amount, notes, zip FROM " + Quoted(table) + " ORDER BY id");
    ASSERT_EQ(rows.size(), 4u) << table;
    // A negative id, symbols, a tab inside a value, and the leading zero of zip 01234 all arrive
    // as written; the leading zero shows the column stayed text.
    EXPECT_EQ(rows[0], (Row{"-4", "€uro “quotes”", "1234.5678", "tab\there", "12345"})) << table;
    EXPECT_EQ(rows[1], (Row{"1", "Müller, Anna", "12.5", "She said \"hi\"", "01234"})) << table;
    EXPECT_EQ(rows[2][3], "line one\nline two") << table;
  }
}

TEST_F(LoadCommand, LoadsAnOpenDocumentSpreadsheet) {
  ASSERT_EQ(Load(TABULIFT_FIXTURES "/workbook/odfpy.ods",
                 {"--header", "--database", dbName_, "--table", "Types=types", "--table", "Text & <more>=texts"}),
            0)
      << err_.str();
  EXPECT_EQ(out_.str(),
            "`types` (from Types): created, 4 rows of 4 stored\n`texts` (from Text & <more>): created, 9 rows of 9 "
            "stored\n");
  auto rows = sql_->Rows("SELECT id, amount, `when`, clock, name, code FROM types ORDER BY id");
  ASSERT_EQ(rows.size(), 4u);
  // The time-only cell is stored as a datetime on 1899-12-30, and the 13-digit code is kept as
  // text.
  EXPECT_EQ(rows[0], (Row{"1", "2.5", "2024-03-05 14:07:09", "1899-12-30 08:30:00", "Ünïcödé", "4006381333931"}));
  EXPECT_EQ(rows[2], (Row{"3", "-0.0000001", "2000-02-29 12:00:01", "1900-01-01 12:00:00", "<&>\"'", "123456789012"}));
  auto texts = sql_->Rows("SELECT text FROM texts");
  ASSERT_EQ(texts.size(), 9u);
  // A tab and a line break inside one cell arrive unchanged.
  EXPECT_EQ(texts[2], (Row{"x\ty\nz"}));
}

TEST_F(LoadCommand, SummaryTellsDuplicatesAndRefusalsAndTheExitStatusFollows) {
  sql_->Exec("CREATE TABLE people (id int PRIMARY KEY, name varchar(20) NOT NULL)");
  sql_->Exec("INSERT INTO people VALUES (2, 'old')");
  const std::string dups = Write("people.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n3,Cy\r\n");
  const std::string refused = Write("more.csv", "id,name\r\n4,Dee\r\n5,\r\n6,Eve\r\n");
  // The same checks run in all three modes: one row at a time, batches, and batches over three
  // connections.
  const std::vector<std::vector<std::string>> modes = {{"--row-by-row"}, {"--fast"}, {"--jobs", "3"}};
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode[0]);
    // Only the pre-existing row with id 2 is left, so each mode starts from the same state.
    sql_->Exec("DELETE FROM people WHERE id <> 2");
    std::vector<std::string> merge = {"--header", "--database", dbName_, "--merge"};
    merge.insert(merge.end(), mode.begin(), mode.end());
    EXPECT_EQ(Load(dups, merge), 0) << err_.str();
    // With --merge, the row with the existing key 2 is skipped. 3 read, 2 stored, 1 skipped, and
    // status 0: a duplicate is not a failure.
    EXPECT_EQ(out_.str(), "`people` (from people): merged, 2 rows of 3 stored, 1 duplicate skipped\n");

    merge.push_back("--table");
    merge.push_back("more=people");
    // Row 5 has an empty name for a NOT NULL column, so the server refuses it and the load stops
    // with status 1.
    EXPECT_EQ(Load(refused, merge), 1);
    // Row 4 was stored, then source row 2 was refused: "1 row of 3 stored". The server's error
    // number and text are quoted.
    EXPECT_EQ(out_.str(),
              "`people` (from more): merged, 1 row of 3 stored; CUT SHORT at source row 2: server error 1048: "
              "Column 'name' cannot be null\n");
    // Rows 5 and 6 never arrive in any mode, so a batch that holds a refused row does not leave
    // extra rows behind.
    EXPECT_EQ(sql_->Rows("SELECT id FROM people ORDER BY id"), (std::vector<Row>{{"1"}, {"2"}, {"3"}, {"4"}}));
  }
}

// A merge with a duplicate key into a table that cannot roll back: only the
// batched mode has to say it fell back to single rows.
TEST_F(LoadCommand, BatchesAreTheDefaultAndRowByRowTheWayBack) {
  sql_->Exec("CREATE TABLE aria (id int PRIMARY KEY) ENGINE=Aria");
  const std::string file = Write("aria.csv", "id\r\n1\r\n2\r\n");
  const std::string merged = "`aria` (from aria): merged, 1 row of 2 stored, 1 duplicate skipped";
  const std::string note = " (fast mode not used: the table's engine cannot roll back a refused batch)";
  const struct {
    std::vector<std::string> mode;
    std::string line;
  } cases[] = {{{}, merged + note}, {{"--fast"}, merged + note}, {{"--row-by-row"}, merged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.empty() ? "default" : c.mode[0]);
    // Each case starts with only key 1 present, so the file's first row is a duplicate.
    sql_->Exec("DELETE FROM aria");
    sql_->Exec("INSERT INTO aria VALUES (1)");
    std::vector<std::string> args = {"--header", "--database", dbName_, "--merge"};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    EXPECT_EQ(Load(file, args), 0) << err_.str();
    EXPECT_EQ(out_.str(), c.line + "\n");
    // The fallback gives the same rows as row-by-row.
    EXPECT_EQ(sql_->Rows("SELECT id FROM aria ORDER BY id"), (std::vector<Row>{{"1"}, {"2"}}));
  }
}

TEST_F(LoadCommand, ARunStoppedByAFailureSaysSo) {
  sql_->Exec("CREATE TABLE narrow (a int)");
  // With no --header, "1,2" is a data row of two columns, one more than the table has.
  const std::string file = Write("narrow.csv", "1,2\r\n");
  EXPECT_EQ(Load(file, {"--database", dbName_, "--merge"}), 1);
  // The table's line starts with FAILED and the column-count mismatch; the run's status is 1.
  EXPECT_EQ(out_.str().rfind("`narrow` (from narrow): FAILED: Table `narrow` has 1 columns", 0), 0u) << out_.str();
  EXPECT_NE(err_.str().find("error:"), std::string::npos);
}

TEST_F(LoadCommand, HeadersMergeByNameAndUnknownNamesAreRefused) {
  sql_->Exec("CREATE TABLE people (first_name varchar(20), last_name varchar(20))");
  // The header differs from the table in order and in letter case, yet each name finds its column.
  const std::string reordered = Write("people.csv", "Last_Name,first_name\r\nTuring,Alan\r\n");
  EXPECT_EQ(Load(reordered, {"--header", "--database", dbName_, "--merge"}), 0) << err_.str();
  const std::string other = Write("contacts.csv", "email,phone\r\na@b,123\r\n");
  // No header name matches a column, so the table is skipped with status 1, and the line lists the
  // unknown names.
  EXPECT_EQ(Load(other, {"--header", "--database", dbName_, "--merge", "--table", "contacts=people"}), 1);
  EXPECT_EQ(out_.str(),
            "`people` (from contacts): SKIPPED: the table has no column named `email`, `phone`; nothing was merged\n");
  // Only the first file's row is there; the skipped file added nothing.
  EXPECT_EQ(sql_->Rows("SELECT first_name, last_name FROM people"), (std::vector<Row>{{"Alan", "Turing"}}));
}

// --map places a column into a table column of another name, or leaves it
// out; a target the existing table does not have stops the load before any
// row of any table is written.
TEST_F(LoadCommand, MapPlacesColumnsByHandAndRefusesUnknownTargetsBeforeWriting) {
  sql_->Exec("CREATE TABLE people (pid int PRIMARY KEY, full_name varchar(20), note varchar(10))");
  sql_->Exec("INSERT INTO people VALUES (2, 'old', 'kept')");
  const std::string people = TABULIFT_FIXTURES "/wizard/people.csv";
  // The mapping names a target the table lacks, so the load stops with status 1 and lists the
  // table's real columns.
  EXPECT_EQ(Load(people, {"--database", dbName_, "--update", "--map", "id=pid", "--map", "name=fullname"}), 1);
  EXPECT_NE(err_.str().find("The column 'name' of 'people' is mapped to `fullname`, which table `people` does not "
                            "have; its columns are `pid`, `full_name`, `note`. Nothing was written."),
            std::string::npos)
      << err_.str();
  // The refusal comes before any row is written, so the existing row is untouched.
  EXPECT_EQ(sql_->Rows("SELECT pid, full_name, note FROM people"), (std::vector<Row>{{"2", "old", "kept"}}));

  // FULL_NAME matches full_name regardless of letter case.
  EXPECT_EQ(Load(people, {"--database", dbName_, "--update", "--map", "id=pid", "--map", "name=FULL_NAME"}), 0)
      << err_.str();
  // Key 2 exists and its name changes, so 1 row is updated; keys 1, 3, 4 and 5 are new, so 4 rows
  // are inserted. The unmapped note column keeps "kept" for row 2.
  EXPECT_EQ(out_.str(), "`people` (from people): updated, 5 rows of 5 stored (4 inserted, 1 updated, 0 unchanged)\n");
  EXPECT_EQ(sql_->Rows("SELECT pid, full_name, IFNULL(note, '-') FROM people ORDER BY pid"),
            (std::vector<Row>{
                {"1", "Ann", "-"}, {"2", "Bob", "kept"}, {"3", "Cy", "-"}, {"4", "Dee", "-"}, {"5", "Eve", "-"}}));

  // Left out, the name stays as it is; merged, the rows there are skipped.
  sql_->Exec("DELETE FROM people WHERE pid > 2");
  // name=- leaves the column out. Keys 1 and 2 exist and are skipped by the merge, and keys 3 to 5
  // arrive with no name.
  EXPECT_EQ(Load(people, {"--database", dbName_, "--merge", "--map", "id=pid", "--map", "name=-"}), 0) << err_.str();
  EXPECT_EQ(sql_->Rows("SELECT pid, IFNULL(full_name, '-') FROM people ORDER BY pid"),
            (std::vector<Row>{{"1", "Ann"}, {"2", "Bob"}, {"3", "-"}, {"4", "-"}, {"5", "-"}}));
}

// --update: rows whose key is there replace their values, the line counts
// what happened to each row; in batches as row by row.
TEST_F(LoadCommand, UpdateCountsInsertedUpdatedAndUnchangedRows) {
  sql_->Exec("CREATE TABLE people (id int PRIMARY KEY, name varchar(20))");
  const std::string file = Write("people.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n3,Cy\r\n");
  for (const char* mode : {"--fast", "--row-by-row"}) {
    SCOPED_TRACE(mode);
    sql_->Exec("DELETE FROM people");
    // Row 1 is already identical (unchanged), row 2 differs (updated), and row 3 is missing
    // (inserted): one of each.
    sql_->Exec("INSERT INTO people VALUES (1, 'Ann'), (2, 'old')");
    EXPECT_EQ(Load(file, {"--header", "--database", dbName_, "--update", mode}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "`people` (from people): updated, 3 rows of 3 stored (1 inserted, 1 updated, 1 unchanged)\n");
    // The table has a primary key, so there is no warning about repeated runs.
    EXPECT_EQ(err_.str().find("WARNING"), std::string::npos) << err_.str();
    EXPECT_EQ(sql_->Rows("SELECT id, name FROM people ORDER BY id"),
              (std::vector<Row>{{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}}));
  }
}

// A merge into a table without a primary or unique key succeeds, and says
// on the error stream that a second run would store every row again.
TEST_F(LoadCommand, AMergeIntoATableWithoutAKeyWarns) {
  sql_->Exec("CREATE TABLE log (id int, name varchar(20))");
  const std::string file = Write("log.csv", "id,name\r\n1,Ann\r\n");
  EXPECT_EQ(Load(file, {"--header", "--database", dbName_, "--merge"}), 0) << err_.str();
  const std::string warning = "WARNING: the table has no primary or unique key, so a second run stores every row again";
  // The warning goes both into the table's summary line and onto standard error, after a "`table`:
  // " prefix.
  EXPECT_EQ(out_.str(), "`log` (from log): merged, 1 row of 1 stored; " + warning + "\n");
  EXPECT_NE(err_.str().find("tabulift-cli load: `log`: " + warning + "\n"), std::string::npos) << err_.str();
}

TEST_F(LoadCommand, TwoTablesForOneTargetAreRefusedNamingBoth) {
  const std::string book = TABULIFT_FIXTURES "/workbook/formulas.xlsx";
  // "Data " and "data" are taken as one target: the first is trimmed, and the names differ only in
  // letter case.
  EXPECT_EQ(Load(book, {"--database", dbName_, "--table", "Formulas=Data ", "--table", "Sheet.2=data"}), 1);
  // The message names both sheets that would land in the same table.
  EXPECT_NE(err_.str().find("'Formulas' and 'Sheet.2'"), std::string::npos) << err_.str();
  // The clash is found before any table is created.
  EXPECT_TRUE(sql_->Rows("SHOW TABLES").empty());
}

TEST_F(LoadCommand, ValuesTheServerChangedFailTheLoad) {
  // A user whose session is not strict, so the server shortens a long value with a warning instead
  // of refusing it.
  const auto [user, password] = NonStrictUser();
  ASSERT_TRUE(user) << "the test script makes a non-strict user";
  sql_->Exec("CREATE TABLE short (id int PRIMARY KEY, name varchar(3))");
  // "Bertha" is longer than the varchar(3) column, so the server shortens it.
  const std::string file = Write("short.csv", "id,name\r\n1,Ann\r\n2,Bertha\r\n");
  ::setenv("TABULIFT_PASSWORD", password, 1);
  out_.str("");
  err_.str("");
  // Run is called directly because this user is not env_.user, which Load() always passes.
  const int status = tabulift::cli::Run({"load", file, "--header", "--host", env_.host, "--port",
                                         std::to_string(env_.port), "--user", user, "--database", dbName_, "--merge"},
                                        out_, err_);
  // Both rows were stored, yet the status is 1 because the server changed a value.
  EXPECT_EQ(status, 1);
  // The line counts the server's warnings and quotes the first one.
  EXPECT_EQ(out_.str(),
            "`short` (from short): merged, 2 rows of 2 stored, 1 warning from the server (first: Data truncated for "
            "column 'name' at row 1)\n");
}

TEST_F(LoadCommand, NewDatabaseIsCreatedOnceThenRefused) {
  const std::string name = dbName_ + "_n";
  const std::string file = Write("t.csv", "a\r\n1\r\n");
  // The name given with spaces around it is trimmed before the database is created.
  ASSERT_EQ(Load(file, {"--header", "--new-database", "  " + name + " "}), 0) << err_.str();
  EXPECT_EQ(sql_->Scalar("SELECT a FROM " + Quoted(name) + ".t"), "1");
  // The same name again is refused with status 1, because --new-database must not reuse an
  // existing database.
  EXPECT_EQ(Load(file, {"--header", "--separator", "comma", "--new-database", name}), 1);
  EXPECT_EQ(err_.str(), "tabulift-cli: Database " + name + "already exists.\n");
  // The created database is dropped by the admin connection, since it lies outside dbName_.
  admin_->Exec("DROP DATABASE " + Quoted(name));
}

TEST_F(LoadCommand, PasswordComesFromTheEnvironmentAndIsNeverShown) {
  const std::string file = Write("t.csv", "a\r\n1\r\n");
  // The process id makes the wrong password a unique string, so finding it in the output could not
  // happen by chance.
  const std::string wrong = "Wrong-Pass-" + std::to_string(::getpid());
  ::setenv("TABULIFT_PASSWORD", wrong.c_str(), 1);
  EXPECT_EQ(Load(file, {"--separator", "comma", "--header", "--database", dbName_}), 1);
  // A wrong password gives one fixed message, with nothing printed on standard output.
  EXPECT_EQ(err_.str(),
            "tabulift-cli load: error: Access denied to this user, please enter valid username and password\n");
  EXPECT_EQ(out_.str(), "");
  // No table was created in the test database.
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + dbName_ + "'"), "0");

  if (!::isatty(STDIN_FILENO)) {  // no terminal to ask: the password is empty
    ::unsetenv("TABULIFT_PASSWORD");
    EXPECT_EQ(Load(file, {"--database", dbName_}), 1);
    EXPECT_NE(err_.str().find("Access denied"), std::string::npos);
  }

  ::setenv("TABULIFT_PASSWORD", env_.password.c_str(), 1);
  // With the right password back in the variable, the same load succeeds.
  EXPECT_EQ(Load(file, {"--database", dbName_}), 0) << err_.str();
  // Neither the wrong nor the right password appears in the streams of this last, successful run.
  for (const std::string& secret : {wrong, env_.password}) {
    EXPECT_EQ(out_.str().find(secret), std::string::npos);
    EXPECT_EQ(err_.str().find(secret), std::string::npos);
  }
}

// An output stream that raises a stop request once a whole line has been
// written to it: the load prints a table's line when the table has ended.
class StopAfterFirstLine : public std::stringbuf {
 public:
  explicit StopAfterFirstLine(tabulift::StopRequest& stop) : stop_(stop) {}

 protected:
  // Checks for a newline in everything written so far, so the stop is raised once the first full
  // line is there.
  int sync() override {
    if (str().find('\n') != std::string::npos) stop_.Raise();
    return 0;
  }
  // Every block written passes through here, so the check runs after each write; this is where the
  // load's summary lines arrive.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize written = std::stringbuf::xsputn(s, n);
    sync();
    return written;
  }

 private:
  tabulift::StopRequest& stop_;
};

TEST_F(LoadCommand, AStopRequestEndsTheRunAfterTheTableInHandWithExitStatusOne) {
  tabulift::StopRequest stop;
  StopAfterFirstLine lines(stop);
  std::ostream out(&lines);
  // The stream that raises the stop is standard output, so the stop comes right after the first
  // table's line.
  const int code =
      tabulift::cli::Run({"load", TABULIFT_FIXTURES "/wizard/three_sheets.xlsx", "--header", "--host", env_.host,
                          "--port", std::to_string(env_.port), "--user", env_.user, "--database", dbName_},
                         out, err_, &stop);
  EXPECT_EQ(code, 1);
  // The table in hand when the stop came is finished; the two after it are listed as not
  // attempted.
  EXPECT_EQ(lines.str(),
            "`Customers` (from Customers): created, 3 rows of 3 stored\n"
            "`Orders` (from Orders): not attempted\n"
            "`Products 2024` (from Products 2024): not attempted\n");
  // Status 1, and the stop message says the table lines tell what each table holds.
  EXPECT_EQ(AfterEncryptedLine(err_.str()),
            "tabulift-cli load: The conversion was stopped; each table holds the rows its line says were stored.\n");
  // Only the first sheet's table exists, with all its rows.
  EXPECT_EQ(sql_->Rows("SHOW TABLES"), std::vector<Row>{{"Customers"}});
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM Customers"), "3");
}

// The program itself, interrupted by Ctrl-C (SIGINT) in the middle of a
// table: it ends after the row in hand, says so and keeps what it stored.
TEST_F(LoadCommand, CtrlCStopsTheProgramAfterTheRowInHand) {
  // Enough rows that the load is still running when the signal arrives.
  constexpr int kRows = 100000;
  std::string csv = "n\n";
  for (int i = 1; i <= kRows; ++i) csv += std::to_string(i) + "\n";
  const std::string file = Write("big.csv", csv);
  const std::string outPath = (dir_ / "out").string(), errPath = (dir_ / "err").string();
  const std::string port = std::to_string(env_.port);
  // Opened before the fork so the child inherits them and can make them its standard streams.
  const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(outFd >= 0 && errFd >= 0);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {  // only async-signal-safe calls until exec
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    ::execl(TABULIFT_CLI, TABULIFT_CLI, "load", file.c_str(), "--header", "--separator", "comma", "--host",
            env_.host.c_str(), "--port", port.c_str(), "--user", env_.user.c_str(), "--database", dbName_.c_str(),
            "--row-by-row", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(outFd);
  ::close(errFd);
  // Interrupted once rows are arriving.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Queried first, so rows are counted only once the table exists.
  const std::string tableThere =
      "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + dbName_ + "' AND TABLE_NAME = 'big'";
  bool arriving = false;
  // Polls every 20 ms until at least ten rows are in, or the minute is up.
  while (!arriving && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    arriving = sql_->Scalar(tableThere) == "1" && std::stoi(sql_->Scalar("SELECT COUNT(*) FROM big")) >= 10;
  }
  EXPECT_TRUE(arriving) << "no row arrived within a minute";
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A normal exit shows the program caught SIGINT and ended by itself instead of being killed by
  // it.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);

  std::ifstream outFile(outPath);
  std::string line;
  std::getline(outFile, line);
  const std::string errors = tabulift::test_support::ReadFile(errPath);
  EXPECT_EQ(AfterEncryptedLine(errors),
            "tabulift-cli load: The conversion was stopped; each table holds the rows its line says were stored.\n");
  const std::string stored = sql_->Scalar("SELECT COUNT(*) FROM big");
  // It stopped before the end: fewer than all 100000 rows.
  EXPECT_LT(std::stoi(stored), kRows);
  // The line gives the rows stored and where it stopped. With 5000 stored, it reads "5000 rows of
  // 100000 stored; STOPPED before source row 5001".
  EXPECT_EQ(line, "`big` (from big): created, " + stored + " rows of " + std::to_string(kRows) +
                      " stored; STOPPED before source row " + std::to_string(std::stoi(stored) + 1));
  // The rows hold 1 to N, so MAX equals the count only if the first N rows arrived and no others
  // did.
  EXPECT_EQ(sql_->Scalar("SELECT MAX(n) FROM big"), stored) << "the rows stored are the first ones, in order";
}

// --jobs is saved with the settings and taken from them: a table without a
// key goes over one connection all the same, which its line tells only when
// more were asked for.
TEST_F(LoadCommand, TheConnectionsAskedForAreSavedAndTakenFromTheSettings) {
  const std::string file = Write("plain.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n");
  const std::string settings = (dir_.Dir() / "jobs.json").string();
  // The table gets no key, so fast mode uses one connection even though three were asked for.
  const std::string note = "2 rows of 2 stored (fast mode over one connection: the table has no primary key";
  ASSERT_EQ(Load(file, {"--header", "--database", dbName_, "--jobs", "3", "--save-settings", settings}), 0)
      << err_.str();
  EXPECT_NE(out_.str().find(note), std::string::npos) << out_.str();
  // The number of connections is kept in the saved settings.
  EXPECT_NE(tabulift::test_support::ReadFile(settings).find("\"jobs\": 3"), std::string::npos);
  out_.str("");
  // Run from the settings file alone: file, server and options all come from it.
  ASSERT_EQ(tabulift::cli::Run({"load", "--settings", settings}, out_, err_), 0) << err_.str();
  EXPECT_NE(out_.str().find(note), std::string::npos) << out_.str();
  ASSERT_EQ(Load(file, {"--header", "--database", dbName_}), 0) << err_.str();
  // Without --jobs, only one connection is asked for, so the line has no note. The table already
  // exists and neither --merge nor --update is given, so it is overwritten.
  EXPECT_EQ(out_.str(), "`plain` (from plain): overwritten, 2 rows of 2 stored\n") << "one, unless asked";
}

// The best types and a key through the server, against the dump of the same
// settings loaded through the client: what the server holds, exactly.
TEST_F(LoadCommand, BestTypesAndAKeyArriveExactlyOnBothRoutes) {
  // Clears a dump database left by an earlier run, since the client load below creates it.
  admin_->Exec("DROP DATABASE IF EXISTS " + Quoted(dbName_ + "_dump"));
  const std::string plan = TABULIFT_FIXTURES "/plan/";
  const std::string settings = (dir_.Dir() / "load.json").string();
  const std::vector<std::string> options = {"--header",   "--best-types", "--key",           "id",
                                            "--database", dbName_,        "--save-settings", settings};
  ASSERT_EQ(Load(plan + "python_shop.csv", options), 0) << err_.str();
  EXPECT_EQ(out_.str(), "`python_shop` (from python_shop): created, 4 rows of 4 stored\n");
  const std::string json = tabulift::test_support::ReadFile(settings);
  // Skipped when the password is empty, since an empty string would match anywhere.
  if (!env_.password.empty()) {
    EXPECT_EQ(json.find(env_.password), std::string::npos);
  }
  // Catches a password key in any letter case, not only its value.
  EXPECT_EQ(json.find("assword"), std::string::npos);
  EXPECT_NE(json.find("\"user\": \"" + env_.user + "\""), std::string::npos) << json;

  const std::string sql = (dir_.Dir() / "shop.sql").string();
  // The dump is made from the same settings with another database name, so the two routes can be
  // compared side by side.
  ASSERT_EQ(
      tabulift::cli::Run({"dump", "--settings", settings, "-o", sql, "--database", dbName_ + "_dump", "--create-table"},
                         out_, err_),
      0)
      << err_.str();
  std::string output;
  ASSERT_EQ(tabulift::test_support::LoadThroughClient(env_, sql, "", output), 0) << output;

  for (const std::string& db : {dbName_, dbName_ + "_dump"}) {
    SCOPED_TRACE(db);
    // Both routes must give the same types, each sized to the data. "Tea" gives varchar(3);
    // 1000.00 gives decimal(6,2); "N/A" makes stock varchar(3).
    EXPECT_EQ(sql_->Rows("SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_KEY FROM information_schema.COLUMNS WHERE "
                         "TABLE_SCHEMA = '" +
                         db + "' AND TABLE_NAME = 'python_shop' ORDER BY ORDINAL_POSITION"),
              (std::vector<Row>{{"id", "int(11)", "PRI"},
                                {"item", "varchar(3)", ""},
                                {"price", "decimal(6,2)", ""},
                                {"paid", "tinyint(1)", ""},
                                {"gift", "tinyint(1)", ""},
                                {"sold_on", "date", ""},
                                {"sold_at", "time", ""},
                                {"exact", "decimal(37,20)", ""},
                                {"weight", "decimal(4,2)", ""},
                                {"stock", "varchar(3)", ""}}));
    // The values match too. The empty weight in row 4 is NULL, and the 37-digit decimal keeps
    // every digit.
    EXPECT_EQ(
        sql_->Rows("SELECT * FROM " + Quoted(db) + ".python_shop ORDER BY id"),
        (std::vector<Row>{
            {"1", "Tea", "12.50", "1", "1", "2024-01-03", "09:30:00", "12345678901234567.89100000000000000000", "0.25",
             "10"},
            {"2", "Cup", "7.05", "0", "0", "2024-02-29", "17:45:10", "-0.00000000000000000100", "1.50", "N/A"},
            {"3", "Pot", "1000.00", "1", "1", "2023-12-31", "00:05:00", "42.00000000000000000000", "12.00", "7"},
            {"4", "Lid", "0.10", "0", "0", "1999-12-31", "23:59:59", "3.14159265358979323846", std::nullopt, "3"}}));
  }

  // A workbook's computed amounts (0.1 + 0.2 held as 0.30000000000000004)
  // become the decimals the sheet shows, the same on both routes.
  ASSERT_EQ(Load(plan + "xlwt_amounts.xls", {"--header", "--best-types", "--database", dbName_}), 0) << err_.str();
  ASSERT_EQ(
      tabulift::cli::Run({"dump", plan + "xlwt_amounts.xls", "--header", "--best-types", "-o", sql, "--create-table"},
                         out_, err_),
      0)
      << err_.str();
  ASSERT_EQ(tabulift::test_support::LoadThroughClient(env_, sql, "--database=" + dbName_ + "_dump", output), 0)
      << output;
  for (const std::string& db : {dbName_, dbName_ + "_dump"}) {
    SCOPED_TRACE(db);
    // The five-place decimals are the same on both routes.
    EXPECT_EQ(sql_->Rows("SELECT id, amount FROM " + Quoted(db) + ".Amounts ORDER BY id"),
              (std::vector<Row>{
                  {"1", "0.30000"}, {"2", "265.17456"}, {"3", "-0.05000"}, {"4", "19.99000"}, {"5", "1000.00000"}}));
  }

  // A key with a duplicate refuses the table before the server sees a row.
  EXPECT_EQ(Load(plan + "python_shop_duplicate_id.csv", options), 1);
  EXPECT_NE(err_.str().find("rows 3 and 5 both hold '2'"), std::string::npos) << err_.str();
  // The table is never created, so the server saw no row.
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + dbName_ +
                         "' AND TABLE_NAME = 'python_shop_duplicate_id'"),
            "0");
  // The dump database lives outside dbName_, so it is dropped here.
  admin_->Exec("DROP DATABASE " + Quoted(dbName_ + "_dump"));
}

TEST(LoadCommandUsage, BadUsageExitsWithTwo) {
  const std::string file = kFixtures + "python_minimal.csv";
  tabulift::test_support::TempFolder home;
  // An empty HOME, so no option file can fill in a missing --host or --user.
  tabulift::test_support::ScopedHome ownHome(home.Dir());
  std::ostringstream out_, err_;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The cases cover missing or conflicting connection options, out-of-range --jobs and --port
  // values, a password given as an argument, a bad TLS mode, a certificate without its key (and
  // the reverse), an empty socket path, and conflicting option-file choices.
  const Case cases[] = {
      {{"load", file, "--user", "u", "--database", "d"}, "--host"},
      {{"load", file, "--host", "h", "--database", "d"}, "--user"},
      {{"load", file, "--host", "h", "--user", "u"}, "--database NAME"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--new-database", "e"}, "one of"},
      {{"load", file, "--host", "h", "--user", "u", "--new-database", "  "}, "not blank"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--fast", "--row-by-row"}, "choose one"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--merge", "--update"}, "choose one"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--jobs", "0"}, "--jobs takes"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--jobs", "2x"}, "--jobs takes"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--jobs", "17"}, "--jobs takes"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--jobs", "2", "--row-by-row"},
       "not --row-by-row"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--port", "70000"}, "--port"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--port", "33o6"}, "--port"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--password", "secret"}, "never an argument"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--password=secret"}, "never an argument"},
      {{"load", "--host", "h", "--user", "u", "--database", "d"}, "load needs a FILE"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--ssl-mode", "VERIFY"}, "--ssl-mode must be"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--ssl-cert", "c.pem"}, "go together"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--ssl-key", "k.pem"}, "go together"},
      {{"load", file, "--user", "u", "--database", "d", "--socket", ""}, "--socket needs"},
      {{"load", file, "--host", "h", "--user", "u", "--database", "d", "--no-defaults", "--defaults-file", "f"},
       "choose one of --defaults-file and --no-defaults"},
  };
  for (const Case& c : cases) {
    out_.str("");
    err_.str("");
    // Each is a usage error, status 2, with its reason named.
    EXPECT_EQ(tabulift::cli::Run(c.args, out_, err_), 2) << c.says;
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    // A password given on the command line is never echoed back in the message.
    EXPECT_EQ(err_.str().find("secret"), std::string::npos) << err_.str();
  }
  out_.str("");
  EXPECT_EQ(tabulift::cli::Run({"load", "--help"}, out_, err_), 0);
  // The load help mentions the password variable.
  EXPECT_NE(out_.str().find("TABULIFT_PASSWORD"), std::string::npos);
}

// Scripts log in from an option file: the [tabulift] group over [client],
// other programs' groups ignored, the options given on the command line over
// the file, and the file's password in no output.
TEST_F(LoadCommand, OptionFileGivesTheLoginAndTheOptionsGivenWinOverIt) {
  const char* ca = std::getenv("TABULIFT_TEST_MYSQL_TLS_CA");
  ASSERT_NE(ca, nullptr) << "the test server's CA";
  ::unsetenv("TABULIFT_PASSWORD");
  // The [client] values are all wrong and the [mysqld] port is 1. The load succeeds only if the
  // [tabulift] values win and the [mysqld] group is ignored. The quotes around the password and
  // the trailing # comment must be read correctly.
  const std::string options =
      "[client]\n"
      "host = nonexistent.invalid\n"
      "user = nobody\n"
      "password = wrong\n"
      "[mysqld]\n"
      "port = 1\n"
      "[tabulift]\n"
      "host=127.0.0.1\n"
      "port=" +
      std::to_string(env_.port) +
      "\n"
      "user=" +
      env_.user +
      "\n"
      "password=\"" +
      env_.password +
      "\"\n"
      "ssl-mode = verify_identity  # the certificate names 127.0.0.1\n"
      "ssl_ca=" +
      ca + "\n";
  const std::string file = Write("t.csv", "a\r\n1\r\n2\r\n");
  const std::string cnf = Write("login.cnf", options);
  // Adds the fixed source and database options to each call, and checks that the file's password
  // never reaches either stream.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"load", file, "--header", "--separator", "comma", "--database", dbName_});
    out_.str("");
    err_.str("");
    const int status = tabulift::cli::Run(args, out_, err_);
    EXPECT_EQ(out_.str().find(env_.password), std::string::npos);
    EXPECT_EQ(err_.str().find(env_.password), std::string::npos);
    return status;
  };

  ASSERT_EQ(run({"--defaults-file", cnf}), 0) << err_.str();
  EXPECT_EQ(AfterEncryptedLine(err_.str()), "");
  EXPECT_EQ(out_.str(), "`t` (from t): created, 2 rows of 2 stored\n");
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM t"), "2");

  // --ssl-mode on the command line beats the file's verify_identity, so the run reports an
  // unencrypted connection.
  EXPECT_EQ(run({"--defaults-file", cnf, "--ssl-mode", "DISABLED"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "tabulift-cli load: the connection is not encrypted\n");
  // --host localhost beats the file's 127.0.0.1. The certificate names only the latter, so
  // identity checking fails with status 1.
  EXPECT_EQ(run({"--defaults-file", cnf, "--host", "localhost"}), 1);
  EXPECT_NE(err_.str().find("not issued for the host name localhost"), std::string::npos) << err_.str();

  // ~/.my.cnf unless told otherwise; a missing file named is an error.
  Write(".my.cnf", options);
  // With no option-file flag, the .my.cnf in the temporary HOME is read.
  EXPECT_EQ(run({}), 0) << err_.str();
  // --no-defaults ignores that file, so no host is known and the run is a usage error.
  EXPECT_EQ(run({"--no-defaults"}), 2);
  EXPECT_NE(err_.str().find("--host HOST or --socket PATH"), std::string::npos) << err_.str();
  // A named file that does not exist is a failure, status 1, with the system's reason.
  EXPECT_EQ(run({"--defaults-file", dir_.Path("missing.cnf")}), 1);
  EXPECT_NE(err_.str().find("missing.cnf: No such file"), std::string::npos) << err_.str();
}

TEST_F(LoadCommand, SocketAndTlsOptionsReachTheServer) {
  const char* ca = std::getenv("TABULIFT_TEST_MYSQL_TLS_CA");
  const char* otherCa = std::getenv("TABULIFT_TEST_MYSQL_TLS_OTHER_CA");
  // A CA, a second CA the server's certificate does not chain to, and a socket path must all be
  // set up by the test environment.
  ASSERT_TRUE(ca && otherCa && !env_.socket.empty());
  const std::string file = Write("t.csv", "a\r\n1\r\n");
  std::vector<std::string> args = {"load", file, "--header", "--database", dbName_, "--user", env_.user};

  auto socketArgs = args;
  // The socket takes the place of --host and --port.
  socketArgs.insert(socketArgs.end(), {"--socket", env_.socket});
  EXPECT_EQ(tabulift::cli::Run(socketArgs, out_, err_), 0) << err_.str();
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM t"), "1");

  err_.str("");
  // Verification against the other CA fails the connection with status 1, before anything reaches
  // standard output.
  EXPECT_EQ(Load(file, {"--header", "--database", dbName_, "--ssl-mode", "VERIFY_CA", "--ssl-ca", otherCa}), 1);
  EXPECT_NE(err_.str().find("certificate is not trusted"), std::string::npos) << err_.str();
  EXPECT_EQ(out_.str(), "");
}

// A load's settings keep how it reached the server and what it did with an
// existing table: run again from them, it updates again, over the same
// verified TLS; a CA the server's certificate does not chain to, saved,
// still fails the run.
TEST_F(LoadCommand, SavedSettingsKeepUpdateAndTheTlsChoice) {
  const char* ca = std::getenv("TABULIFT_TEST_MYSQL_TLS_CA");
  const char* otherCa = std::getenv("TABULIFT_TEST_MYSQL_TLS_OTHER_CA");
  ASSERT_TRUE(ca && otherCa);
  sql_->Exec("CREATE TABLE people (id int PRIMARY KEY, name varchar(20))");
  sql_->Exec("INSERT INTO people VALUES (1, 'old')");
  const std::string file = Write("people.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n");
  const std::string settings = (dir_.Dir() / "load.json").string();
  ASSERT_EQ(Load(file, {"--database", dbName_, "--update", "--ssl-mode", "VERIFY_CA", "--ssl-ca", ca, "--save-settings",
                        settings}),
            0)
      << err_.str();
  const std::string json = tabulift::test_support::ReadFile(settings);
  // The update choice, the TLS mode and the CA path are each saved; the password is not.
  for (const std::string& piece :
       std::vector<std::string>{"\"update\": true", "\"mode\": \"VERIFY_CA\"", "\"ca\": \"" + std::string(ca) + "\""})
    EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
  EXPECT_EQ(json.find(env_.password), std::string::npos);

  // Row 2 is changed in the server so the rerun has one row to update.
  sql_->Exec("UPDATE people SET name = 'changed' WHERE id = 2");
  out_.str("");
  err_.str("");
  ASSERT_EQ(tabulift::cli::Run({"load", "--settings", settings}, out_, err_), 0) << err_.str();
  // Row 1 is still "Ann" (unchanged), and row 2 goes back to "Bob" (updated).
  EXPECT_EQ(out_.str(), "`people` (from people): updated, 2 rows of 2 stored (0 inserted, 1 updated, 1 unchanged)\n");
  EXPECT_NE(err_.str().find("the connection is encrypted (TLSv1."), std::string::npos) << err_.str();
  EXPECT_EQ(err_.str().find("WARNING"), std::string::npos) << err_.str();
  EXPECT_EQ(sql_->Rows("SELECT id, name FROM people ORDER BY id"), (std::vector<Row>{{"1", "Ann"}, {"2", "Bob"}}));

  out_.str("");
  err_.str("");
  // A CA given on the command line replaces the saved one, so the run fails verification.
  EXPECT_EQ(tabulift::cli::Run({"load", "--settings", settings, "--ssl-ca", otherCa}, out_, err_), 1);
  EXPECT_NE(err_.str().find("certificate is not trusted"), std::string::npos) << err_.str();
}

TEST_F(LoadCommand, ReadingOptionsReachTheServer) {
  ASSERT_EQ(Load(kFixtures + "libreoffice_european.csv",
                 {"--database", dbName_, "--skip-lines", "2", "--decimal-comma", "--date-order", "DMY"}),
            0)
      << err_.str();
  // What the file showed is said first, before the connection's line.
  const std::string said = "tabulift-cli load: '" + kFixtures +
                           "libreoffice_european.csv': separator semicolon detected, header row detected "
                           "(--no-header reads it as data)\n";
  // The note is at the very start of standard error, before the connection line.
  EXPECT_EQ(err_.str().rfind(said, 0), 0u) << err_.str();
  auto rows = sql_->Rows(
      "SELECT Artikel, Preis, DATE_FORMAT(Datum, '%Y-%m-%d'), Menge FROM libreoffice_european "
      "ORDER BY Menge");
  ASSERT_EQ(rows.size(), 4u);
  // Sorted by quantity, the rows show the decimal comma read and the dates read day first.
  EXPECT_EQ(rows[0], (Row{"Winkel, verzinkt", "19.99", "2024-02-01", "7"}));
  EXPECT_EQ(rows[1], (Row{"Schraube M4", "1234.56", "2024-04-13", "12"}));
  EXPECT_EQ(rows[3], (Row{"Dübel", "0.05", "2023-12-31", "1000"}));

  ASSERT_EQ(Load(kFixtures + "python_null_marker.csv", {"--database", dbName_, "--null-marker", "\\N"}), 0)
      << err_.str();
  // Two scores hold the marker and become NULL, one name holds it, and one name stays an empty
  // string.
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM python_null_marker WHERE score IS NULL"), "2");
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM python_null_marker WHERE name IS NULL"), "1");
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM python_null_marker WHERE name = ''"), "1");
}
