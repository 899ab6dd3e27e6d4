/*
 * Drives the real wizard window through its fixture with mouse and key events, checking which of
 * the six page frames is shown, the state of the navigation buttons, the sheet list and the
 * sheet-to-table map, file dialogs, help windows and the exit questions. The fake sources log
 * every source made and every read in `world`. The scripted dialogs answer queued file, input and
 * message requests in order and log what was asked, so each test queues its answers before the
 * click that uses them. Several tests reopen the window with OpenWindow to start a case from
 * scratch while `world` and `dialogs` carry on.
 */
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <QKeySequence>
#include <fstream>

#include <QScrollBar>
#include <set>

#include "WizardFixture.h"
#include "support/TempFolder.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

using Entries = std::vector<SheetMap::Entry>;

// The expected record of a warning box with only an OK button, the form the Next checks below use
// when they refuse to move on.
ShownMessage Warning(const char* text) { return {text, MessageIcon::Warning, MessageButtons::Ok}; }

// ExpectOnlyPage compares step captions by this palette colour: the lit caption shares its page
// frame's background.
QColor Background(QWidget* w) { return w->palette().color(QPalette::Window); }

class WizardWindow : public WizardFixture {
 protected:
  // The server page as after a successful Connect with a database chosen,
  // without a server.
  void ActAsConnected() {
    // ServerPageRefusesNextUntilConnected shows the server page's Next refused before this call
    // and accepted after it, so disabling Connect and choosing a database is enough to pass that
    // check without a real server.
    server().cmdDestConnect->setEnabled(false);
    server().cmbDestExistingDatabase->addItem(QStringLiteral("shop"));
    server().cmbDestExistingDatabase->setCurrentIndex(0);
  }

  // Exactly one page frame is on screen and in the page area; the others are
  // out of sight and hidden, so they take no input.
  void ExpectOnlyPage(Screen page) {
    EXPECT_EQ(wizard->currentScreen(), page);
    // The six frames are indexed by Index(Screen); the shown one sits at (164, 73) in the page
    // area, and every other one is hidden and parked at x = -10000.
    for (int p = 0; p < 6; ++p) {
      QWidget* frame = wizard->fraStep(p);
      if (p == Index(page)) {
        EXPECT_TRUE(frame->isVisible()) << p;
        EXPECT_TRUE(frame->isEnabled()) << p;
        EXPECT_EQ(frame->pos(), QPoint(164, 73)) << p;
      } else {
        EXPECT_FALSE(frame->isVisible()) << p;
        EXPECT_EQ(frame->x(), -10000) << p;
      }
    }
    // Six pages share five step captions through LitStep; the lit caption takes the page's
    // background and every other caption the fixed (128, 128, 255).
    const int lit = Navigation::LitStep(page);
    for (int s = 0; s < 5; ++s) {
      EXPECT_EQ(Background(wizard->lblleft(s)), s == lit ? Background(wizard->fraStep(s)) : QColor(128, 128, 255))
          << "step " << s;
    }
  }

  // The state of the five navigation buttons.
  std::vector<bool> NavEnabled() {
    std::vector<bool> e;
    // Index 0 is Help, 1 Cancel, 2 Back, 3 Next and 4 Finish, as the tests below use them.
    for (int i = 0; i < 5; ++i) e.push_back(wizard->cmdNav(i)->isEnabled());
    return e;
  }
};

TEST_F(WizardWindow, OpensOnPageZeroWithAnExcelSourceReadyForCommas) {
  EXPECT_EQ(wizard->windowTitle(), "Tabulift");
  EXPECT_EQ(wizard->size(), QSize(604, 406));
  ExpectOnlyPage(Screen::Intro);
  // On the first page only Back and Finish are off.
  EXPECT_EQ(NavEnabled(), (std::vector<bool>{true, true, false, true, false}));
  // The fixture's window asked the factory for exactly one source, of the workbook kind.
  EXPECT_EQ(world.made, std::vector<SourceKind>{SourceKind::Excel});
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->Delimiter(), ",");
  EXPECT_FALSE(current()->UseFirstLineForColumnNames());
  EXPECT_EQ(current()->FileName(), "");
  EXPECT_EQ(source().cmbSource->currentText(), "Excel");
  EXPECT_EQ(source().cmbDestination->currentText(), "MySQL");
  EXPECT_EQ(source().cmbSeparator->currentText(), "Comma");
  // The separator list is locked for a workbook source, yet the source still holds the comma it
  // shows.
  EXPECT_FALSE(source().cmbSeparator->isEnabled());
  EXPECT_FALSE(source().chkHeaders->isChecked());
  EXPECT_TRUE(sheets().optOverwrite->isChecked());
  EXPECT_TRUE(dialogs.messages.empty());
  std::vector<std::string> captions;
  for (int s = 0; s < 5; ++s) captions.push_back(wizard->lblleft(s)->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"  1. Introduction", "  2. Select Direction", "  3. Select Sheets",
                                                "  4. Connect To Target", "  5. Finished !! "}));
}

TEST_F(WizardWindow, BothRoutesThroughTheRealButtons) {
  struct Step {
    int button;  // 2 Back, 3 Next
    Screen page;
    std::vector<bool> nav;
  };
  // The dump pass goes to the source page first to choose destination 1; LoadTables then skips its
  // own first Next because the page is no longer the intro.
  for (bool mySql : {true, false}) {
    SCOPED_TRACE(mySql ? "MySQL" : "SQL dump file");
    dialogs.messages.clear();
    if (!mySql) {
      Next();
      Choose(source().cmbDestination, 1);
    }
    LoadTables({{"Sheet1", {"a"}}});
    ExpectOnlyPage(Screen::Sheets);
    // Frame1, the choice for tables that already exist, shows only on the server route.
    EXPECT_EQ(sheets().Frame1->isVisible(), mySql);
    if (mySql) {
      ActAsConnected();
    } else {
      dump().txtSqlScriptFileName->setText("/tmp/out.sql");
    }
    const Screen dest = mySql ? Screen::Server : Screen::Dump;
    // Next is off only on the Finish page and Back only on the intro page; once Finish has been
    // reached, its button stays on while going back on the server route but turns off on the dump
    // route.
    const std::vector<Step> steps = {
        {3, dest, {true, true, true, true, false}},           {3, Screen::Finish, {true, true, true, false, true}},
        {2, dest, {true, true, true, true, mySql}},           {2, Screen::Sheets, {true, true, true, true, mySql}},
        {2, Screen::Source, {true, true, true, true, mySql}}, {2, Screen::Intro, {true, true, false, true, mySql}},
    };
    for (const Step& s : steps) {
      Click(wizard->cmdNav(s.button));
      SCOPED_TRACE("page " + std::to_string(Index(s.page)));
      ExpectOnlyPage(s.page);
      EXPECT_EQ(NavEnabled(), s.nav);
    }
    EXPECT_TRUE(dialogs.messages.empty());
    // Start the dump route from a fresh window state.
    wizard->serverPage()->cmdDestConnect->setEnabled(true);
  }
}

