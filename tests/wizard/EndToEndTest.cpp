// Both routes end to end: fixture files read by the real readers, the pages
// filled in through the real window, "Start Conversion", and what reached
// MySQL compared with what the files hold.
#include "EndToEnd.h"
#include "GatedSource.h"
#include "mysql/dump/MySqlScript.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

using Entries = std::vector<SheetMap::Entry>;

const std::string kPartly = "The conversion has ended, but not every table was stored whole:\n\n";
const std::string kNoKey = "WARNING: the table has no primary or unique key, so a second run stores every row again";

// tests/fixtures/csv/python_all.csv, as Python's csv module wrote it, by id.
const std::vector<Row> kPythonAll = {
    {"-4", "€uro “quotes”", "1234.5678", "1999-12-31 23:59", "tab\there", "12345", "42"},
    {"1", "Müller, Anna", "12.5", "2024-03-05 14:07:09", "She said \"hi\"", "01234", "9007199254740993"},
    {"2", "O'Brien", "-3.25", "2024-02-29", "line one\nline two", "90210", "-5"},
    {"3", "", "0", "", "", "00501", "3000000000"},
};
const char* kPythonAllQuery = "SELECT id, name, amount, `when`, notes, zip, big FROM python_all ORDER BY id";

// tests/fixtures/wizard/three_sheets.xls(x), as xlwt and openpyxl wrote them.
const std::vector<Row> kOrders = {
    {"101", "O'Brien \\ \"quoted\"", "12.5", "2024-03-05 14:07:09"},
    {"102", "Müller, Anna", "-3.25", "1999-12-31 00:00:00"},
    {"103", "日本語", "1234.5678", "2000-02-29 23:59:59"},
    {"104", "line one\nline two", "0.1", "2024-01-02 08:30:00"},
};
const std::vector<Row> kProducts = {{"007", "Grüße ✓", "9.99"}, {"A-1", "Tab\there", "1000000"}};
const char* kOrdersQuery = "SELECT order_id, customer, amount, placed FROM Orders ORDER BY order_id";
const char* kProductsQuery = "SELECT sku, title, price FROM products ORDER BY sku";

std::unique_ptr<GatedSource> SourceOf(std::vector<GatedSource::Table> tables) {
  return std::make_unique<GatedSource>(std::move(tables));
}

const ShownMessage kStopQuestion{"Stop the conversion?", MessageIcon::Question, MessageButtons::YesNo};

ShownMessage ReplaceQuestion(const std::string& tables) {
  return {"These tables exist and will be replaced: " + tables + ". Continue?", MessageIcon::Question,
          MessageButtons::YesNo};
}

// How the user asks to stop: the Cancel button or the window's close box.
struct StopWay {
  const char* name;
  void (*ask)(frmWizard&);
};
const StopWay kStopWays[] = {
    {"Cancel", [](frmWizard& w) { QTest::mouseClick(w.cmdNav(1), Qt::LeftButton); }},
    {"close box", [](frmWizard& w) { w.close(); }},
};

TEST_F(ServerEndToEnd, ACsvFileOverwritesATableOfAnExistingDatabase) {
  sql_->Exec("CREATE TABLE python_all (junk int)");
  sql_->Exec("INSERT INTO python_all VALUES (7)");
  ReadSource(1, 0, kFixtures + "/csv/python_all.csv", true);
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"python_all", "python_all"}}));
  EXPECT_TRUE(sheets().optOverwrite->isChecked());
  Next();
  ConnectTo(dbName_);
  ASSERT_NE(wizard->serverDb(), nullptr);
  EXPECT_EQ(wizard->serverDb()->DbName, dbName_);

  dialogs.answers = {MessageAnswer::Yes};
  StartConversion();
  EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{ReplaceQuestion("`python_all`"), CompletedEncrypted()}));
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(1, 1));
  EXPECT_EQ(Bar(finish().ProgressBar2), std::make_pair(4, 4));
  EXPECT_EQ(finish().lblTableName->text(), "python_all");
  EXPECT_EQ(Rows(kPythonAllQuery), kPythonAll);
}

// Three sheets into a database holding two of their tables: the one
// question lists both; No writes nothing, Yes replaces them. Then Back, Merge
// and a second run in the same window: no question, the rows appended.
TEST_F(ServerEndToEnd, OverwriteAsksOnceForTheTablesThatExistAndARunAfterBackMerges) {
  sql_->Exec("CREATE TABLE Orders (junk int)");
  sql_->Exec("INSERT INTO Orders VALUES (7)");
  sql_->Exec("CREATE TABLE `Products 2024` (junk int)");
  ReadSource(0, 0, kFixtures + "/wizard/three_sheets.xls", true);
  Next();
  ConnectTo(dbName_);
  const ShownMessage question = ReplaceQuestion("`Orders`, `Products 2024`");

  dialogs.answers = {MessageAnswer::No};
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{question});
  EXPECT_EQ(wizard->shownPage(), Screen::Finish);
  EXPECT_TRUE(finish().cmdGenerate->isEnabled()) << "No returns to the page, ready to start";
  EXPECT_TRUE(wizard->cmdNav(2)->isEnabled());
  EXPECT_EQ(Rows("SELECT junk FROM Orders"), std::vector<Row>{{"7"}});
  EXPECT_EQ(Rows("SHOW TABLES"), (std::vector<Row>{{"Orders"}, {"Products 2024"}})) << "nothing written";

  dialogs.answers = {MessageAnswer::Yes};
  StartConversion();
  EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{question, CompletedEncrypted()}));
  ExpectRunOver();
  EXPECT_EQ(Rows("SHOW TABLES"), (std::vector<Row>{{"Customers"}, {"Orders"}, {"Products 2024"}}));
  EXPECT_EQ(Rows(kOrdersQuery), kOrders);

  // Back to the sheets, Merge, and the same tables again.
  Back();
  Back();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  Click(sheets().optMerge);
  Next();
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Finish);
  EXPECT_TRUE(finish().cmdGenerate->isEnabled());
  EXPECT_EQ(Bar(finish().ProgressBar1).first, 0) << "a new run starts from empty bars";
  EXPECT_TRUE(finish().lblTableName->text().isEmpty());
  StartConversion();
  // These tables have no key: the run says a second one stores every row again.
  std::string merged;
  for (const auto& [table, rows] :
       {std::pair{"Customers", "3 rows of 3"}, {"Orders", "4 rows of 4"}, {"Products 2024", "2 rows of 2"}})
    merged += std::string("\n`") + table + "` (from " + table + "): merged, " + rows + " stored; " + kNoKey;
  EXPECT_EQ(dialogs.messages,
            (std::vector<ShownMessage>{{std::string(kCompleted.text) + "\n" + merged + EncryptedNote(),
                                        MessageIcon::Warning, MessageButtons::Ok}}))
      << "merging asks nothing";
  ExpectRunOver();
  std::vector<Row> twice;
  for (const Row& r : kOrders) twice.insert(twice.end(), 2, r);
  EXPECT_EQ(Rows(kOrdersQuery), twice);
}

