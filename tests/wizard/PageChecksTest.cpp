// Each page answers Next for itself and hands its values on as one struct;
// here the pages stand alone, without the window.
#include <gtest/gtest.h>
#include <QTest>

#include "FakeSources.h"
#include "Modal.h"
#include "ScriptedDialogs.h"
#include "sources/SourceKind.h"
#include "support/TempFolder.h"
#include "wizard/DumpPage.h"
#include "wizard/ServerPage.h"
#include "wizard/SheetsPage.h"
#include "wizard/SourcePage.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

class SourcePageAlone : public ::testing::Test {
 protected:
  // Puts every list on its first entry, the state the expectations below start from.
  SourcePageAlone() { page.SelectFirstEntries(); }

  FakeWorld world;
  ScriptedDialogs dialogs;
  // Filled by the page with the source it builds; the read callback's argument is expected to be
  // this very object.
  std::unique_ptr<ISource> current;
  bool readAnswer = true;
  struct Read {
    ISource* source;
    bool csvNames;
  };
  std::vector<Read> reads;
  // The read callback records each source and flag it gets, so tests can see whether and how the
  // page read; page is declared last, after everything it uses.
  SourcePage page{current, FakeFactory(world),
                  [this](ISource& source, bool csvNames) {
                    reads.push_back({&source, csvNames});
                    return readAnswer;
                  },
                  dialogs};
};

TEST_F(SourcePageAlone, NextNeedsAFileThatReadsAndReadsTheCurrentSourceAsItsKindNamesTables) {
  struct Case {
    int kind;
    const char* file;
    bool reads;
    bool goOn;
    const char* why;
  };
  const Case cases[] = {
      {0, "", true, false, SourcePage::kBrowseForFile},
      {1, "", true, false, SourcePage::kBrowseForFile},
      {0, "/d/book.xls", false, false, ""},  // the reader has told the user why
      {0, "/d/book.xls", true, true, ""},
      {1, "/d/data.csv", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " '" + c.file + "'");
    reads.clear();
    page.SelectSourceKind(c.kind);
    page.txtSrcFileName->setText(QString::fromUtf8(c.file));
    readAnswer = c.reads;
    const Verdict v = page.MayGoOn();
    EXPECT_EQ(v.goOn, c.goOn);
    EXPECT_EQ(v.why, c.why);
    EXPECT_EQ(v.focus, nullptr);
    // An empty file name means no read at all; otherwise exactly one read of the current source,
    // with first-line names only for text files.
    if (*c.file == '\0') {
      EXPECT_TRUE(reads.empty()) << "nothing is read without a file";
    } else {
      ASSERT_EQ(reads.size(), 1u);
      EXPECT_EQ(reads[0].source, current.get());
      EXPECT_EQ(reads[0].csvNames, c.kind == 1);
    }
  }
  // The page returns reasons but never shows messages itself.
  EXPECT_TRUE(dialogs.messages.empty()) << "the navigation shows the reason, not the page";
}

TEST_F(SourcePageAlone, SettingsAreWhatTheControlsShow) {
  // Defaults: workbook, server route, no file, no header row, comma separator.
  EXPECT_EQ(page.Settings(), (SourceSettings{SourceKind::Excel, Destination::MySql, "", false, ","}));
  page.SelectSourceKind(1);
  page.cmbDestination->setCurrentIndex(1);
  page.txtSrcFileName->setText(QStringLiteral("/x/t.csv"));
  page.chkHeaders->setChecked(true);
  page.SelectSeparator(2);
  // Kind 1 is text, destination 1 the dump route and separator 2 a tab; choosing a separator also
  // marks it as set by hand.
  SourceSettings chosen{SourceKind::Csv, Destination::DumpFile, "/x/t.csv", true, "\t"};
  chosen.separatorByHand = true;
  EXPECT_EQ(page.Settings(), chosen);
  // Separator 3 is a semicolon.
  page.SelectSeparator(3);
  EXPECT_EQ(page.Settings().separator, ";");
}