TEST_F(WizardWindow, EachSourceKindChoiceMakesANewSourceWithTheOptionsShown) {
  Next();
  Browse("/data/book.xls");
  Click(source().chkHeaders);
  Choose(source().cmbSource, 1);
  // Choosing the text kind makes a second source: the file name box is cleared, while the header
  // choice carries over to the new source.
  EXPECT_EQ(world.made, (std::vector<SourceKind>{SourceKind::Excel, SourceKind::Csv}));
  EXPECT_EQ(source().txtSrcFileName->text(), "");
  EXPECT_TRUE(source().cmbSeparator->isEnabled());
  EXPECT_TRUE(source().chkHeaders->isChecked());
  EXPECT_TRUE(current()->UseFirstLineForColumnNames());
  EXPECT_EQ(current()->Kind(), SourceKind::Csv);
  EXPECT_EQ(current()->FileName(), "");

  // Separator index to delimiter: 0 comma, 1 space, 2 tab, 3 semicolon; the list ends on Tab so
  // the switch back below can show the value travelling.
  const std::pair<int, std::string> separators[] = {{1, " "}, {2, "\t"}, {3, ";"}, {0, ","}, {2, "\t"}};
  for (const auto& [index, delimiter] : separators) {
    Choose(source().cmbSeparator, index);
    EXPECT_EQ(current()->Delimiter(), delimiter) << index;
  }

  // Back to Excel: the separator list is locked, but its value still reaches the new source.
  Choose(source().cmbSource, 0);
  EXPECT_EQ(current()->Kind(), SourceKind::Excel);
  EXPECT_FALSE(source().cmbSeparator->isEnabled());
  // The locked list still hands its tab to the third source made.
  EXPECT_EQ(current()->Delimiter(), "\t");
  EXPECT_EQ(world.made.size(), 3u);
}

TEST_F(WizardWindow, TheOneFileDialogRemembersItsNameAcrossPagesAndCancels) {
  Next();
  EXPECT_FALSE(source().chkHeaders->isEnabled());
  Browse(std::nullopt);  // never used yet: cancel gives the empty name
  EXPECT_EQ(source().txtSrcFileName->text(), "");
  EXPECT_FALSE(source().chkHeaders->isEnabled());

  Browse("/in/book.xls");
  EXPECT_EQ(source().txtSrcFileName->text(), "/in/book.xls");
  EXPECT_TRUE(source().chkHeaders->isEnabled());
  EXPECT_EQ(current()->FileName(), "/in/book.xls");

  Choose(source().cmbSource, 1);
  EXPECT_EQ(source().txtSrcFileName->text(), "");
  Browse(std::nullopt);  // a cancel brings back the name the dialog last held
  EXPECT_EQ(source().txtSrcFileName->text(), "/in/book.xls");
  EXPECT_EQ(current()->FileName(), "/in/book.xls");
  Browse("/in/data.csv");

  ASSERT_EQ(dialogs.fileRequests.size(), 4u);
  const auto& r = dialogs.fileRequests;
  EXPECT_EQ(r[0].title, "Select Excel data sheet");
  EXPECT_EQ(r[0].filter,
            "(Excel Files(*.xls;*.xlsx)|*.xls;*.xlsx|OpenDocument spreadsheets(*.ods;*.fods)|*.ods;*.fods");
  EXPECT_EQ(r[0].mode, FileDialogRequest::Mode::Open);
  // Each request opens with the last name the dialog returned: r[0] and r[1] start empty because
  // r[0] was cancelled, and r[2] and r[3] start with /in/book.xls even though the source kind
  // changed between them.
  EXPECT_EQ(r[0].fileName, "");
  EXPECT_EQ(r[1].fileName, "");
  EXPECT_EQ(r[2].title, "Select CSV file");
  EXPECT_EQ(r[2].filter,
            "CSV files(*.csv)|*.csv|Text files(*.txt;*.tsv)|*.txt;*.tsv|Compressed text files(*.gz;*.zip)|*.gz;*.zip|"
            "All files(*.*)|*.*");
  EXPECT_EQ(r[2].fileName, "/in/book.xls");
  EXPECT_EQ(r[3].fileName, "/in/book.xls");

  // The dump page proposes the source path plus ".sql"; a cancel keeps the proposal,
  // which the source page's next cancelled Browse then brings back.
  world.tables = {{"data.csv", {"1"}}};
  // From the source page the two Next clicks read /in/data.csv and then reach the dump page,
  // because destination 1 skips the server page.
  Choose(source().cmbDestination, 1);
  Next();
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Dump);
  dialogs.fileAnswers.push_back(std::nullopt);
  Click(dump().btnSqlScriptBrowse);
  ASSERT_EQ(dialogs.fileRequests.size(), 5u);
  EXPECT_EQ(r[4].mode, FileDialogRequest::Mode::Save);
  EXPECT_EQ(r[4].title, "Save SQL dump file as");
  EXPECT_EQ(r[4].filter, "SQL Files(*.sql)|*.sql|All Files(*.*)|*.*");
  // The proposal is the source path /in/data.csv with .sql appended, and the cancelled Save leaves
  // it in the text box.
  EXPECT_EQ(r[4].fileName, "/in/data.csv.sql");
  EXPECT_EQ(dump().txtSqlScriptFileName->text(), "/in/data.csv.sql");
  Back();
  Back();
  Browse(std::nullopt);
  EXPECT_EQ(source().txtSrcFileName->text(), "/in/data.csv.sql");
}

TEST_F(WizardWindow, NextWithoutAFileWarnsAndReadsNothing) {
  Next();
  Next();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Warning("Please browse for the required file")});
  ExpectOnlyPage(Screen::Source);
  // The warning stops Next before any source is opened, so the fake logs no read.
  EXPECT_EQ(world.recordSetReads, 0);
}