TEST_F(ServerEndToEnd, MergingIntoATableWithAPrimaryKeySkipsTheDuplicatesAndSaysSo) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast load" : "row by row");
    if (fast) OpenWindow(ReaderFactory(dialogs));
    sql_->Exec("DROP TABLE IF EXISTS people");
    sql_->Exec("CREATE TABLE people (id int PRIMARY KEY, name varchar(20))");
    sql_->Exec("INSERT INTO people VALUES (2, 'old'), (4, 'old')");
    ReadSource(1, 0, kFixtures + "/wizard/people.csv", true);
    Click(sheets().optMerge);
    Next();
    ConnectTo(dbName_);
    EXPECT_TRUE(server().FastLoad()) << "fast load is the default";
    if (!fast) Click(server().chkFastLoad);

    StartConversion();
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{kPartly +
                                              "`people` (from people): merged, 3 rows of 5 stored, 2 duplicates "
                                              "skipped" +
                                              EncryptedNote(),
                                          MessageIcon::Warning, MessageButtons::Ok}}));
    ExpectRunOver();
    EXPECT_EQ(Bar(finish().ProgressBar2), std::make_pair(5, 5)) << "skipped rows still move the bar";
    EXPECT_EQ(Rows("SELECT id, name FROM people ORDER BY id"),
              (std::vector<Row>{{"1", "Ann"}, {"2", "old"}, {"3", "Cy"}, {"4", "old"}, {"5", "Eve"}}));
  }
}

// "Connections" belongs to fast load, and the number chosen reaches the load:
// a table without a key keeps its rows over one connection, which the table's
// line (a merge into such a table has one) tells only when more were asked for.
TEST_F(ServerEndToEnd, TheConnectionsChosenForFastLoadReachTheLoad) {
  for (const int jobs : {0, 3}) {
    SCOPED_TRACE(std::to_string(jobs) + " connections (0: Auto)");
    if (jobs > 1) OpenWindow(ReaderFactory(dialogs));
    sql_->Exec("DROP TABLE IF EXISTS people");
    sql_->Exec("CREATE TABLE people (id int, name varchar(20))");
    ReadSource(1, 0, kFixtures + "/wizard/people.csv", true);
    Click(sheets().optMerge);
    Next();
    ConnectTo(dbName_);
    EXPECT_EQ(server().Jobs(), 0) << "the load's own default";
    EXPECT_EQ(server().spnJobs->text(), QStringLiteral("Auto"));
    EXPECT_TRUE(server().spnJobs->isEnabled());
    Click(server().chkFastLoad);
    EXPECT_FALSE(server().spnJobs->isEnabled()) << "row by row goes through one connection";
    Click(server().chkFastLoad);
    EXPECT_TRUE(server().spnJobs->isEnabled());
    server().spnJobs->setValue(jobs);

    StartConversion();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("merged, 5 rows of 5 stored"), std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_EQ(dialogs.messages[0].text.find("fast mode over one connection: the table has no primary key") !=
                  std::string::npos,
              jobs > 1)
        << dialogs.messages[0].text;
    ExpectRunOver();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM people"), std::vector<Row>{{"5"}});
  }
}

// Fake tables of one text column on the real server: a merge with a
// duplicate into a table that cannot roll back (so fast load says it was not
// used), a table under a name too long for MySQL (stored under its first 64
// characters, as the dump names it), and a merge the server cuts short.
TEST_F(ServerEndToEnd, TablesNotStoredWholeAreListedWithTheServersReason) {
  OpenWindow(FakeFactory(world));
  sql_->Exec("CREATE TABLE A (value varchar(10) PRIMARY KEY) ENGINE=Aria");
  sql_->Exec("INSERT INTO A VALUES ('a2')");
  sql_->Exec("CREATE TABLE C (value varchar(1) PRIMARY KEY)");
  // The rename box refuses such a name; a source table may still carry one.
  const std::string longName(70, 'x');
  LoadTables({{"A", {"a1", "a2", "a3"}}, {longName, {"b1"}}, {"C", {"c1"}}});
  Click(sheets().optMerge);
  Next();
  ConnectTo(dbName_);
  ASSERT_TRUE(server().FastLoad());

  StartConversion();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
  const std::string cut(64, 'x');
  EXPECT_EQ(dialogs.messages[0].text,
            kPartly +
                "`A` (from A): merged, 2 rows of 3 stored, 1 duplicate skipped (fast mode not used: the table's engine "
                "cannot roll back a refused batch)\n"
                "`" +
                cut + "` (from " + longName +
                "): created, 1 row of 1 stored\n"
                "`C` (from C): merged, 0 rows of 1 stored; CUT SHORT at source row 1: server error 1406: Data too long "
                "for column 'value' at row 1" +
                EncryptedNote());
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(2, 3)) << "a table cut short is not counted";
  EXPECT_EQ(Rows("SELECT value FROM A ORDER BY value"), (std::vector<Row>{{"a1"}, {"a2"}, {"a3"}}));
  EXPECT_EQ(Rows("SELECT value FROM " + cut), std::vector<Row>{{"b1"}});
  EXPECT_TRUE(Rows("SELECT value FROM C").empty());
}