// The page over the real readers, reading files that real programs wrote.
class SourcePageReadingText : public ::testing::Test {
 protected:
  SourcePageReadingText() { page.SelectFirstEntries(); }

  // The file as the Browse button takes it, the header box unticked as the
  // user would (the first row is read as data), then Next.
  Verdict ChooseAndGoOn(const std::string& fixture) {
    // The scripted file dialog answers the Browse click with this fixture path.
    dialogs.fileAnswers.push_back(std::string(TABULIFT_FIXTURES) + "/csv/" + fixture);
    QTest::mouseClick(page.cmdOpen, Qt::LeftButton);
    // Unticked after the click, because a detected header ticks the box; the first row then reads
    // as data.
    page.chkHeaders->setChecked(false);
    return page.MayGoOn();
  }
  // Returns -1 when no entry has this label.
  int IndexOf(const char* label) const { return page.cmbEncoding->findText(QString::fromUtf8(label)); }
  // Text of the second field in the current row of the first set; throws if nothing was read.
  std::string FirstValue() const { return std::string(sets.at(0)->Fields(1).Value.text); }

  ScriptedDialogs dialogs;
  std::unique_ptr<ISource> current;
  RecordSetArray sets;
  // Real readers this time; the read counts as good only when exactly one record set comes back
  // and it is non-null.
  SourcePage page{current, ReaderFactory(dialogs),
                  [this](ISource& source, bool) {
                    sets = source.GetSourceRecordSets();
                    return sets.size() == 1 && sets[0];
                  },
                  dialogs};
};

TEST_F(SourcePageReadingText, TheEncodingListReachesTheTextSourceAndWhatWasReadIsShownBesideIt) {
  QStringList offered;
  for (int i = 0; i < page.cmbEncoding->count(); ++i) offered << page.cmbEncoding->itemText(i);
  EXPECT_EQ(offered.join(QStringLiteral(", ")).toStdString(),
            "Automatic, UTF-8, UTF-16, Windows-1252, Windows-1251, Windows-1250, ISO-8859-1, ISO-8859-2, "
            "ISO-8859-15, Mac Roman, Shift-JIS, GB18030");
  // The box stays off for workbooks and turns on for text sources, which start on automatic
  // detection.
  EXPECT_FALSE(page.cmbEncoding->isEnabled()) << "workbooks say their own encoding";
  page.SelectSourceKind(1);
  EXPECT_TRUE(page.cmbEncoding->isEnabled());
  EXPECT_EQ(current->Encoding(), "auto");

  // Automatic: a Russian Windows export, read in its code page, and said so.
  ASSERT_TRUE(ChooseAndGoOn("python_cp1251.csv").goOn);
  EXPECT_EQ(FirstValue(), "Имя");
  EXPECT_EQ(page.lblEncodingRead->text().toStdString(), "Read as WINDOWS-1251 (Automatic)");

  // Chosen by hand: Mac Roman, which the detector does not tell apart.
  page.SelectEncoding(IndexOf("Mac Roman"));
  EXPECT_EQ(current->Encoding(), "MACINTOSH");
  EXPECT_EQ(page.Settings().encoding, "MACINTOSH");
  // Changing the encoding clears the read-as label until the next read.
  EXPECT_EQ(page.lblEncodingRead->text().toStdString(), "") << "what was read before no longer holds";
  ASSERT_TRUE(ChooseAndGoOn("python_mac_roman.csv").goOn);
  EXPECT_EQ(FirstValue(), "Name");
  // Three MoveNext calls step to the fourth row.
  for (int row = 0; row < 3; ++row) sets.at(0)->MoveNext();
  EXPECT_EQ(FirstValue(), "Größe • ≠");
  EXPECT_EQ(page.lblEncodingRead->text().toStdString(), "Read as MACINTOSH");

  // A new text source keeps the choice on the page.
  page.SelectSourceKind(0);
  page.SelectSourceKind(1);
  // Switching kinds builds a new text source, which picks up the encoding the page still shows.
  EXPECT_EQ(current->Encoding(), "MACINTOSH");

  // Mostly UTF-8 with a stray byte: refused, with where, and nothing shown as read.
  page.SelectEncoding(IndexOf("Automatic"));
  dialogs.messages.clear();
  EXPECT_FALSE(ChooseAndGoOn("python_utf8_one_cp1252_row.csv").goOn);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // The refusal names the line, byte offset and byte value where decoding failed.
  EXPECT_NE(dialogs.messages[0].text.find("line 4, byte offset 33 holds 0xFC"), std::string::npos)
      << dialogs.messages[0].text;
  EXPECT_EQ(page.lblEncodingRead->text().toStdString(), "");
}