TEST_F(WizardWindow, ATextFileIsListedWithoutItsExtensionAndReadWithThePageOptions) {
  Next();
  Choose(source().cmbSource, 1);
  // Index 3 is the semicolon, which the read below receives.
  Choose(source().cmbSeparator, 3);
  LoadTables({{"data.txt", {"r1", "r2"}}}, "/home/u/data.txt");
  Click(source().chkHeaders);  // hidden page: out of reach
  ASSERT_EQ(world.reads.size(), 1u);
  EXPECT_EQ(world.reads[0].fileName, "/home/u/data.txt");
  EXPECT_EQ(world.reads[0].delimiter, ";");
  // The header box is read as it stood on the source page, never ticked, so the header flag is
  // false.
  EXPECT_FALSE(world.reads[0].header);
  EXPECT_EQ(Texts(sheets().lstSheets), std::vector<std::string>{"data"});
  EXPECT_EQ(Texts(sheets().lstTables), std::vector<std::string>{"data"});
  // The map key is the shortened name "data" too, and RecordSetFor finds the rows under it.
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"data", "data"}}));
  ASSERT_NE(wizard->RecordSetFor("data"), nullptr);
  EXPECT_EQ(Rows(*wizard->RecordSetFor("data")), (std::vector<std::string>{"r1", "r2"}));
}

TEST_F(WizardWindow, SheetsOfAWorkbookAreListedInOrderAllChecked) {
  LoadTables({{"Sheet1", {"1"}}, {"Sales 2004", {"2"}}, {"sheet1", {"3"}}});
  EXPECT_EQ(Texts(sheets().lstSheets), (std::vector<std::string>{"Sheet1", "Sales 2004", "sheet1"}));
  EXPECT_EQ(Texts(sheets().lstTables), (std::vector<std::string>{"Sheet1", "Sales 2004", "sheet1"}));
  EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(sheets().lstTables->currentRow(), 0);
  EXPECT_EQ(sheets().lstSheets->currentRow(), 0);
  EXPECT_EQ(wizard->dicSheets().Entries(),
            (Entries{{"Sheet1", "Sheet1"}, {"Sales 2004", "Sales 2004"}, {"sheet1", "sheet1"}}));
  EXPECT_EQ(wizard->rs().size(), 3u);
  // Three sheets cost one record-set read and one table-name read, not one read per sheet.
  EXPECT_EQ(world.recordSetReads, 1);
  EXPECT_EQ(world.tableNameReads, 1);
}

TEST_F(WizardWindow, ClearingCheckingAndRenamingKeepEachEntryWithItsOwnRecordSet) {
  LoadTables({{"A", {"a1", "a2"}}, {"B", {"b1"}}, {"C", {"c1", "c2", "c3"}}});
  ClickCheckBox(sheets().lstSheets, 1);
  EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, false, true}));
  // Clearing B removes its map entry; the row stays in both lists.
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"A", "A"}, {"C", "C"}}));

  sheets().lstSheets->setCurrentRow(1);
  QTest::keyClick(sheets().lstSheets, Qt::Key_Space);
  // Ticking B again with Space appends it after C instead of restoring its old place.
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"A", "A"}, {"C", "C"}, {"B", "B"}}));

  dialogs.inputAnswers.push_back("X");
  DoubleClick(sheets().lstTables, 2);
  ASSERT_EQ(dialogs.inputs.size(), 1u);
  // The prompt is the source name C, whatever the table is called; the rename then changes C's
  // value in place, keeping its position.
  EXPECT_EQ(dialogs.inputs[0].prompt, "C");
  EXPECT_EQ(dialogs.inputs[0].title, "Change Table Name");
  EXPECT_EQ(dialogs.inputs[0].initial, "C") << "the box starts with the current name";
  EXPECT_EQ(Texts(sheets().lstTables), (std::vector<std::string>{"A", "B", "X"}));
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"A", "A"}, {"C", "X"}, {"B", "B"}}));

  // Each entry, in map order, pairs with the rows of its own sheet.
  std::vector<std::vector<std::string>> paired;
  // Lookups go by source key, so map order A, C, B yields the rows of A, then C, then B.
  for (const auto& e : wizard->dicSheets().Entries()) paired.push_back(Rows(*wizard->RecordSetFor(e.key)));
  EXPECT_EQ(paired, (std::vector<std::vector<std::string>>{{"a1", "a2"}, {"c1", "c2", "c3"}, {"b1"}}));
  EXPECT_EQ(wizard->RecordSetFor("X"), nullptr) << "looked up by source name, not target name";
}

TEST_F(WizardWindow, RenameRules) {
  LoadTables({{"A", {"1"}}, {"B", {"2"}}});
  // A cleared row cannot be renamed.
  ClickCheckBox(sheets().lstSheets, 0);
  // Row 0 was cleared above, so the double-click asks nothing.
  DoubleClick(sheets().lstTables, 0);
  EXPECT_TRUE(dialogs.inputs.empty());
  // An empty answer (also Cancel) changes nothing.
  dialogs.inputAnswers.push_back("");
  DoubleClick(sheets().lstTables, 1);
  EXPECT_EQ(Texts(sheets().lstTables), (std::vector<std::string>{"A", "B"}));
  // A name stored as typed is taken; one the naming rule would change is
  // refused in the box, which shows the name the table would get, and the
  // user types again.
  const std::string longest(64, 'n');
  const std::string changed = SheetsPage::kNameChanged;
  // Five answers for one double-click: the box asks again after each refusal, so the first four
  // are logged as refusals and the fifth, "Sales 2004", is taken.
  dialogs.inputAnswers = {"  Sales 2004 ", longest + "x", "emoji \xF0\x9F\x98\x80", "tab\there", "Sales 2004"};
  DoubleClick(sheets().lstTables, 1);
  EXPECT_EQ(dialogs.inputs.back().prompt, "B");
  std::vector<std::pair<std::string, std::string>> refused;
  for (const auto& r : dialogs.refusals) refused.emplace_back(r.answer, r.why);
  // Each refusal reads kNameChanged plus the name the table would be stored under: blanks trimmed,
  // the 65-character name cut to 64, the character after "emoji " turned into "_", and the tab
  // turned into a space.
  EXPECT_EQ(refused, (std::vector<std::pair<std::string, std::string>>{{"  Sales 2004 ", changed + "Sales 2004"},
                                                                       {longest + "x", changed + longest},
                                                                       {"emoji \xF0\x9F\x98\x80", changed + "emoji _"},
                                                                       {"tab\there", changed + "tab here"}}));
  // Row 0 (A) is still cleared from above, so only B holds an entry.
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"B", "Sales 2004"}}));
  dialogs.inputAnswers = {longest};
  DoubleClick(sheets().lstTables, 1);
  EXPECT_EQ(dialogs.inputs.back().initial, "Sales 2004");
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"B", longest}})) << "64 characters are allowed";
  // Rename, clear, check again: the entry goes last under its new target name.
  dialogs.inputAnswers.push_back("T");
  // Ticking A appends it; A is renamed to T, then cleared and ticked again, and it comes back last
  // under T, so the rename outlives the clearing.
  ClickCheckBox(sheets().lstSheets, 0);
  DoubleClick(sheets().lstTables, 0);
  ClickCheckBox(sheets().lstSheets, 0);
  ClickCheckBox(sheets().lstSheets, 0);
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"B", longest}, {"A", "T"}}));
}