TEST_F(ServerEndToEnd, AFailurePassedUpStopsTheRunWhereItHappens) {
  OpenWindow(FakeFactory(world));
  // "Overwrite" must drop B, which is a view: the drop fails and stops the run.
  sql_->Exec("CREATE VIEW B AS SELECT 1 AS value");
  LoadTables({{"A", {"a1"}}, {"B", {"b1"}}, {"C", {"c1"}}});
  Next();
  ConnectTo(dbName_);

  dialogs.answers = {MessageAnswer::Yes};
  StartConversion();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0], ReplaceQuestion("`B`")) << "a view is listed as it stands in the way";
  const ShownMessage& m = dialogs.messages[1];
  EXPECT_EQ(m.icon, MessageIcon::None);
  const size_t list = m.text.find("\n\n");
  ASSERT_NE(list, std::string::npos) << m.text;
  EXPECT_NE(m.text.substr(0, list).find("is a view"), std::string::npos) << m.text;
  EXPECT_EQ(
      m.text.substr(list + 2),
      "`A` (from A): created, 1 row of 1 stored\n`B` (from B): FAILED\n`C` (from C): not attempted" + EncryptedNote());
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(1, 3));
  EXPECT_EQ(Rows("SELECT value FROM A"), std::vector<Row>{{"a1"}});
  EXPECT_EQ(Rows("SHOW TABLES LIKE 'C'").size(), 0u) << "the third table is not attempted";
}

TEST_F(ServerEndToEnd, AStoppedRunKeepsTheTablesDoneAndTheSummarySaysWhatWasStored) {
  for (const StopWay& way : kStopWays) {
    SCOPED_TRACE(way.name);
    sql_->Exec("DROP TABLE IF EXISTS done, slow, never");
    auto rs = std::make_shared<GatedRecordSet>(100, 51);
    OpenWindow([rs](SourceKind) {
      return SourceOf({{"done", std::make_shared<GatedRecordSet>(3, 0)},
                       {"slow", rs},
                       {"never", std::make_shared<GatedRecordSet>(5, 0)}});
    });
    ReadSource(0, 0, "/any/slow.xls", false);
    Next();
    ConnectTo(dbName_);
    if (server().FastLoad()) Click(server().chkFastLoad);  // stops between rows
    dialogs.answers = {MessageAnswer::Yes};
    EXPECT_TRUE(StartConversionPausedIn(*rs, [&] { way.ask(*wizard); }));

    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0], kStopQuestion);
    EXPECT_EQ(dialogs.messages[1],
              (ShownMessage{"The conversion was stopped:\n\n"
                            "`done` (from done): created, 3 rows of 3 stored\n"
                            "`slow` (from slow): created, 51 rows of 100 stored; STOPPED before source row 52\n"
                            "`never` (from never): not attempted" +
                                EncryptedNote(),
                            MessageIcon::Warning, MessageButtons::Ok}));
    EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(1, 3));
    EXPECT_EQ(Rows("SELECT COUNT(*), MAX(value) FROM done"), (std::vector<Row>{{"3", "3"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*), MAX(value) FROM slow"), (std::vector<Row>{{"51", "51"}}));
    EXPECT_EQ(Rows("SHOW TABLES LIKE 'never'").size(), 0u);
  }
}

TEST_F(ServerEndToEnd, ACsvFileIntoADumpThatTheClientLoads) {
  ReadSource(1, 1, kFixtures + "/csv/python_all.csv", true);
  Next();
  const std::string database = "wd" + std::to_string(::getpid());
  dropAfter_.push_back(database);
  DumpOptions(Path("python all.sql"), database, true);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  ExpectRunOver();
  EXPECT_EQ(wizard->serverDb(), nullptr);
  EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(1, 1));
  EXPECT_EQ(Bar(finish().ProgressBar2), std::make_pair(4, 4));

  const std::string dump = ReadFile(Path("python all.sql"));
  EXPECT_EQ(dump.rfind(std::string(MySqlScript::kSessionStart) + "Create Database `" + database +
                           "` CHARACTER SET utf8mb4;\r\nuse `" + database + "`;\r\nCreate Table `python_all`(",
                       0),
            0u)
      << dump;
  LoadWithClient(Path("python all.sql"));
  CheckClient loaded(env_, database);
  EXPECT_EQ(loaded.Rows(kPythonAllQuery), kPythonAll);
}

class Workbook : public ServerEndToEnd {
 protected:
  // Of three sheets the first is cleared, the second cleared and checked
  // again (it goes last), the third renamed.
  void ChooseSheets() {
    EXPECT_EQ(Texts(sheets().lstSheets), (std::vector<std::string>{"Customers", "Orders", "Products 2024"}));
    ClickCheckBox(sheets().lstSheets, 0);
    ClickCheckBox(sheets().lstSheets, 1);
    ClickCheckBox(sheets().lstSheets, 1);
    dialogs.inputAnswers.push_back("products");
    DoubleClick(sheets().lstTables, 2);
    EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"Products 2024", "products"}, {"Orders", "Orders"}}));
  }
};

