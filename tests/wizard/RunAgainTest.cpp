// One window, two conversions: after a run the user goes Back, changes a
// setting and runs again, or starts over with another file, without
// restarting the program.
#include <filesystem>

#include "EndToEnd.h"
#include "mysql/dump/MySqlScript.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

using Entries = std::vector<SheetMap::Entry>;

// The people fixture holds the five rows listed in kPeopleRows.
const std::string kPeople = kFixtures + "/wizard/people.csv";
const std::string kPythonAll = kFixtures + "/csv/python_all.csv";
// Each row is id then name, as the server test reads them back with SELECT id, name.
const std::vector<Row> kPeopleRows = {{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}, {"4", "Dee"}, {"5", "Eve"}};

// "Convert another file": page 1 with the file gone and nothing read, the
// source options kept, Finish not allowed until page 5 shows again.
void ExpectStartedOver(frmWizard& wizard) {
  EXPECT_EQ(wizard.shownPage(), Screen::Source);
  EXPECT_TRUE(wizard.sourcePage()->txtSrcFileName->text().isEmpty());
  EXPECT_EQ(wizard.sheetsPage()->lstSheets->count(), 0);
  EXPECT_TRUE(wizard.dicSheets().Entries().empty());
  EXPECT_TRUE(wizard.rs().empty());
  // Finish stays disabled right after starting over, because nothing has been read yet.
  EXPECT_FALSE(wizard.cmdNav(4)->isEnabled());
  EXPECT_FALSE(wizard.finishPage()->cmdConvertAnother->isVisible());
}

// Both runs write to the same people.sql, so the second run must replace the first dump instead of
// adding to it.
TEST_F(EndToEnd, BackARenameAndASecondRunRewriteTheDumpUnderTheNewName) {
  ReadSource(1, 1, kPeople, true);
  Next();
  DumpOptions(Path("people.sql"), "", true);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  ExpectRunOver();
  EXPECT_NE(ReadFile(Path("people.sql")).find("Create Table `people`("), std::string::npos);

  // Back to the sheets; the table gets another name.
  Back();
  EXPECT_EQ(wizard->shownPage(), Screen::Dump);
  Back();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  // The answer is queued before the double-click opens the rename box; with nothing queued, the
  // scripted dialogs fail the test.
  dialogs.inputAnswers.push_back("staff");
  DoubleClick(sheets().lstTables, 0);
  Next();
  EXPECT_EQ(dump().Settings().fileName, Path("people.sql")) << "the dump page keeps its file";
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Finish);
  EXPECT_TRUE(finish().cmdGenerate->isEnabled());
  // The progress bar is back at zero before the second run, so the (5, 5) after it shows that all
  // five rows were read again.
  EXPECT_EQ(Bar(finish().ProgressBar2).first, 0);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  ExpectRunOver();
  EXPECT_EQ(Bar(finish().ProgressBar2), std::make_pair(5, 5)) << "the rows were read again from the first";

  const std::string dump = ReadFile(Path("people.sql"));
  // No trace of the old table name is left, so the file was rewritten and not appended to.
  EXPECT_EQ(dump.find("`people`"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Create Table `staff`("), std::string::npos) << dump;
  for (const char* row : {"VALUES(1, 'Ann')", "VALUES(5, 'Eve')"}) EXPECT_NE(dump.find(row), std::string::npos) << dump;
}

TEST_F(EndToEnd, ConvertAnotherFileStartsOverOnPageOneAndDumpsTheSecondFile) {
  ReadSource(1, 1, kPeople, true);
  Next();
  DumpOptions(Path("people.sql"), "", true);
  StartConversion();
  ExpectRunOver();
  const std::string first = ReadFile(Path("people.sql"));

  // Starting over clears the file and what was read, and keeps the source and dump options, as the
  // checks below show.
  Click(finish().cmdConvertAnother);
  ExpectStartedOver(*wizard);
  EXPECT_EQ(source().Settings().kind, SourceKind::Csv) << "the source options stay";
  EXPECT_EQ(source().Settings().destination, Destination::DumpFile);
  EXPECT_TRUE(source().chkHeaders->isChecked());

  Browse(kPythonAll);
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  EXPECT_EQ(Texts(sheets().lstSheets), std::vector<std::string>{"python_all"});
  Next();
  // Only the dump's file name is cleared; the option to write CREATE TABLE statements is kept.
  EXPECT_TRUE(dump().Settings().fileName.empty()) << "the second dump goes where the user says";
  EXPECT_TRUE(dump().Settings().createTableStatement) << "the dump options stay";
  DumpOptions(Path("python_all.sql"), "", false);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  ExpectRunOver();

  const std::string second = ReadFile(Path("python_all.sql"));
  // rfind at position 0 checks that the second dump starts with the session header followed at
  // once by its own CREATE TABLE.
  EXPECT_EQ(second.rfind(std::string(MySqlScript::kSessionStart) + "Create Table `python_all`(", 0), 0u) << second;
  EXPECT_EQ(second.find("people"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("people.sql")), first) << "the first dump is left alone";
}

// Here the server connection, unlike the dump file name, survives starting over, and both tables
// end up in one database.
TEST_F(ServerEndToEnd, ConvertAnotherFileKeepsTheConnectionAndStoresBothFiles) {
  ReadSource(1, 0, kPeople, true);
  Next();
  ConnectTo(dbName_);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{CompletedEncrypted()});
  ExpectRunOver();

  Click(finish().cmdConvertAnother);
  ExpectStartedOver(*wizard);
  Browse(kPythonAll);
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Server);
  // Connect stays disabled on the way back to the server page because the first connection is
  // still open.
  EXPECT_FALSE(server().cmdDestConnect->isEnabled()) << "still connected";
  Next();
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{CompletedEncrypted()});
  ExpectRunOver();
  EXPECT_EQ(finish().lblTableName->text(), "python_all");

  EXPECT_EQ(Rows("SHOW TABLES"), (std::vector<Row>{{"people"}, {"python_all"}}));
  EXPECT_EQ(Rows("SELECT id, name FROM people ORDER BY id"), kPeopleRows);
  // Four rows, the row count of the python_all fixture as stored.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM python_all"), std::vector<Row>{{"4"}});
}

}  // namespace