TEST(SheetsPageNames, TheRenameBoxTakesOnlyNamesTheTableIsStoredUnder) {
  const std::string changed = SheetsPage::kNameChanged;
  // An empty answer means the name is taken as typed; the 64-character limit counts characters, so
  // a name of 64 characters and 65 bytes is taken; a control character inside a name becomes a
  // space, trailing ones are dropped, and a name of blanks only gets kNameBlank.
  const std::pair<std::string, std::string> cases[] = {
      {"Sales 2004", ""},
      {"", ""},  // the box's cancel
      {std::string(64, 'x'), ""},
      {std::string(65, 'x'), changed + std::string(64, 'x')},
      {"\xC3\xA4" + std::string(63, 'x'), ""},  // 64 characters, 65 bytes
      {"\xE4\xB8\xAD\xE6\x96\x87", ""},
      {" leading blank", changed + "leading blank"},
      {"x ", changed + "x"},
      {"   ", SheetsPage::kNameBlank},
      {"a\xF0\x9F\x8D\xBA", changed + "a_"},
      {std::string("nul\0x", 5), changed + "nul x"},
      {"line\nbreak", changed + "line break"},
      {"c1\xC2\x85", changed + "c1"},
  };
  for (const auto& [name, why] : cases) EXPECT_EQ(SheetsPage::NameProblem(name), why) << name;
}

TEST_F(WizardWindow, TheTwoListsScrollAndSelectAsOneAndF2Renames) {
  std::vector<FakeTable> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back({"Sheet" + std::to_string(i), {"r"}});
  LoadTables(nine);
  QScrollBar* left = sheets().lstSheets->verticalScrollBar();
  QScrollBar* right = sheets().lstTables->verticalScrollBar();
  // At the fixture's window size nine rows are more than the list shows, so the scrolling below
  // has room to move.
  ASSERT_GT(right->maximum(), 0) << "nine rows must need scrolling";
  EXPECT_EQ(left->value(), 0);
  EXPECT_EQ(right->value(), 0) << "both open at the top";

  // Whichever list scrolls or moves, the other follows, row for row.
  right->setValue(right->maximum());
  // Moving the tables list's scroll bar moves the sheets list's scroll bar to the same value, and
  // the reverse holds at 682.
  EXPECT_EQ(left->value(), right->maximum());
  left->setValue(0);
  EXPECT_EQ(right->value(), 0);
  sheets().lstSheets->setFocus();
  // Eight Down presses move the sheet list from row 0 to row 8; the tables list follows the
  // current row and both scroll to the bottom.
  for (int row = 0; row < 8; ++row) QTest::keyClick(sheets().lstSheets, Qt::Key_Down);
  EXPECT_EQ(sheets().lstTables->currentRow(), 8);
  EXPECT_EQ(right->value(), right->maximum());
  EXPECT_EQ(left->value(), right->value());
  const QRect shownLeft = sheets().lstSheets->visualItemRect(sheets().lstSheets->item(8));
  const QRect shownRight = sheets().lstTables->visualItemRect(sheets().lstTables->item(8));
  EXPECT_EQ(shownLeft.top(), shownRight.top()) << "row 8 stands beside row 8";
  // A click on row 6 of the tables list makes row 6 current in the sheets list as well.
  QTest::mouseClick(sheets().lstTables->viewport(), Qt::LeftButton, {},
                    sheets().lstTables->visualItemRect(sheets().lstTables->item(6)).center());
  EXPECT_EQ(sheets().lstSheets->currentRow(), 6);

  // F2 renames the selected table, wherever the focus is on the page.
  dialogs.inputAnswers.push_back("Seventh");
  // F2 is sent to the sheets list, not the tables list, and still renames row 6, whose source name
  // is Sheet7.
  QTest::keyClick(sheets().lstSheets, Qt::Key_F2);
  ASSERT_EQ(dialogs.inputs.size(), 1u);
  EXPECT_EQ(dialogs.inputs[0].prompt, "Sheet7");
  EXPECT_EQ(sheets().lstTables->item(6)->text(), "Seventh");
  ASSERT_NE(wizard->dicSheets().Find("Sheet7"), nullptr);
  EXPECT_EQ(*wizard->dicSheets().Find("Sheet7"), "Seventh");
}

TEST_F(WizardWindow, EmptySheetsStartUntickedAndCanBeTicked) {
  LoadTables({{"Data", {"1"}}, {"Empty", {}}, {"More", {"2", "3"}}});
  EXPECT_EQ(Texts(sheets().lstSheets), (std::vector<std::string>{"Data", "Empty", "More"}));
  // A sheet with no rows starts unticked and gets no map entry, yet it keeps its record set, which
  // RecordSetFor returns once the sheet is ticked.
  EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"Data", "Data"}, {"More", "More"}}));
  ClickCheckBox(sheets().lstSheets, 1);
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"Data", "Data"}, {"More", "More"}, {"Empty", "Empty"}}));
  ASSERT_NE(wizard->RecordSetFor("Empty"), nullptr);
  EXPECT_TRUE(Rows(*wizard->RecordSetFor("Empty")).empty());
}