TEST_F(Workbook, IntoANewDatabaseEachTableFromItsOwnSheet) {
  ReadSource(0, 0, kFixtures + "/wizard/three_sheets.xls", true);
  ChooseSheets();
  Next();
  const std::string name = dbName_ + "_new";
  dropAfter_.push_back(name);
  CreateNew("  " + name + " ");
  EXPECT_EQ(wizard->serverDb()->DbName, name);

  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{CompletedEncrypted()});
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(2, 2));
  EXPECT_EQ(Bar(finish().ProgressBar2), std::make_pair(4, 4)) << "Orders went last";
  CheckClient created(env_, name);
  EXPECT_EQ(created.Rows("SHOW TABLES"), (std::vector<Row>{{"Orders"}, {"products"}}));
  EXPECT_EQ(created.Rows(kOrdersQuery), kOrders);
  EXPECT_EQ(created.Rows(kProductsQuery), kProducts);
}

TEST_F(Workbook, IntoADumpInMapOrderThatTheClientLoads) {
  ReadSource(0, 1, kFixtures + "/wizard/three_sheets.xlsx", true);
  ChooseSheets();
  Next();
  DumpOptions(Path("book.sql"), "", true);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(2, 2));

  const std::string dump = ReadFile(Path("book.sql"));
  EXPECT_EQ(dump.rfind(std::string(MySqlScript::kSessionStart) + "Create Table `products`(", 0), 0u) << dump;
  EXPECT_NE(dump.find("\r\nCreate Table `Orders`("), std::string::npos);
  EXPECT_EQ(dump.find("Customers"), std::string::npos);
  LoadWithClient(Path("book.sql"));
  EXPECT_EQ(Rows("SHOW TABLES"), (std::vector<Row>{{"Orders"}, {"products"}}));
  EXPECT_EQ(Rows(kOrdersQuery), kOrders);
  EXPECT_EQ(Rows(kProductsQuery), kProducts);
}

// The dump page's options for real hosts reach the dump: multi-row
// statements in transactions, the table dropped first, and the dump still
// loads through the client over what was there.
TEST_F(Workbook, IntoAMultiRowDumpThatDropsTheTablesFirst) {
  ReadSource(0, 1, kFixtures + "/wizard/three_sheets.xlsx", true);
  ChooseSheets();
  Next();
  DumpOptions(Path("book.sql"), "", true);
  EXPECT_FALSE(dump().chkMultiRow->isChecked());
  EXPECT_FALSE(dump().spnSplitMegabytes->isEnabled());
  Click(dump().chkMultiRow);
  Click(dump().chkIfNotExists);
  Click(dump().chkDropTable);
  EXPECT_FALSE(dump().chkIfNotExists->isChecked()) << "dropping and keeping exclude each other";
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});

  const std::string text = ReadFile(Path("book.sql"));
  EXPECT_NE(text.find("DROP TABLE IF EXISTS `Orders`;\r\nCreate Table `Orders`("), std::string::npos) << text;
  EXPECT_NE(text.find("START TRANSACTION;\r\nINSERT INTO `Orders` ("), std::string::npos) << text;
  EXPECT_NE(text.find("),("), std::string::npos) << "rows share a statement";
  sql_->Exec("CREATE TABLE Orders (junk int)");
  LoadWithClient(Path("book.sql"));
  EXPECT_EQ(Rows(kOrdersQuery), kOrders);
  EXPECT_EQ(Rows(kProductsQuery), kProducts);
}

TEST_F(EndToEnd, ADumpThatCannotBeWrittenSaysWhyAndTheWindowStaysOpen) {
  ReadSource(1, 1, kFixtures + "/wizard/people.csv", true);
  Next();
  DumpOptions(Path("no such folder/people.sql"), "", false);
  StartConversion();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
  EXPECT_NE(dialogs.messages[0].text.find("no such folder/people.sql"), std::string::npos) << dialogs.messages[0].text;
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar1), std::make_pair(0, 1));
  EXPECT_FALSE(std::filesystem::exists(Path("no such folder")));
}

