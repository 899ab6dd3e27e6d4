// Page 2's Columns dialog, driven offscreen as a user drives it: its choices
// go with the table into the run, on the dump route and into an existing
// table of the private server.
#include <QComboBox>
#include <QSpinBox>

#include "EndToEnd.h"
#include "wizard/ReadingOptionsDialog.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

const std::string kShop = kFixtures + "/plan/python_shop.csv";

// The row of `columns` that stands for source column `name`.
int RowOf(ColumnsDialog& d, const std::string& name) {
  for (int r = 0; r < d.columns->rowCount(); ++r)
    if (d.columns->verticalHeaderItem(r)->text().toStdString() == name) return r;
  ADD_FAILURE() << "no column " << name;
  return 0;
}

QComboBox* Box(ColumnsDialog& d, int row, int column) {
  return qobject_cast<QComboBox*>(d.columns->cellWidget(row, column));
}

// A type chosen, a column skipped, a key picked and a column renamed reach
// the dump; a choice that does not fit the table keeps the dialog open with
// the reason, and the dialog opens again (double click on the sheet) with
// the choices made.
TEST_F(EndToEnd, ColumnsChosenInTheDialogShapeTheDump) {
  ReadSource(1, 1, kShop, true);
  dialogs.columnsSteps.push_back([](ColumnsDialog& d) {
    // What the dialog shows: the inferred type marked with its reason, the
    // best type offered with its own, the first rows as the file numbers them.
    const int price = RowOf(d, "price");
    QComboBox* type = Box(d, price, ColumnsDialog::kType);
    EXPECT_EQ(type->itemText(0).toStdString(), "double (inferred)");
    EXPECT_EQ(type->toolTip().toStdString(), "double: row 2 holds '12.50'");
    EXPECT_EQ(type->itemText(1).toStdString(), "decimal(6,2) (best)");
    EXPECT_EQ(type->itemData(1, Qt::ToolTipRole).toString().toStdString(),
              "decimal(6,2): exact, up to 4 digits before the point and 2 after");
    EXPECT_EQ(d.columns->columnCount(), 4) << "no mapping on the dump route";
    EXPECT_EQ(d.rows->rowCount(), 4);
    EXPECT_EQ(d.rows->verticalHeaderItem(0)->text().toStdString(), "2");
    EXPECT_EQ(d.rows->item(1, RowOf(d, "stock"))->text().toStdString(), "N/A");
    EXPECT_EQ(d.rows->item(3, RowOf(d, "weight"))->text().toStdString(), "NULL");

    EXPECT_TRUE(d.ChooseType(price, "decimal(6,2)"));
    d.SetChecked(RowOf(d, "gift"), ColumnsDialog::kSkip, true);
    d.SetChecked(RowOf(d, "id"), ColumnsDialog::kKey, true);
    d.columns->item(RowOf(d, "item"), ColumnsDialog::kName)->setText(QStringLiteral("name"));
    return ColumnsAnswer::Ok;
  });
  Click(sheets().cmdColumns);
  ASSERT_EQ(dialogs.columnsRequests.size(), 1u);
  EXPECT_EQ(dialogs.columnsRequests[0].table, "python_shop");
  EXPECT_TRUE(dialogs.columnsRequests[0].readingOptions);

  // A key column left out cannot be: refused, and the choices stay as they were.
  dialogs.columnsSteps.push_back([](ColumnsDialog& d) {
    d.SetChecked(RowOf(d, "id"), ColumnsDialog::kSkip, true);
    return ColumnsAnswer::Ok;
  });
  DoubleClick(sheets().lstSheets, 0);
  ASSERT_EQ(dialogs.columnsRequests.size(), 2u);
  const TableChoices& shown = dialogs.columnsRequests[1].choices;
  EXPECT_EQ(shown.types, (std::vector<std::pair<std::string, std::string>>{{"price", "decimal(6,2)"}}));
  EXPECT_EQ(shown.skipped, std::vector<std::string>{"gift"});
  EXPECT_EQ(shown.key, std::vector<std::string>{"id"});
  EXPECT_EQ(shown.names, (std::vector<std::pair<std::string, std::string>>{{"item", "name"}}));
  EXPECT_EQ(dialogs.columnsRefusals, std::vector<std::string>{"the key column 'id' of table 'python_shop' is skipped"});

  Next();
  DumpOptions(Path("shop.sql"), "", true);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  const std::string dump = ReadFile(Path("shop.sql"));
  EXPECT_NE(dump.find("Create Table `python_shop`(`id` int,`name` varchar(255),`price` decimal(6,2),`paid` "
                      "varchar(255),`sold_on` datetime,`sold_at` varchar(255),`exact` varchar(255),`weight` "
                      "double,`stock` varchar(255), PRIMARY KEY (`id`))"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("(`id`, `name`, `price`, `paid`, `sold_on`, `sold_at`, `exact`, `weight`, `stock`)  "
                      "VALUES(2, 'Cup', '7.05', 'FALSE',"),
            std::string::npos)
      << dump;
}

// "Reading options..." reads the file again with the options chosen and
// opens the dialog anew over the columns as now read (choices of columns gone
// are dropped); "Best types" gives every column the type its values allow.
// A LibreOffice price list with a title block, decimal commas and day-first
// dates.
TEST_F(EndToEnd, TheColumnsDialogLeadsToTheReadingOptionsAndBestTypes) {
  ReadSource(1, 1, kFixtures + "/csv/libreoffice_european.csv", true);
  std::vector<std::string> firstNames, laterNames;
  auto names = [](ColumnsDialog& d) {
    std::vector<std::string> n;
    for (int r = 0; r < d.columns->rowCount(); ++r) n.push_back(d.columns->verticalHeaderItem(r)->text().toStdString());
    return n;
  };
  dialogs.columnsSteps.push_back([&](ColumnsDialog& d) {
    firstNames = names(d);
    d.SetChecked(0, ColumnsDialog::kKey, true);
    return ColumnsAnswer::ReadingOptions;
  });
  dialogs.columnsSteps.push_back([&](ColumnsDialog& d) {
    laterNames = names(d);
    Click(d.cmdBestTypes);
    d.SetChecked(RowOf(d, "Artikel"), ColumnsDialog::kKey, true);
    return ColumnsAnswer::Ok;
  });
  WhileModal([&] { Click(sheets().cmdColumns); },
             [&](QWidget* modal) {
               auto* reading = qobject_cast<ReadingOptionsDialog*>(modal);
               ASSERT_NE(reading, nullptr);
               reading->spnSkipLines->setValue(2);
               reading->cmbDateOrder->setCurrentIndex(2);  // day/month/year
               reading->chkDecimalComma->setChecked(true);
               reading->accept();
             });
  ASSERT_EQ(dialogs.columnsRequests.size(), 2u);
  EXPECT_EQ(firstNames.at(0), "Preisliste 2024");
  EXPECT_EQ(laterNames, (std::vector<std::string>{"Artikel", "Preis", "Datum", "Menge"}));
  EXPECT_TRUE(dialogs.columnsRequests[1].choices.Empty()) << "the title's column is gone";

  Next();
  DumpOptions(Path("prices.sql"), "", true);
  StartConversion();
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  const std::string dump = ReadFile(Path("prices.sql"));
  EXPECT_NE(dump.find("Create Table `libreoffice_european`(`Artikel` varchar(16),`Preis` decimal(6,2),`Datum` "
                      "date,`Menge` int, PRIMARY KEY (`Artikel`))"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("VALUES('Schraube M4', '1234.56', '2024-04-13', 12);"), std::string::npos) << dump;
}

// Into an existing table (Update, once connected) each source column gets
// the table's column it goes to: a drop-down of the table's columns, the one
// of the same name chosen at first, or "(leave out)".
TEST_F(ServerEndToEnd, TheColumnsDialogMapsColumnsIntoAnExistingTable) {
  sql_->Exec("CREATE TABLE people (pid int PRIMARY KEY, full_name varchar(20), Name varchar(20))");
  sql_->Exec("INSERT INTO people VALUES (2, 'old', 'x')");
  ReadSource(1, 0, kFixtures + "/wizard/people.csv", true);
  Click(sheets().optUpdate);
  // Not connected yet: no mapping.
  dialogs.columnsSteps.push_back([](ColumnsDialog& d) {
    EXPECT_EQ(d.columns->columnCount(), 4);
    return ColumnsAnswer::Cancel;
  });
  Click(sheets().cmdColumns);
  Next();
  ConnectTo(dbName_);
  Click(wizard->cmdNav(2));  // Back to the tables
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  dialogs.columnsSteps.push_back([](ColumnsDialog& d) {
    QComboBox* id = Box(d, RowOf(d, "id"), ColumnsDialog::kInto);
    QComboBox* name = Box(d, RowOf(d, "name"), ColumnsDialog::kInto);
    EXPECT_EQ(id->currentText().toStdString(), ColumnsDialog::kNoMatch);
    EXPECT_EQ(name->currentText().toStdString(), "Name") << "matched as MySQL matches names";
    std::vector<std::string> offered;
    for (int i = 0; i < id->count(); ++i) offered.push_back(id->itemText(i).toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{ColumnsDialog::kNoMatch, ColumnsDialog::kLeaveOut, "pid", "full_name",
                                                 "Name"}));
    EXPECT_TRUE(d.ChooseInto(RowOf(d, "id"), "pid"));
    EXPECT_TRUE(d.ChooseInto(RowOf(d, "name"), "full_name"));
    return ColumnsAnswer::Ok;
  });
  Click(sheets().cmdColumns);
  ASSERT_EQ(dialogs.columnsRequests.size(), 2u);
  EXPECT_EQ(dialogs.columnsRequests[1].targetColumns, (std::vector<std::string>{"pid", "full_name", "Name"}));
  Next();
  StartConversion();
  EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{std::string(kCompleted.text) +
                                                              "\n\n`people` (from people): updated, 5 rows of 5 "
                                                              "stored (4 inserted, 1 updated, 0 unchanged)" +
                                                              EncryptedNote(),
                                                          MessageIcon::Information, MessageButtons::Ok}}));
  EXPECT_EQ(
      Rows("SELECT pid, full_name, IFNULL(Name, '-') FROM people ORDER BY pid"),
      (std::vector<Row>{{"1", "Ann", "-"}, {"2", "Bob", "x"}, {"3", "Cy", "-"}, {"4", "Dee", "-"}, {"5", "Eve", "-"}}));
}

}  // namespace