TEST_F(SourcePageReadingText, AChosenTextFileSelectsTheSeparatorAndHeaderItsLinesShow) {
  page.SelectSourceKind(1);
  struct Case {
    std::string file, separator, detected;
    bool header;
  };
  const Case cases[] = {
      {"python_semicolon.csv", ";", "Detected: separator semicolon, a header row", true},
      {"python_tab.txt", "\t", "Detected: separator tab, a header row", true},
      {"python_minimal.csv", ",", "Detected: separator comma, a header row", true},
  };
  for (const Case& c : cases) {
    // Both choices are reset before each file so detection has to set them again.
    page.chkHeaders->setChecked(false);
    page.SelectSeparator(1);
    dialogs.fileAnswers.push_back(std::string(TABULIFT_FIXTURES) + "/csv/" + c.file);
    QTest::mouseClick(page.cmdOpen, Qt::LeftButton);
    EXPECT_EQ(current->Delimiter(), c.separator) << c.file;
    EXPECT_EQ(page.chkHeaders->isChecked(), c.header) << c.file;
    EXPECT_EQ(current->UseFirstLineForColumnNames(), c.header) << c.file;
    EXPECT_EQ(page.lblDetected->text().toStdString(), c.detected) << c.file;
  }
  // Lines that say nothing leave the user's choices as they are.
  test_support::TempFolder dir;
  const std::string names = dir.Write("names.csv", "Ann Lee\nBob Ray\n");
  page.chkHeaders->setChecked(true);
  page.SelectSeparator(3);
  // Used directly, without the file dialog; with no separator or header to detect the user's
  // semicolon and ticked header stay, and Next still goes on.
  page.UseFile(names);
  EXPECT_EQ(current->Delimiter(), ";");
  EXPECT_TRUE(page.chkHeaders->isChecked());
  EXPECT_EQ(page.lblDetected->text().toStdString(), "");
  ASSERT_TRUE(page.MayGoOn().goOn);
}