TEST_F(WizardWindow, BackAndNextKeepTheChoicesUntilTheFileOrAnOptionChanges) {
  const std::vector<FakeTable> tables{{"A", {"a"}}, {"B", {"b"}}, {"C", {"c"}}};
  // Clear A, rename C, tick A again: the order of the choices is kept too.
  const auto choose = [&] {
    // After clearing A, renaming C to X, clearing B and ticking A again, the map holds C then A.
    ClickCheckBox(sheets().lstSheets, 0);
    dialogs.inputAnswers.push_back("X");
    DoubleClick(sheets().lstTables, 2);
    ClickCheckBox(sheets().lstSheets, 1);
    ClickCheckBox(sheets().lstSheets, 0);
    ASSERT_EQ(wizard->dicSheets().Entries(), (Entries{{"C", "X"}, {"A", "A"}}));
  };
  const Entries fresh{{"A", "A"}, {"B", "B"}, {"C", "C"}};
  struct Case {
    const char* change;
    std::function<void()> act;
    bool kept;
  };
  // The choices survive only while file and options stay as they were; switching the kind clears
  // the file name, so that case browses the same file again before Next.
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"the same file browsed again", [&] { Browse("/data/book.xls"); }, true},
      {"the header option", [&] { Click(source().chkHeaders); }, false},
      {"another file", [&] { Browse("/data/other.xls"); }, false},
      {"the source kind and back",
       [&] {
         Choose(source().cmbSource, 1);
         Choose(source().cmbSource, 0);
         Browse("/data/book.xls");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case opens a new window so the choices start from a fresh read; `world` still holds the
    // same three tables.
    OpenWindow(FakeFactory(world));
    LoadTables(tables);
    choose();
    const RecordSetArray old = wizard->rs();
    Back();
    c.act();
    Next();
    ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
    // The record sets are compared as pointers: even when the choices are kept, new ones are made.
    EXPECT_NE(wizard->rs()[0], old[0]) << "the file is read afresh all the same";
    if (c.kept) {
      EXPECT_EQ(Texts(sheets().lstTables), (std::vector<std::string>{"A", "B", "X"}));
      EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, false, true}));
      EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"C", "X"}, {"A", "A"}}));
      EXPECT_EQ(Rows(*wizard->RecordSetFor("C")), std::vector<std::string>{"c"});
    } else {
      EXPECT_EQ(Texts(sheets().lstTables), (std::vector<std::string>{"A", "B", "C"}));
      EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, true, true}));
      EXPECT_EQ(wizard->dicSheets().Entries(), fresh);
    }
  }
}

TEST_F(WizardWindow, ReadingAgainClosesTheOldRecordSetsAndStartsPageTwoAfresh) {
  LoadTables({{"A", {"1"}}, {"B", {"2"}}});
  ClickCheckBox(sheets().lstSheets, 0);
  dialogs.inputAnswers.push_back("renamed");
  DoubleClick(sheets().lstTables, 1);
  const RecordSetArray old = wizard->rs();
  // Each fake table has a row, so before the new read its record set is not at its end.
  ASSERT_FALSE(old[0]->Eof());

  Back();
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"B", "renamed"}})) << "Back keeps the map";
  world.tables = {{"A", {"1"}}, {"B", {"2"}}, {"C", {"3"}}};
  Next();
  ExpectOnlyPage(Screen::Sheets);
  // The test sees the old record sets as closed by finding both at their end.
  EXPECT_TRUE(old[0]->Eof() && old[1]->Eof()) << "closed";
  EXPECT_NE(wizard->rs()[0], old[0]);
  EXPECT_EQ(Texts(sheets().lstTables), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Checks(sheets().lstSheets), (std::vector<bool>{true, true, true}));
  // Same file and options, but the read now yields a third table, and the page starts afresh with
  // every sheet ticked.
  EXPECT_EQ(wizard->dicSheets().Entries(), (Entries{{"A", "A"}, {"B", "B"}, {"C", "C"}}));
}

TEST_F(WizardWindow, ASourceWithNoReadableTableKeepsTheWizardOnPageOne) {
  LoadTables({{"A", {"1"}}});
  Back();
  // The third field of this fake table makes the read fail; the only message shown is the source's
  // own "File already in use!".
  world.tables = {{"B", {}, true}};
  Next();
  ExpectOnlyPage(Screen::Source);
  // Only the source's own message; the lists keep what they held.
  EXPECT_EQ(dialogs.messages,
            (std::vector<ShownMessage>{{"File already in use!", MessageIcon::Error, MessageButtons::Ok}}));
  EXPECT_EQ(Texts(sheets().lstSheets), std::vector<std::string>{"A"});
  // The sheets list keeps the old row A, but the map is already empty.
  EXPECT_EQ(wizard->dicSheets().Count(), 0u);

  dialogs.messages.clear();
  world.tables = {};
  // A raised Error shows its description in a plain box with no icon, and the wizard stays on page
  // one.
  world.raise = Error(-2147467259, "Workbook", "The file is not a workbook.");
  Next();
  ExpectOnlyPage(Screen::Source);
  EXPECT_EQ(dialogs.messages,
            (std::vector<ShownMessage>{{"The file is not a workbook.", MessageIcon::None, MessageButtons::Ok}}));

  world.raise.reset();
  world.tables = {{"Z", {"z"}}};
  Next();
  ExpectOnlyPage(Screen::Sheets);
  EXPECT_EQ(Texts(sheets().lstSheets), std::vector<std::string>{"Z"});
}

TEST_F(WizardWindow, PageTwoNeedsACheckedSheetAndShowsTheTableExistsChoiceOnlyForMySql) {
  LoadTables({{"A", {"1"}}, {"B", {"2"}}, {"C", {"3"}}});
  EXPECT_TRUE(sheets().Frame1->isVisible());
  // Each of the three rows is clicked once, clearing all of them, so Next warns; ticking C alone
  // is then enough.
  for (int row = 0; row < 3; ++row) ClickCheckBox(sheets().lstSheets, row);
  Next();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Warning("Please select at least one sheet")});
  ExpectOnlyPage(Screen::Sheets);
  ClickCheckBox(sheets().lstSheets, 2);
  Next();
  ExpectOnlyPage(Screen::Server);

  Back();
  Back();
  // With destination 1 the sheets page hides Frame1 and Next goes to the dump page instead of the
  // server page.
  Choose(source().cmbDestination, 1);
  Next();
  ExpectOnlyPage(Screen::Sheets);
  EXPECT_FALSE(sheets().Frame1->isVisible());
  Next();
  ExpectOnlyPage(Screen::Dump);
}

TEST_F(WizardWindow, ServerPageRefusesNextUntilConnected) {
  LoadTables({{"A", {"1"}}});
  Next();
  Next();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Warning("Please click connect to MySQL server first")});
  ExpectOnlyPage(Screen::Server);
  ActAsConnected();
  Next();
  ExpectOnlyPage(Screen::Finish);
}