TEST_F(EndToEnd, DuringARunTheWindowPaintsAndTheBarsMoveAndOnlyCancelTakesInput) {
  auto rs = std::make_shared<GatedRecordSet>(100, 51);
  OpenWindow([rs](SourceKind) { return SourceOf({{"slow", rs}}); });
  ReadSource(0, 1, "/any/slow.xls", false);
  Next();
  DumpOptions(Path("slow.sql"), "", false);

  struct Seen {
    int ticks = 0;
    std::pair<int, int> tableBar, overallBar;
    bool busy = false;
    std::string tableName, rowsAndTime;
  } seen;
  QTimer count;
  QObject::connect(&count, &QTimer::timeout, [&] { ++seen.ticks; });
  count.start(5);
  const bool paused = StartConversionPausedIn(*rs, [&] {
    // The bars show the latest numbers a few times a second.
    QTest::qWaitFor([&] { return finish().ProgressBar2->value() == 50; }, 5000);
    seen.tableBar = Bar(finish().ProgressBar2);
    seen.overallBar = Bar(finish().ProgressBar1);
    seen.busy = wizard->Busy();
    seen.tableName = finish().lblTableName->text().toStdString();
    seen.rowsAndTime = finish().lblRowsAndTime->text().toStdString();
    // Finish, Back and keys are dropped; Cancel and the close box ask, and
    // No lets the run go on.
    dialogs.answers = {MessageAnswer::No, MessageAnswer::No};
    Click(wizard->cmdNav(4));
    QTest::keyClick(wizard->cmdNav(0), Qt::Key_F1);
    Click(wizard->cmdNav(1));
    wizard->close();
  });
  count.stop();

  EXPECT_TRUE(paused) << "the window's timers did not run during the run";
  EXPECT_GT(seen.ticks, 1);
  EXPECT_TRUE(seen.busy);
  EXPECT_EQ(seen.tableBar, std::make_pair(50, 100));
  EXPECT_EQ(seen.overallBar, std::make_pair(0, 1));
  EXPECT_EQ(seen.tableName, "slow");
  EXPECT_EQ(seen.rowsAndTime.rfind("Rows 50 of 100   Elapsed 0:0", 0), 0u) << seen.rowsAndTime;
  EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{kStopQuestion, kStopQuestion, kCompleted}))
      << "no exit question, nothing else";
  EXPECT_EQ(dialogs.endProgramCalls, 0);
  EXPECT_EQ(wizard->helpWindow(), nullptr);
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar2), std::make_pair(100, 100));
  // Once over, the line keeps the rows and the time taken, without a guess.
  const std::string after = finish().lblRowsAndTime->text().toStdString();
  EXPECT_EQ(after.rfind("Rows 100 of 100   Elapsed 0:0", 0), 0u) << after;
  EXPECT_EQ(after.find("left"), std::string::npos) << after;

  // Afterwards Cancel asks the exit question again.
  dialogs.answers = {MessageAnswer::No};
  Click(wizard->cmdNav(1));
  EXPECT_EQ(dialogs.messages.back().text, "Are yo sure you want to exit?");
}

TEST_F(EndToEnd, YesToTheStopQuestionEndsADumpAfterTheRowInHand) {
  for (const StopWay& way : kStopWays) {
    SCOPED_TRACE(way.name);
    auto rs = std::make_shared<GatedRecordSet>(100, 51);
    OpenWindow([rs](SourceKind) {
      return SourceOf({{"slow", rs}, {"never", std::make_shared<GatedRecordSet>(5, 0)}});
    });
    ReadSource(0, 1, "/any/slow.xls", false);
    Next();
    DumpOptions(Path("slow.sql"), "", false);
    dialogs.answers = {MessageAnswer::Yes};
    EXPECT_TRUE(StartConversionPausedIn(*rs, [&] { way.ask(*wizard); }));

    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0], kStopQuestion);
    EXPECT_EQ(dialogs.messages[1],
              (ShownMessage{"The conversion was stopped; the lines written before it are in '" +
                                Path("slow.sql.incomplete") + "'; '" + Path("slow.sql") + "' is as it was.",
                            MessageIcon::Warning, MessageButtons::Ok}));
    EXPECT_EQ(dialogs.endProgramCalls, 0);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(wizard->Busy());
    EXPECT_LT(finish().ProgressBar2->value(), 100) << "the rows after the stop were not written";
    EXPECT_LT(finish().ProgressBar1->value(), finish().ProgressBar1->maximum());
    const std::string kept = ReadFile(Path("slow.sql.incomplete"));
    EXPECT_NE(kept.find("VALUES(51);"), std::string::npos) << "the lines written are kept";
    EXPECT_EQ(kept.find("VALUES(52);"), std::string::npos);
    EXPECT_EQ(kept.find("never"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Path("slow.sql"))) << "no dump file looks finished";
  }
}

// The dump page refuses the source file itself as the dump file, by its name
// or through a link, before the run can replace it.
TEST_F(EndToEnd, TheDumpPageRefusesTheSourceFile) {
  const std::string original = ReadFile(kFixtures + "/wizard/people.csv");
  const std::string people = folder_.Write("people.csv", original);
  std::filesystem::create_symlink(people, Path("people.sql"));
  // A file chosen with it is a source as much.
  const std::string more = folder_.Write("more.csv", original);
  Next();
  Choose(source().cmbSource, 1);
  Choose(source().cmbDestination, 1);
  dialogs.filesAnswers.push_back({people, more});
  Click(source().cmdOpen);
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets) << (dialogs.messages.empty() ? "" : dialogs.messages.back().text);
  Next();
  for (const std::string& dump : {people, Path("people.sql"), more}) {
    DumpOptions(dump, "", false);
    dialogs.messages.clear();
    Next();
    EXPECT_EQ(wizard->shownPage(), Screen::Dump) << dump;
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{DumpPage::kDumpIsSource, MessageIcon::Warning, MessageButtons::Ok}}))
        << dump;
  }
  EXPECT_EQ(ReadFile(people), original);
  EXPECT_EQ(ReadFile(more), original);
}

// A workbook with one damaged sheet: the reader says so when the sheets are
// read, the page lists every sheet, and the run writes the others and names
// the damaged one as failed, with the reason.
TEST_F(EndToEnd, ADamagedSheetFailsAloneAndTheOthersAreWritten) {
  ReadSource(0, 1, kFixtures + "/workbook/damagedsheet.xlsx", true);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const std::string reason = dialogs.messages[0].text;
  EXPECT_NE(reason.find("worksheet \"v1.2 data\""), std::string::npos) << reason;
  EXPECT_EQ(Texts(sheets().lstSheets), (std::vector<std::string>{"Sales 2004", "v1.2 data", "Ünïcödé ✓", "Empty"}));
  EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, true, true, false}));
  Next();
  DumpOptions(Path("book.sql"), "", true);
  StartConversion();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], (ShownMessage{kPartly +
                                                   "`Sales 2004` (from Sales 2004): written\n"
                                                   "`v1.2 data` (from v1.2 data): FAILED: " +
                                                   reason + "\n`Ünïcödé ✓` (from Ünïcödé ✓): written",
                                               MessageIcon::Warning, MessageButtons::Ok}));
  ExpectRunOver();
  const std::string dump = ReadFile(Path("book.sql"));
  EXPECT_NE(dump.find("INSERT INTO `Sales 2004`"), std::string::npos);
  EXPECT_NE(dump.find("INSERT INTO `Ünïcödé ✓`"), std::string::npos);
  EXPECT_EQ(dump.find("v1.2"), std::string::npos);
}