TEST_F(SourcePageReadingText, ReadingOptionsReachTheSourceAndItsValues) {
  page.SelectSourceKind(1);
  // Opens the reading options from their button, applies `set` to the dialog, then accepts or
  // rejects it; a failed cast leaves the dialog open for the modal guard to close.
  auto answer = [&](const std::function<void(ReadingOptionsDialog&)>& set, bool ok) {
    WhileModal([&] { QTest::mouseClick(page.cmdReading, Qt::LeftButton); },
               [&](QWidget* modal) {
                 auto* dialog = qobject_cast<ReadingOptionsDialog*>(modal);
                 ASSERT_NE(dialog, nullptr);
                 set(*dialog);
                 ok ? dialog->accept() : dialog->reject();
               });
  };
  answer(
      [](ReadingOptionsDialog& d) {
        d.spnSkipLines->setValue(2);
        d.cmbDateOrder->setCurrentIndex(2);  // day/month/year
        d.chkDecimalComma->setChecked(true);
      },
      true);
  ReadingOptions expected;
  expected.skipLines = 2;
  expected.dateOrder = DateOrder::DMY;
  expected.decimalComma = true;
  EXPECT_EQ(current->Reading(), expected);
  // Cancelled, nothing changes.
  answer([](ReadingOptionsDialog& d) { d.cmbNulls->setCurrentIndex(2); }, false);
  EXPECT_EQ(current->Reading(), expected);
  EXPECT_EQ(page.Settings().reading, expected);

  dialogs.fileAnswers.push_back(std::string(TABULIFT_FIXTURES) + "/csv/libreoffice_european.csv");
  QTest::mouseClick(page.cmdOpen, Qt::LeftButton);
  EXPECT_EQ(current->Delimiter(), ";");
  // Two skipped lines pass a title block, and the header found below it is ticked.
  EXPECT_TRUE(page.chkHeaders->isChecked());  // the header below the title block
  ASSERT_TRUE(page.MayGoOn().goOn);
  RecordSet& rows = *sets.at(0);
  EXPECT_EQ(rows.Fields(0).Name, "Artikel");
  // With the decimal comma on, the text becomes the number 1234.56, and the date is read day
  // first.
  EXPECT_EQ(rows.Fields(1).Value.kind, Value::Kind::Double);
  EXPECT_EQ(rows.Fields(1).Value.number, 1234.56);
  EXPECT_EQ(rows.Fields(2).Value.date, (DateTime{2024, 4, 13, 0, 0, 0}));

  // A marker for NULL; an empty one would be no marker.
  answer(
      [](ReadingOptionsDialog& d) {
        d.cmbNulls->setCurrentIndex(2);
        d.txtNullMarker->setText(QStringLiteral("NULL"));
      },
      true);
  EXPECT_EQ(current->Reading().nullRule, NullRule::Marker);
  EXPECT_EQ(current->Reading().nullMarker, "NULL");
  // Clearing the marker text drops the marker rule back to empty unquoted fields, even with marker
  // chosen in the list.
  answer([](ReadingOptionsDialog& d) { d.txtNullMarker->clear(); }, true);
  EXPECT_EQ(current->Reading().nullRule, NullRule::EmptyUnquoted);
}

class SheetsPageAlone : public ::testing::Test {
 protected:
  void Load(size_t tables) {
    world.tables.clear();
    // Replaces the world's tables with `tables` named ones, T0, T1 and so on.
    for (size_t i = 0; i < tables; ++i) world.tables.push_back({"T" + std::to_string(i), {"r"}});
    FakeSource source(SourceKind::Excel, world);
    // The assertion ends only Load; the caller's loop carries on.
    ASSERT_TRUE(page.LoadSheets(source, false));
  }

  FakeWorld world;
  ScriptedDialogs dialogs;
  RecordSetArray rs;
  TableSelection selection;
  SheetsPage page{rs, selection, dialogs};
};

TEST_F(SheetsPageAlone, NextNeedsOneCheckedTableAnywhereInTheList) {
  struct Case {
    std::vector<bool> checks;
    bool goOn;
  };
  const Case cases[] = {{{false, false, false}, false},
                        {{}, false},
                        {{false, false, true}, true},
                        {{true, false, false}, true},
                        {{false, true, false}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.checks));
    Load(c.checks.size());
    for (size_t row = 0; row < c.checks.size(); ++row)
      page.lstSheets->item(static_cast<int>(row))->setCheckState(c.checks[row] ? Qt::Checked : Qt::Unchecked);
    const Verdict v = page.MayGoOn();
    EXPECT_EQ(v.goOn, c.goOn);
    EXPECT_EQ(v.why, c.goOn ? "" : SheetsPage::kSelectSheet);
  }
}

TEST_F(SheetsPageAlone, TheTableExistsChoiceBelongsToTheServerRouteOnly) {
  page.Arrive(Destination::DumpFile);
  // Checked against the page, since the page itself is never shown.
  EXPECT_FALSE(page.Frame1->isVisibleTo(&page));
  page.Arrive(Destination::MySql);
  EXPECT_TRUE(page.Frame1->isVisibleTo(&page));
}

class ServerPageAlone : public ::testing::Test {
 protected:
  QWidget window;
  ScriptedDialogs dialogs;
  BusyWindow busy{&window};
  std::unique_ptr<MySqlDatabase> serverDb;
  std::string sourcePath = "/data/Sales.2024.xls";
  // The source path is read through the lambda on each use, so a test can change it between
  // clicks; page is declared last.
  ServerPage page{serverDb, dialogs, dialogs, busy, [this] { return sourcePath; }, &window};
};