TEST_F(WizardWindow, EnterPressesThePagesDefaultButtonOrTheFocusedOne) {
  wizard->activateWindow();
  // Return on the intro page presses its default button, Next.
  QTest::keyClick(wizard->introPage(), Qt::Key_Return);
  ExpectOnlyPage(Screen::Source);
  // Keypad Enter in the source kind list also presses Next, which warns because no file has been
  // chosen yet.
  QTest::keyClick(source().cmbSource, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Warning("Please browse for the required file")});
  ExpectOnlyPage(Screen::Source);
  dialogs.fileAnswers.push_back(std::string("/data/book.xls"));
  // Return on the focused Browse button presses that button instead of the default.
  QTest::keyClick(source().cmdOpen, Qt::Key_Return);
  EXPECT_EQ(source().txtSrcFileName->text(), "/data/book.xls") << "Enter on Browse browses";
  world.tables = {{"A", {"1"}}};
  // Return on the header check box falls through to Next, which reads the file and moves on.
  QTest::keyClick(source().chkHeaders, Qt::Key_Return);
  ExpectOnlyPage(Screen::Sheets);
  QTest::keyClick(sheets().lstSheets, Qt::Key_Return);
  ExpectOnlyPage(Screen::Server);

  // Connect while the page is not connected: Enter in the password box connects.
  dialogs.messages.clear();
  // With no port Connect stops at its own check, so Enter in the password box can be shown to
  // connect without a server.
  server().txtDestPortNumber->clear();
  QTest::keyClick(server().txtDestPassword, Qt::Key_Return);
  EXPECT_EQ(dialogs.messages,
            (std::vector<ShownMessage>{{"Please enter port number!", MessageIcon::Information, MessageButtons::Ok}}));
  ExpectOnlyPage(Screen::Server);
  EXPECT_EQ(server().DefaultButton(), server().cmdDestConnect);
  ActAsConnected();
  // Once connected the page has no default button, yet Return in the database list still moves on
  // to the Finish page.
  EXPECT_EQ(server().DefaultButton(), nullptr);
  QTest::keyClick(server().cmbDestExistingDatabase, Qt::Key_Return);
  ExpectOnlyPage(Screen::Finish);
  EXPECT_EQ(finish().DefaultButton(), finish().cmdGenerate);
}

TEST_F(WizardWindow, EveryButtonHasAMnemonicOfItsOwnOnItsPage) {
  LoadTables({{"A", {"1"}}});
  for (Screen page : {Screen::Source, Screen::Server, Screen::Dump, Screen::Finish}) {
    std::vector<QAbstractButton*> buttons;
    for (int i = 0; i < 5; ++i) buttons.push_back(wizard->cmdNav(i));
    // The frames are searched as widget trees, so each listed page is checked without being shown;
    // only a page's push buttons are added to the five navigation buttons.
    for (QPushButton* b : wizard->fraStep(Index(page))->findChildren<QPushButton*>()) buttons.push_back(b);
    std::set<int> keys;
    for (QAbstractButton* b : buttons) {
      const QKeySequence key = QKeySequence::mnemonic(b->text());
      EXPECT_FALSE(key.isEmpty()) << b->text().toStdString();
      // toCombined reduces each mnemonic key to an int, so a failed insert means two buttons on
      // one page share a key.
      EXPECT_TRUE(keys.insert(key[0].toCombined()).second) << "clash: " << b->text().toStdString();
    }
  }
  // Captions read as before, less the marks.
  EXPECT_EQ(wizard->cmdNav(3)->text().remove('&'), "Next >>");
  EXPECT_EQ(server().cmdDestConnect->text().remove('&'), "Connect");
}

TEST_F(WizardWindow, LongPathsShowTheirStartAndFileNameWithTheWholePathAsTooltip) {
  Next();
  const std::string longPath = "/home/ann/" + std::string(120, 'f') + "/quarterly sales.xls";
  for (const std::string& path : {std::string("/in/book.xls"), longPath}) {
    SCOPED_TRACE(path);
    Browse(path);
    // ShownText is what the box draws; text() and the tooltip keep the whole path.
    const QString shown = source().txtSrcFileName->ShownText();
    EXPECT_EQ(source().txtSrcFileName->text().toStdString(), path) << "the value is the whole path";
    EXPECT_EQ(source().txtSrcFileName->toolTip().toStdString(), path);
    EXPECT_LE(source().txtSrcFileName->fontMetrics().horizontalAdvance(shown), source().txtSrcFileName->width());
    if (path == longPath) {
      EXPECT_TRUE(shown.startsWith("/home/ann/")) << shown.toStdString();
      EXPECT_TRUE(shown.endsWith("quarterly sales.xls")) << shown.toStdString();
      // A long path is shortened in the middle with the U+2026 ellipsis, keeping its start and the
      // file name.
      EXPECT_TRUE(shown.contains(QChar(0x2026)));
    } else {
      EXPECT_EQ(shown.toStdString(), path);
    }
  }
}

TEST_F(WizardWindow, AFileDroppedOnPageZeroOrOneBecomesTheSourceFile) {
  // The drop is sent only if the drag-enter event was accepted; the lambda returns whether the
  // drop was accepted.
  const auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = wizard->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(wizard.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(wizard.get(), &dropped);
    return dropped.isAccepted();
  };
  // A drop on the intro page moves the wizard to the source page and sets the file as if it had
  // been browsed.
  EXPECT_TRUE(drop({QUrl::fromLocalFile("/in/book.xls")}));
  ExpectOnlyPage(Screen::Source);
  EXPECT_EQ(source().txtSrcFileName->text(), "/in/book.xls");
  EXPECT_EQ(current()->FileName(), "/in/book.xls");
  EXPECT_TRUE(source().chkHeaders->isEnabled());

  // Two files at once and a link that is not a local file are refused at drag-enter.
  EXPECT_FALSE(drop({QUrl::fromLocalFile("/in/a.xls"), QUrl::fromLocalFile("/in/b.xls")})) << "one file at a time";
  EXPECT_FALSE(drop({QUrl("https://example.org/book.xls")}));
  EXPECT_TRUE(drop({QUrl::fromLocalFile("/in/other.xls")}));
  EXPECT_EQ(source().txtSrcFileName->text(), "/in/other.xls");

  world.tables = {{"A", {"1"}}};
  Next();
  ExpectOnlyPage(Screen::Sheets);
  // Once the file has been read onto the sheets page, drops are refused and the name stays.
  EXPECT_FALSE(drop({QUrl::fromLocalFile("/in/late.xls")})) << "page 2 stands on the file read";
  EXPECT_EQ(source().txtSrcFileName->text(), "/in/other.xls");
  EXPECT_TRUE(dialogs.fileRequests.empty());
}