// An OpenDocument spreadsheet LibreOffice wrote, through the pages as a
// workbook: every sheet listed (the hidden one too), typed cells arriving as
// the .xlsx reader gives them.
TEST_F(EndToEnd, AnOpenDocumentSpreadsheetGoesThroughThePagesAsAWorkbook) {
  ReadSource(0, 1, kFixtures + "/workbook/lo.ods", true);
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets) << (dialogs.messages.empty() ? "" : dialogs.messages.back().text);
  EXPECT_EQ(Texts(sheets().lstSheets),
            (std::vector<std::string>{"Types", "Text & <more>", "Merged", "Repeats", "Hidden ✓", "Early"}));
  Next();
  DumpOptions(Path("lo.sql"), "", true);
  StartConversion();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information) << dialogs.messages[0].text;
  ExpectRunOver();
  const std::string dump = ReadFile(Path("lo.sql"));
  for (const char* line :
       {"VALUES(1,  2.5,  0.125,  10.25, '2024-03-05 14:07:09', '2024-03-05 00:00:00', '1899-12-30 08:30:00', 1, "
        "'Ünïcödé', '4006381333931');",
        "INSERT INTO `Text & <more>` (`text`)  VALUES('plain bold end');", "INSERT INTO `Hidden ✓`"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

// The INSERT lines of `table` in a dump, with the table's name left out.
std::string InsertsOf(const std::string& dump, const std::string& table) {
  const std::string head = "INSERT INTO `" + table + "` ";
  std::string lines;
  for (size_t at = dump.find(head); at != std::string::npos; at = dump.find(head, at + 1))
    lines += dump.substr(at + head.size(), dump.find('\n', at) - at - head.size()) + "\n";
  return lines;
}

// Python's csv module wrote the same rows with a comma and with a semicolon:
// chosen together, each file is read with the separator its own lines show,
// as the command line reads them, and both tables arrive alike. A separator
// the user picks by hand is read into every file.
TEST_F(EndToEnd, SeveralCsvFilesAreEachReadWithTheirOwnSeparator) {
  Next();
  Choose(source().cmbSource, 1);
  Choose(source().cmbDestination, 1);
  dialogs.filesAnswers.push_back({kFixtures + "/csv/python_minimal.csv", kFixtures + "/csv/python_semicolon.csv"});
  Click(source().cmdOpen);
  EXPECT_EQ(source().lblDetected->text().toStdString(),
            "Detected: separator comma, a header row; 1 other file differs");
  EXPECT_EQ(source().lblDetected->toolTip().toStdString(), "python_semicolon.csv: separator semicolon, a header row");
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets) << (dialogs.messages.empty() ? "" : dialogs.messages.back().text);
  EXPECT_EQ(Texts(sheets().lstSheets), (std::vector<std::string>{"python_minimal", "python_semicolon"}));
  Next();
  DumpOptions(Path("own.sql"), "", true);
  StartConversion();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information) << dialogs.messages[0].text;
  const std::string dump = ReadFile(Path("own.sql"));
  const std::string rows = InsertsOf(dump, "python_minimal");
  EXPECT_NE(rows.find("'Müller, Anna'"), std::string::npos) << dump;
  EXPECT_EQ(InsertsOf(dump, "python_semicolon"), rows) << dump;
  EXPECT_NE(dump.find("Create Table `python_semicolon`(`id` int,`name` varchar(255),`amount` double"),
            std::string::npos)
      << dump;
  // Saved, the settings leave each file's separator and header to its lines.
  EXPECT_EQ(wizard->CurrentSettings().separator, "");
  EXPECT_FALSE(wizard->CurrentSettings().header.has_value());

  // Comma chosen by hand (another entry, then back): the semicolon file is
  // read with it too, as the user asked; its header is still its lines' own.
  for (int i = 0; i < 3; ++i) Back();
  ASSERT_EQ(wizard->shownPage(), Screen::Source);
  Choose(source().cmbSeparator, 1);
  Choose(source().cmbSeparator, 0);
  EXPECT_EQ(source().lblDetected->toolTip().toStdString(), "python_semicolon.csv: separator comma, no header row");
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  for (int i = 0; i < 2; ++i) Next();
  StartConversion();
  EXPECT_EQ(wizard->CurrentSettings().separator, ",");
  const std::string byHand = ReadFile(Path("own.sql"));
  EXPECT_EQ(InsertsOf(byHand, "python_minimal"), rows);
  EXPECT_NE(byHand.find("Create Table `python_semicolon`(`F1` varchar(255),`F2` varchar(255))"), std::string::npos)
      << byHand;
  EXPECT_NE(byHand.find("VALUES('id;name;amount;when;notes;zip;big', NULL);"), std::string::npos) << byHand;
}