TEST_F(ServerPageAlone, NextNeedsTheConnectionMadeEvenWhileThePageIsOutOfReach) {
  for (bool pageEnabled : {true, false}) {
    SCOPED_TRACE(pageEnabled ? "page enabled" : "page disabled");
    page.setEnabled(pageEnabled);
    // An enabled Connect button stands for no connection yet, so Next is refused whether or not
    // the page is enabled.
    page.cmdDestConnect->setEnabled(true);
    const Verdict v = page.MayGoOn();
    EXPECT_FALSE(v.goOn);
    EXPECT_EQ(v.why, ServerPage::kConnectFirst);
    page.cmdDestConnect->setEnabled(false);  // as after a successful Connect
    EXPECT_EQ(page.MayGoOn().why, ServerPage::kChooseDatabase) << "nothing is preselected";
    page.cmbDestExistingDatabase->addItem(QStringLiteral("shop"));
    page.cmbDestExistingDatabase->setCurrentIndex(0);
    EXPECT_TRUE(page.MayGoOn().goOn);
    // Cleared so the next pass starts with no database chosen.
    page.cmbDestExistingDatabase->clear();
  }
}

TEST_F(ServerPageAlone, TheNewDatabaseIsProposedUnderTheSourceFilesName) {
  for (const auto& [path, proposed] : std::vector<std::pair<std::string, std::string>>{
           {"/data/Sales.2024.xls", "Sales.2024"}, {"/in/book.xlsx", "book"}, {"data", "data"}, {"", ""}}) {
    sourcePath = path;
    // Clicked near the left edge at mid height, on the radio button itself; choosing existing then
    // new again shows the proposal overwrites the leftover text.
    QTest::mouseClick(page.optExistingDb, Qt::LeftButton, {}, QPoint(6, page.optExistingDb->height() / 2));
    page.txtDestNewDbName->setText(QStringLiteral("left over"));
    QTest::mouseClick(page.optNewDb, Qt::LeftButton, {}, QPoint(6, page.optNewDb->height() / 2));
    EXPECT_EQ(page.txtDestNewDbName->text().toStdString(), proposed) << path;
  }
}

TEST(ServerPageSchemas, TheServersOwnSchemasAreToldApart) {
  // Matching ignores case but nothing else: no trimming and no prefixes.
  for (const char* name : {"information_schema", "mysql", "performance_schema", "sys", "INFORMATION_SCHEMA", "Sys"})
    EXPECT_TRUE(ServerPage::IsSystemSchema(name)) << name;
  for (const char* name : {"", "mysql2", "system", "shop", "sys_", " mysql"})
    EXPECT_FALSE(ServerPage::IsSystemSchema(name)) << name;
}

TEST_F(ServerPageAlone, SettingsAreWhatTheControlsShowWithTheNewNameTrimmed) {
  // Defaults: local host, root, no password, port 3306, existing database with none chosen, fast
  // load on.
  EXPECT_EQ(page.Settings(), (ServerSettings{"localhost", "root", "", "3306", false, "", true}));
  page.txtDestHost->setText(QStringLiteral("db.example"));
  page.txtDestUserName->setText(QStringLiteral("ann"));
  page.txtDestPassword->setText(QStringLiteral("s3cret"));
  page.txtDestPortNumber->setText(QStringLiteral(" 3307"));
  page.spnJobs->setValue(4);
  page.chkFastLoad->setChecked(false);
  // Unticking fast load disables the jobs box, yet its value still reaches the settings.
  EXPECT_FALSE(page.spnJobs->isEnabled());
  page.optNewDb->click();
  page.txtDestNewDbName->setText(QStringLiteral("  sales 2024 "));
  // The port is kept as typed with its space; only the new database name is trimmed.
  EXPECT_EQ(page.Settings(), (ServerSettings{"db.example", "ann", "s3cret", " 3307", true, "sales 2024", false, 4}));
  page.optExistingDb->click();
  page.cmbDestExistingDatabase->addItems({QStringLiteral("one"), QStringLiteral(" two ")});
  page.cmbDestExistingDatabase->setCurrentIndex(1);
  EXPECT_FALSE(page.Settings().newDatabase);
  EXPECT_EQ(page.Settings().database, " two ") << "a listed name is taken as the server gave it";
}