TEST_F(WizardWindow, AFileOfTheOtherKindIsNamedAndReadAsWhatItIsWhenTheUserAgrees) {
  const tabulift::test_support::TempFolder dir;
  // a workbook under a text name
  const std::string workbook = dir.Write("sales.csv", std::string("PK\x03\x04", 4) + std::string(60, '\0'));
  const std::string text = dir.Write("data.csv", "a,b\n1,2\n");
  // A workbook's name wins over what it holds: its own reader says what is wrong.
  const std::string textAsWorkbook = dir.Write("book.xlsx", "a,b\n1,2\n");
  struct Case {
    int kind;
    std::string file;
    std::optional<MessageAnswer> answer;  // none: no question
    int kindAfter;
    bool read;
  };
  // Kind 0 is the workbook kind and 1 the text kind. A file whose contents belong to the other
  // kind brings a question, and Yes switches the kind and reads while No stays unread on page one;
  // a missing file or one with a workbook name brings no question.
  const Case cases[] = {
      {1, workbook, MessageAnswer::Yes, 0, true},   {1, workbook, MessageAnswer::No, 1, false},
      {0, text, MessageAnswer::Yes, 1, true},       {0, text, MessageAnswer::No, 0, false},
      {0, workbook, std::nullopt, 0, true},         {1, text, std::nullopt, 1, true},
      {1, "/not/there.csv", std::nullopt, 1, true}, {0, textAsWorkbook, std::nullopt, 0, true},
  };
  world.tables = {{"A", {"1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " as " + std::to_string(c.kind));
    OpenWindow(FakeFactory(world));
    Next();
    Choose(source().cmbSource, c.kind);
    Browse(c.file);
    dialogs.messages.clear();
    // An answer is queued only where a question is expected, so an unexpected question would find
    // no answer waiting.
    if (c.answer) dialogs.answers.push_back(*c.answer);
    world.reads.clear();
    Next();
    if (c.answer) {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      // The question names the kind the file holds, not the kind chosen.
      EXPECT_EQ(dialogs.messages[0],
                (ShownMessage{SourcePage::KindQuestion(c.file, c.kind == 0 ? SourceKind::Csv : SourceKind::Excel),
                              MessageIcon::Question, MessageButtons::YesNo}));
    } else {
      EXPECT_TRUE(dialogs.messages.empty());
    }
    EXPECT_EQ(source().cmbSource->currentIndex(), c.kindAfter);
    EXPECT_EQ(current()->Kind(), c.kindAfter == 0 ? SourceKind::Excel : SourceKind::Csv);
    EXPECT_EQ(source().txtSrcFileName->text().toStdString(), c.file) << "the file stays chosen";
    EXPECT_EQ(world.reads.size(), c.read ? 1u : 0u);
    if (c.read && !world.reads.empty()) {
      EXPECT_EQ(world.reads[0].fileName, c.file);
    }
    ExpectOnlyPage(c.read ? Screen::Sheets : Screen::Source);
  }
  // The question names only the file's base name, not its folder.
  EXPECT_EQ(SourcePage::KindQuestion("/x/sales.csv", SourceKind::Excel),
            "sales.csv is an Excel workbook, not a text file. Read it as Excel?");
  EXPECT_EQ(SourcePage::KindQuestion("/x/book.xlsx", SourceKind::Csv),
            "book.xlsx is a text file, not an Excel workbook. Read it as CSV?");
}

TEST_F(WizardWindow, DumpPageChecksMoveTheFocus) {
  Choose(source().cmbDestination, 1);
  LoadTables({{"A", {"1"}}});
  Next();
  ExpectOnlyPage(Screen::Dump);
  wizard->activateWindow();
  Next();
  // The warning puts the focus in the empty file box.
  EXPECT_EQ(dialogs.messages.back(), Warning("Please browse for destination file"));
  EXPECT_EQ(wizard->focusWidget(), dump().txtSqlScriptFileName);

  dump().txtSqlScriptFileName->setText("/tmp/x.sql");
  Click(dump().chkCreateDatabaseStatement);
  EXPECT_TRUE(dump().txtDatabaseScriptFileName->isEnabled());
  // Ticking the check box enables the database name box and moves the focus into it.
  EXPECT_EQ(wizard->focusWidget(), dump().txtDatabaseScriptFileName);
  QTest::keyClicks(dump().txtDatabaseScriptFileName, "   ");
  Next();
  EXPECT_EQ(dialogs.messages.back(),
            Warning("Please enter database name which will be included in the 'Create Database' statement"));
  // A name of three blanks counts as empty, and this time the focus goes to the check box, not to
  // the name box.
  EXPECT_EQ(wizard->focusWidget(), dump().chkCreateDatabaseStatement);
  ExpectOnlyPage(Screen::Dump);

  QTest::keyClicks(dump().txtDatabaseScriptFileName, "a_name_longer_than_twenty");
  EXPECT_EQ(dump().txtDatabaseScriptFileName->text().size(), 20);
  Click(dump().chkCreateDatabaseStatement);
  EXPECT_FALSE(dump().txtDatabaseScriptFileName->isEnabled());
  // The box takes at most 20 characters, so the three blanks plus the first 17 typed characters
  // stay.
  EXPECT_EQ(dump().txtDatabaseScriptFileName->text().toStdString(), "   a_name_longer_tha");
  Next();
  // With the check box cleared the name is no longer checked and Next passes; only the two
  // warnings above were shown.
  ExpectOnlyPage(Screen::Finish);
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(WizardWindow, PagesOutOfSightTakeNoInputAndKeepTheirValues) {
  Next();
  Choose(source().cmbSource, 1);
  Choose(source().cmbSeparator, 2);
  LoadTables({{"t.csv", {"1"}}}, "/x/t.csv");
  QComboBox* kind = source().cmbSource;
  kind->setFocus();
  // The hidden source page cannot take the focus, so the Up key is lost: the kind stays at index 1
  // and no third source is made.
  EXPECT_FALSE(kind->hasFocus());
  QTest::keyClick(kind, Qt::Key_Up);
  EXPECT_EQ(kind->currentIndex(), 1);
  EXPECT_EQ(world.made.size(), 2u);
  Back();
  EXPECT_EQ(source().txtSrcFileName->text(), "/x/t.csv");
  EXPECT_EQ(source().cmbSeparator->currentText(), "Tab");
  EXPECT_EQ(source().cmbSource->currentText(), "CSV");
}

TEST_F(WizardWindow, F1OpensTheHelpOfThePageFromAnyControlAndTheKeyStillArrives) {
  // The spy counts F1 presses that reach the control and returns false so they go on to it.
  struct KeySpy : QObject {
    int f1 = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) ++f1;
      return false;
    }
  };
  LoadTables({{"A", {"1"}}});
  // LoadTables left the wizard on the sheets page; two Backs return it to the intro so each case
  // can walk forward.
  Back();
  Back();
  struct Case {
    Screen page;
    QWidget* control;
    const char* caption;
  };
  // The captions are matched exactly, including the leading blank of the first.
  const Case cases[] = {{Screen::Intro, wizard->cmdNav(3), " Main window Help"},
                        {Screen::Source, source().cmbSource, "Select Direction"},
                        {Screen::Sheets, sheets().lstSheets, "Select Sheets"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    while (wizard->currentScreen() < c.page) Next();
    ASSERT_EQ(wizard->currentScreen(), c.page);
    KeySpy spy;
    c.control->installEventFilter(&spy);
    // The modal check runs while the help window is open: help opens before the key reaches the
    // control, and the key arrives once Escape has closed the window.
    WhileModal([&] { QTest::keyClick(c.control, Qt::Key_F1); },
               [&](QWidget* modal) {
                 EXPECT_EQ(modal, wizard->helpWindow());
                 EXPECT_EQ(modal->windowTitle().toStdString(), c.caption);
                 EXPECT_EQ(spy.f1, 0) << "help comes first";
                 QTest::keyClick(wizard->helpWindow()->Text1, Qt::Key_Escape);
               });
    EXPECT_FALSE(wizard->helpWindow()->isVisible());
    EXPECT_EQ(spy.f1, 1);
    c.control->removeEventFilter(&spy);
  }
}

TEST_F(WizardWindow, HelpButtonShowsTheTextForThePageAndDestination) {
  LoadTables({{"A", {"1"}}});
  const auto expectHelp = [&](const HelpContent& expected) {
    WhileModal([&] { Click(wizard->cmdNav(0)); },
               [&](QWidget* modal) {
                 auto* help = qobject_cast<frmHelp*>(modal);
                 ASSERT_NE(help, nullptr);
                 EXPECT_EQ(help->windowTitle().toStdString(), expected.caption);
                 // Line breaks in the expected text are reduced from CR LF to LF to match the
                 // plain text of the box, and both sides get the same trailing LF.
                 EXPECT_EQ(help->Text1->toPlainText().toStdString() + "\n",
                           QString::fromStdString(expected.text).replace("\r\n", "\n").toStdString() + "\n");
                 EXPECT_TRUE(help->Text1->isReadOnly());
                 EXPECT_EQ(help->size(), QSize(402, 206));
                 EXPECT_TRUE(help->isModal());
                 QTest::keyClick(help, Qt::Key_Escape);
               });
  };
  // Help content 2 differs by destination; on the dump route Next from the sheets page reaches the
  // dump page, whose help is content 4.
  expectHelp(BuildHelpContent(2, true));
  Back();
  Choose(source().cmbDestination, 1);
  Next();
  expectHelp(BuildHelpContent(2, false));
  EXPECT_NE(BuildHelpContent(2, true).text, BuildHelpContent(2, false).text);
  Next();
  expectHelp(BuildHelpContent(4, false));
}

TEST_F(WizardWindow, CancelAndTheCloseBoxAskBeforeEnding) {
  LoadTables({{"A", {"1"}}});
  const ShownMessage question{"Are yo sure you want to exit?", MessageIcon::None, MessageButtons::YesNo};
  dialogs.answers = {MessageAnswer::No, MessageAnswer::No};
  // Cancel and the close box both ask; with No twice the window stays on its page with its lists
  // and the program is not ended.
  Click(wizard->cmdNav(1));
  wizard->close();
  EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{question, question}));
  EXPECT_TRUE(wizard->isVisible());
  ExpectOnlyPage(Screen::Sheets);
  EXPECT_EQ(Texts(sheets().lstSheets), std::vector<std::string>{"A"});
  EXPECT_EQ(dialogs.endProgramCalls, 0);

  dialogs.answers = {MessageAnswer::Yes};
  // Yes ends the program through the dialogs and the window is closed.
  wizard->close();
  EXPECT_EQ(dialogs.endProgramCalls, 1);
  EXPECT_FALSE(wizard->isVisible());
}