TEST_F(EndToEnd, SeveralCsvFilesChosenAtOnceAreATableEach) {
  const std::string a = folder_.Write("customers.csv", "id,name\n1,Anna\n2,Ben\n");
  const std::string b = folder_.Write("orders.csv", "id,total\n7,12.5\n");
  Next();
  Choose(source().cmbSource, 1);
  Choose(source().cmbDestination, 1);
  // Each file read as its own lines show; the page says which differ from the first.
  const std::string c = folder_.Write("codes.txt", "7;x\n8;y\n");
  dialogs.filesAnswers.push_back({a, b, kFixtures + "/compressed/python_minimal.csv.gz", c});
  Click(source().cmdOpen);
  ASSERT_FALSE(dialogs.fileRequests.empty());
  EXPECT_TRUE(dialogs.fileRequests.back().multiple);
  EXPECT_EQ(source().txtSrcFileName->text().toStdString(), a);
  EXPECT_EQ(source().lblMoreFiles->text().toStdString(), "and 3 more files");
  EXPECT_TRUE(source().chkHeaders->isChecked());  // detected from the first file
  EXPECT_EQ(source().lblDetected->text().toStdString(),
            "Detected: separator comma, a header row; 1 other file differs");
  EXPECT_EQ(source().lblDetected->toolTip().toStdString(), "codes.txt: separator semicolon, no header row");
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets) << (dialogs.messages.empty() ? "" : dialogs.messages.back().text);
  EXPECT_EQ(Texts(sheets().lstSheets), (std::vector<std::string>{"customers", "orders", "python_minimal", "codes"}));
  EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, true, true, true}));
  Next();
  DumpOptions(Path("several.sql"), "", true);
  StartConversion();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information) << dialogs.messages[0].text;
  ExpectRunOver();
  const std::string dump = ReadFile(Path("several.sql"));
  EXPECT_NE(dump.find("INSERT INTO `customers` (`id`, `name`)  VALUES(2, 'Ben');"), std::string::npos) << dump;
  EXPECT_NE(dump.find("INSERT INTO `orders` (`id`, `total`)  VALUES(7,  12.5);"), std::string::npos) << dump;
  EXPECT_NE(dump.find("INSERT INTO `python_minimal` (`id`, `name`, `amount`"), std::string::npos) << dump;
  EXPECT_NE(dump.find("INSERT INTO `codes` (`F1`, `F2`)  VALUES(8, 'y');"), std::string::npos) << dump;

  // One file chosen again: one table, the others forgotten.
  Back();
  Back();
  Back();
  ASSERT_EQ(wizard->shownPage(), Screen::Source);
  dialogs.filesAnswers.push_back({b});
  Click(source().cmdOpen);
  EXPECT_EQ(source().lblMoreFiles->text().toStdString(), "");
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  EXPECT_EQ(Texts(sheets().lstSheets), (std::vector<std::string>{"orders"}));
}

// The non-strict test user: the server stores cut values with a warning.
TEST_F(ServerEndToEnd, ValuesTheServerChangedLeaveTheTableNotWhole) {
  const char* user = std::getenv("TABULIFT_TEST_MYSQL_NONSTRICT_USER");
  const char* password = std::getenv("TABULIFT_TEST_MYSQL_NONSTRICT_PASSWORD");
  ASSERT_TRUE(user && password) << "the test script makes a non-strict user";
  for (const char* host : {"127.0.0.1", "localhost"})
    admin_->Exec("GRANT ALL ON " + Quoted(dbName_) + ".* TO 'nonstrict'@'" + host + "'");
  sql_->Exec("CREATE TABLE short (value varchar(3) PRIMARY KEY)");
  OpenWindow(FakeFactory(world));
  LoadTables({{"short", {"Ann", "Bertha"}}});
  Click(sheets().optMerge);
  Next();
  Type(server().txtDestHost, env_.host);
  Type(server().txtDestUserName, user);
  Type(server().txtDestPassword, password);
  Type(server().txtDestPortNumber, std::to_string(env_.port));
  Click(server().cmdDestConnect);
  Choose(server().cmbDestExistingDatabase, server().cmbDestExistingDatabase->findText(QString::fromStdString(dbName_)));

  StartConversion();
  EXPECT_EQ(dialogs.messages,
            (std::vector<ShownMessage>{{kPartly +
                                            "`short` (from short): merged, 2 rows of 2 stored, 1 warning from the "
                                            "server (first: Data truncated for column 'value' at row 1)" +
                                            EncryptedNote(),
                                        MessageIcon::Warning, MessageButtons::Ok}}));
  EXPECT_EQ(Rows("SELECT value FROM short ORDER BY value"), (std::vector<Row>{{"Ann"}, {"Ber"}}));
}

// Two tables renamed into one target, equal but for case: refused before
// anything is written, on both routes, naming both sources.
TEST_F(ServerEndToEnd, TwoTablesAimedAtOneTargetAreRefusedBeforeWriting) {
  for (int destination : {0, 1}) {
    SCOPED_TRACE(destination == 0 ? "server" : "dump");
    OpenWindow(FakeFactory(world));
    LoadTables({{"Data", {"a"}}, {"Other", {"b"}}});
    if (destination == 1) {
      Back();
      Choose(source().cmbDestination, 1);
      Next();
    }
    dialogs.inputAnswers.push_back("DATA");
    DoubleClick(sheets().lstTables, 1);
    Next();
    if (destination == 0)
      ConnectTo(dbName_);
    else
      DumpOptions(Path("collide.sql"), "", true);

    StartConversion();
    const std::string why =
        "The tables 'Data' and 'Other' would both be stored in table `DATA`; choose another table name for one of "
        "them. Nothing was written.";
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{destination == 0 ? why + "\n\n`Data` (from Data): not attempted\n`DATA` "
                                                                   "(from Other): FAILED"
                                                           : why,
                                          MessageIcon::None, MessageButtons::Ok}}));
    ExpectRunOver();
    EXPECT_TRUE(Rows("SHOW TABLES").empty());
    EXPECT_FALSE(std::filesystem::exists(Path("collide.sql")));
    EXPECT_FALSE(std::filesystem::exists(Path("collide.sql.incomplete")));
  }
}