class DumpPageAlone : public ::testing::Test {
 protected:
  ScriptedDialogs dialogs;
  // The first source path is the basis for the default output name.
  DumpPage page{dialogs, [] { return std::vector<std::string>{"/in/book.xls"}; }};
};

TEST_F(DumpPageAlone, NextChecksTheFileFirstThenTheDatabaseNameAndPointsAtWhatToFix) {
  struct Case {
    std::string file;
    bool createDb;
    std::string dbName;
    const char* why;  // null: goes on
    QWidget* focus;
  };
  // The file is checked first; the name is needed only with the create-database box ticked, spaces
  // alone count as empty, and focus goes to that box.
  const Case cases[] = {
      {"", true, "", DumpPage::kBrowseForDestination, page.txtSqlScriptFileName},
      {"", false, "db", DumpPage::kBrowseForDestination, page.txtSqlScriptFileName},
      {"/o.sql", true, "   ", DumpPage::kEnterDatabaseName, page.chkCreateDatabaseStatement},
      {"/o.sql", true, "", DumpPage::kEnterDatabaseName, page.chkCreateDatabaseStatement},
      {"/o.sql", true, "  sales ", nullptr, nullptr},
      {"/o.sql", false, "   ", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.file + "' " + std::to_string(c.createDb) + " '" + c.dbName + "'");
    page.txtSqlScriptFileName->setText(QString::fromStdString(c.file));
    page.chkCreateDatabaseStatement->setChecked(c.createDb);
    page.txtDatabaseScriptFileName->setText(QString::fromStdString(c.dbName));
    const Verdict v = page.MayGoOn();
    EXPECT_EQ(v.goOn, c.why == nullptr);
    EXPECT_EQ(v.why, c.why ? c.why : "");
    EXPECT_EQ(v.focus, c.focus);
  }
}

TEST_F(DumpPageAlone, TheHostOptionsStartOffAndGiveTheWritersLayout) {
  EXPECT_TRUE(page.Settings().Layout().IsDefault());
  page.chkSplit->setChecked(true);
  EXPECT_TRUE(page.spnSplitMegabytes->isEnabled());
  page.spnSplitMegabytes->setValue(3);
  page.chkMultiRow->setChecked(true);
  page.chkDropTable->setChecked(true);
  DumpLayout layout = page.Settings().Layout();
  // Split megabytes become bytes: 3 << 20 is 3,145,728.
  EXPECT_EQ(layout.SplitBytes, 3u << 20);
  EXPECT_EQ(layout.RowsPerInsert, 1000);
  EXPECT_TRUE(layout.Transaction);
  // Dropping a table needs the create-table lines; ticking if-not-exists turns dropping off again.
  EXPECT_FALSE(layout.DropTable) << "no table lines to drop before";
  page.chkCreateTableStatement->setChecked(true);
  EXPECT_TRUE(page.Settings().Layout().DropTable);
  page.chkIfNotExists->setChecked(true);
  layout = page.Settings().Layout();
  EXPECT_TRUE(layout.IfNotExists);
  EXPECT_FALSE(layout.DropTable);
}

TEST_F(DumpPageAlone, SettingsAreWhatTheControlsShowWithTheBrowsedFile) {
  EXPECT_EQ(page.Settings(), (DumpSettings{"", false, "", false}));
  dialogs.fileAnswers.push_back("/out/sales.sql");
  page.btnSqlScriptBrowse->click();
  // Browse proposes the first source path with .sql appended.
  EXPECT_EQ(dialogs.fileRequests.at(0).fileName, "/in/book.xls.sql");
  page.chkCreateDatabaseStatement->click();
  QTest::keyClicks(page.txtDatabaseScriptFileName, "sales");
  page.chkCreateTableStatement->click();
  EXPECT_EQ(page.Settings(), (DumpSettings{"/out/sales.sql", true, "sales", true}));
}

}  // namespace