TEST_F(WizardWindow, FinishBeforeAnyRunAsksAndAfterARunEndsAtOnce) {
  const ShownMessage question{"The conversion has not been started. Exit anyway?", MessageIcon::Question,
                              MessageButtons::YesNo};
  LoadTables({{"A", {"1"}}});
  Back();
  Choose(source().cmbDestination, 1);
  Next();
  Next();
  const tabulift::test_support::TempFolder dir;
  dump().txtSqlScriptFileName->setText(QString::fromStdString(dir.Path("a.sql")));
  Next();
  ExpectOnlyPage(Screen::Finish);
  dialogs.answers = {MessageAnswer::No};
  // No run has been made yet, so Finish asks, and No keeps the wizard on the Finish page.
  Click(wizard->cmdNav(4));
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{question});
  EXPECT_EQ(dialogs.endProgramCalls, 0);
  ExpectOnlyPage(Screen::Finish);
  EXPECT_TRUE(wizard->isVisible());

  // Generate writes the dump to the temporary folder; after this run Finish ends the program
  // without a question.
  Click(finish().cmdGenerate);
  ASSERT_EQ(dialogs.messages.back().text, "Transfer completed successfully!");
  dialogs.messages.clear();
  Click(wizard->cmdNav(4));
  EXPECT_EQ(dialogs.endProgramCalls, 1);
  EXPECT_TRUE(dialogs.messages.empty()) << "a run has been made: no question";

  // Yes to the question ends the program.
  OpenWindow(FakeFactory(world));
  LoadTables({{"A", {"1"}}});
  Next();
  ActAsConnected();
  Next();
  dialogs.answers = {MessageAnswer::Yes};
  Click(wizard->cmdNav(4));
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{question});
  EXPECT_EQ(dialogs.endProgramCalls, 2);
}

TEST_F(WizardWindow, TheHeaderLinkOpensTheProjectPage) {
  EXPECT_FALSE(wizard->Image2()->toolTip().isEmpty());
  // The header image opens the project page through the dialogs and leaves the wizard on the intro
  // page.
  Click(wizard->Image2());
  EXPECT_EQ(dialogs.urls, std::vector<std::string>{kProjectWebPage});
  ExpectOnlyPage(Screen::Intro);
}

}  // namespace