// Merging sheets with a header: columns meet by name whatever their order,
// and a sheet with a column the table lacks is refused before any row.
TEST_F(Workbook, MergeMatchesColumnsByNameAndRefusesUnknownNames) {
  sql_->Exec(
      "CREATE TABLE Orders (placed datetime, amount double, customer varchar(50), order_id int) CHARACTER SET "
      "utf8mb4");
  sql_->Exec("CREATE TABLE `Products 2024` (price double, sku varchar(10), label varchar(20))");
  ReadSource(0, 0, kFixtures + "/wizard/three_sheets.xlsx", true);
  ClickCheckBox(sheets().lstSheets, 0);  // not Customers
  Click(sheets().optMerge);
  Next();
  ConnectTo(dbName_);

  StartConversion();
  EXPECT_EQ(dialogs.messages,
            (std::vector<ShownMessage>{{kPartly + "`Orders` (from Orders): merged, 4 rows of 4 stored; " + kNoKey +
                                            "\n"
                                            "`Products 2024` (from Products 2024): SKIPPED: the table has no "
                                            "column named `title`; nothing was merged" +
                                            EncryptedNote(),
                                        MessageIcon::Warning, MessageButtons::Ok}}));
  EXPECT_EQ(Rows(kOrdersQuery), kOrders);
  EXPECT_TRUE(Rows("SELECT * FROM `Products 2024`").empty());
}

// Overwrite builds the new table apart: stopped half-way (or failed), the
// old table stays as it was and nothing of the new one is left.
TEST_F(ServerEndToEnd, AnOverwriteStoppedHalfWayLeavesTheOldTable) {
  sql_->Exec("CREATE TABLE slow (value int, note text)");
  sql_->Exec("INSERT INTO slow VALUES (1, 'old'), (2, 'old')");
  auto rs = std::make_shared<GatedRecordSet>(100, 51);
  OpenWindow([rs](SourceKind) { return SourceOf({{"slow", rs}}); });
  ReadSource(0, 0, "/any/slow.xls", false);
  EXPECT_TRUE(sheets().optOverwrite->isChecked());
  Next();
  ConnectTo(dbName_);
  if (server().FastLoad()) Click(server().chkFastLoad);
  // Yes to replacing the table, then Yes to stopping.
  dialogs.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
  EXPECT_TRUE(StartConversionPausedIn(*rs, [&] { Click(wizard->cmdNav(1)); }));

  ASSERT_EQ(dialogs.messages.size(), 3u);
  EXPECT_EQ(dialogs.messages[0], ReplaceQuestion("`slow`"));
  EXPECT_EQ(dialogs.messages[1], kStopQuestion);
  EXPECT_EQ(dialogs.messages[2], (ShownMessage{"The conversion was stopped:\n\n`slow` (from slow): NOT OVERWRITTEN, "
                                               "the existing table kept as it was; STOPPED before source row 52" +
                                                   EncryptedNote(),
                                               MessageIcon::Warning, MessageButtons::Ok}));
  EXPECT_EQ(Rows("SELECT value, note FROM slow ORDER BY value"), (std::vector<Row>{{"1", "old"}, {"2", "old"}}));
  EXPECT_EQ(Rows("SHOW TABLES"), std::vector<Row>{{"slow"}});
}

}  // namespace

namespace {

// "Update" joins Overwrite and Merge: rows whose key is there take the
// file's values, the others are added, and the summary counts them even when
// every row arrived. A merge into a table without a key arrives whole too,
// with a warning that a second run stores every row again.
TEST_F(ServerEndToEnd, UpdateCountsTheRowsAndAMergeWithoutAKeyWarns) {
  sql_->Exec("CREATE TABLE people (id int PRIMARY KEY, name varchar(20))");
  sql_->Exec("INSERT INTO people VALUES (1, 'Ann'), (2, 'old'), (9, 'kept')");
  ReadSource(1, 0, kFixtures + "/wizard/people.csv", true);
  EXPECT_EQ(sheets().optUpdate->text().toStdString(), "Update");
  Click(sheets().optUpdate);
  EXPECT_FALSE(sheets().optOverwrite->isChecked() || sheets().optMerge->isChecked());
  Next();
  ConnectTo(dbName_);
  StartConversion();
  EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{std::string(kCompleted.text) +
                                                              "\n\n`people` (from people): updated, 5 rows of 5 "
                                                              "stored (3 inserted, 1 updated, 1 unchanged)" +
                                                              EncryptedNote(),
                                                          MessageIcon::Information, MessageButtons::Ok}}));
  EXPECT_EQ(Rows("SELECT id, name FROM people ORDER BY id"),
            (std::vector<Row>{{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}, {"4", "Dee"}, {"5", "Eve"}, {"9", "kept"}}));

  sql_->Exec("CREATE TABLE log (id int, name varchar(20))");
  OpenWindow(ReaderFactory(dialogs));
  ReadSource(1, 0, kFixtures + "/wizard/people.csv", true);
  dialogs.inputAnswers.push_back("log");
  DoubleClick(sheets().lstTables, 0);
  Click(sheets().optMerge);
  Next();
  ConnectTo(dbName_);
  StartConversion();
  EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{std::string(kCompleted.text) +
                                                              "\n\n`log` (from people): merged, 5 rows of 5 "
                                                              "stored; " +
                                                              kNoKey + EncryptedNote(),
                                                          MessageIcon::Warning, MessageButtons::Ok}}));
  EXPECT_EQ(sql_->Scalar("SELECT COUNT(*) FROM log"), "5");
}

}  // namespace
