/*
 * Builds the dump-file page: a path box with a browse button, the database and table statement
 * boxes, and the layout boxes below the options group, all placed in twips. Prefill sets the boxes
 * from saved values, Settings reads them back into a DumpSettings, and DumpSettings::Layout turns
 * that into the writer's DumpLayout. MayGoOn asks the `sourcePaths_` callback for the source files
 * each time it runs, so it checks against the current sources. The drop-table and if-not-exists
 * boxes untick each other, and the split size can be edited only while splitting is ticked.
 */
#include "wizard/DumpPage.h"

#include <QLabel>

#include "common/OutputFile.h"
#include "common/Trimmed.h"
#include "wizard/Fonts.h"

namespace tabulift::wizard {

DumpPage::DumpPage(Dialogs& dialogs, std::function<std::vector<std::string>()> sourcePaths, QWidget* parent)
    : WizardPage(Screen::Dump, QStringLiteral("SQLScript"), parent),
      dialogs_(dialogs),
      sourcePaths_(std::move(sourcePaths)) {
  setFont(MakeFont(Face::Arial, 9));

  auto* saveAs = new QLabel(QStringLiteral("Save File As"), this);
  // Each edge is rounded on its own: x 1005 gives (1005+7)/15 = 67, y 465 gives 31, the right edge
  // Px(2580)-1 = 171 and the bottom Px(720)-1 = 47, so the label is 105 by 17 pixels.
  PlaceTwips(saveAs, 1005, 465, 1575, 255);
  txtSqlScriptFileName = new PathBox(this);
  txtSqlScriptFileName->setObjectName(QStringLiteral("txtSqlScriptFileName"));
  PlaceTwips(txtSqlScriptFileName, 1020, 720, 3375, 330);
  btnSqlScriptBrowse = new QPushButton(QStringLiteral("B&rowse"), this);
  btnSqlScriptBrowse->setObjectName(QStringLiteral("btnSqlScriptBrowse"));
  PlaceTwips(btnSqlScriptBrowse, 4395, 675, 930, 390);

  // The group is drawn narrower than its 5985 twips so its right edge stays
  // on the page; the controls it frames keep their places.
  fraOptions = new QGroupBox(QStringLiteral("Options"), this);
  PlaceTwips(fraOptions, 915, 1860, 5535, 1680);
  chkCreateDatabaseStatement =
      CheckBox(QStringLiteral("chkCreateDatabaseStatement"), QStringLiteral("Include 'Create Database' statement"),
               QString(), this, 1080, 2115, 3570, 360);
  auto* nameLabel = new QLabel(QStringLiteral("Database name"), this);
  nameLabel->setFont(MakeFont(Face::Tahoma, 9));
  PlaceTwips(nameLabel, 3165, 2490, 1365, 255);
  txtDatabaseScriptFileName = new QLineEdit(this);
  txtDatabaseScriptFileName->setObjectName(QStringLiteral("txtDatabaseScriptFileName"));
  // At most 20 characters. The box starts disabled and is enabled only by
  // chkCreateDatabaseStatement_Click.
  txtDatabaseScriptFileName->setMaxLength(20);
  txtDatabaseScriptFileName->setEnabled(false);
  PlaceTwips(txtDatabaseScriptFileName, 4485, 2445, 1725, 300);
  chkCreateTableStatement =
      CheckBox(QStringLiteral("chkCreateTableStatement"), QStringLiteral("Include 'Create Table' statement"), QString(),
               this, 1095, 2910, 3165, 315);

  // Below the options group, leaving its controls where they are. The table
  // options act on the table lines, so they count only with those.
  chkMultiRow = CheckBox(
      QStringLiteral("chkMultiRow"), QStringLiteral("Multi-row INSERTs in transactions"),
      QStringLiteral("Up to 1000 rows per INSERT statement (each under 1 MiB), committed every 10000 rows: loads "
                     "many times faster through phpMyAdmin or the mysql client."),
      this, 1080, 3630, 3300, 300);
  chkDropTable = CheckBox(QStringLiteral("chkDropTable"), QStringLiteral("DROP TABLE first"),
                          QStringLiteral("With 'Create Table': drop a table of that name before creating it"), this,
                          4500, 3630, 1900, 300);
  chkIfNotExists = CheckBox(QStringLiteral("chkIfNotExists"), QStringLiteral("IF NOT EXISTS"),
                            QStringLiteral("With 'Create Table': keep a table of that name and add the rows to it"),
                            this, 1080, 3990, 1800, 300);
  chkSplit = CheckBox(QStringLiteral("chkSplit"), QStringLiteral("Split into parts of"),
                      QStringLiteral("Numbered files for import pages with an upload limit; load them in order"), this,
                      3000, 3990, 2000, 300);
  spnSplitMegabytes = new QSpinBox(this);
  spnSplitMegabytes->setObjectName(QStringLiteral("spnSplitMegabytes"));
  // Sizes run from 1 to 2048 MB, with 2 as the default. The box stays disabled until chkSplit's
  // toggled signal enables it.
  spnSplitMegabytes->setRange(1, 2048);
  spnSplitMegabytes->setValue(2);
  spnSplitMegabytes->setSuffix(QStringLiteral(" MB"));
  spnSplitMegabytes->setEnabled(false);
  PlaceTwips(spnSplitMegabytes, 5070, 3945, 1100, 390);
  connect(chkSplit, &QCheckBox::toggled, spnSplitMegabytes, &QSpinBox::setEnabled);
  // One or the other: dropping the table and keeping it exclude each other.
  connect(chkDropTable, &QCheckBox::toggled, this, [this](bool on) {
    // Unticking the other box emits its toggled(false), which changes nothing, so the two handlers
    // cannot call each other in a loop.
    if (on) chkIfNotExists->setChecked(false);
  });
  connect(chkIfNotExists, &QCheckBox::toggled, this, [this](bool on) {
    if (on) chkDropTable->setChecked(false);
  });

  connect(btnSqlScriptBrowse, &QPushButton::clicked, this, [this] { btnSqlScriptBrowse_Click(); });
  // Bound to clicked, not toggled, so only a real click or click() runs the handler. A setChecked
  // call would not enable or disable the name box.
  connect(chkCreateDatabaseStatement, &QCheckBox::clicked, this, [this] { chkCreateDatabaseStatement_Click(); });
}

void DumpPage::Prefill(const std::string& fileName, const std::string& database, bool createTable,
                       const DumpLayout& layout) {
  if (!fileName.empty()) txtSqlScriptFileName->setText(QString::fromStdString(fileName));
  // click() is used rather than setChecked so that the clicked handler enables or disables the
  // name box. It is called only when the state differs, because each click flips the box.
  if (chkCreateDatabaseStatement->isChecked() != !database.empty()) chkCreateDatabaseStatement->click();
  // An empty database name leaves whatever text the name box already held.
  if (!database.empty()) txtDatabaseScriptFileName->setText(QString::fromStdString(database));
  if (chkCreateTableStatement->isChecked() != createTable) chkCreateTableStatement->click();
  // The page offers the layouts its boxes make; the others are the command line's.
  const bool multiRow = layout.Transaction && layout.RowsPerInsert > 1;
  if (chkMultiRow->isChecked() != multiRow) chkMultiRow->click();
  // A disabled box is left as it is.
  if (chkDropTable->isEnabled() && chkDropTable->isChecked() != layout.DropTable) chkDropTable->click();
  if (chkIfNotExists->isEnabled() && chkIfNotExists->isChecked() != layout.IfNotExists) chkIfNotExists->click();
  if (chkSplit->isChecked() != (layout.SplitBytes > 0)) chkSplit->click();
  // The shift rounds down to whole MiB, so 3 MiB plus one byte shows 3. The spin box clamps
  // anything under 1 MiB up to 1 and anything over 2048 down to 2048.
  if (layout.SplitBytes > 0) spnSplitMegabytes->setValue(static_cast<int>(layout.SplitBytes >> 20));
}

DumpSettings DumpPage::Settings() const {
  DumpSettings s;
  s.fileName = txtSqlScriptFileName->text().toStdString();
  s.createDatabaseStatement = chkCreateDatabaseStatement->isChecked();
  s.databaseName = txtDatabaseScriptFileName->text().toStdString();
  s.createTableStatement = chkCreateTableStatement->isChecked();
  s.multiRowInTransactions = chkMultiRow->isChecked();
  s.dropTable = chkDropTable->isChecked();
  s.ifNotExists = chkIfNotExists->isChecked();
  // 0 when splitting is unticked, so a size left in the disabled spin box is not handed on.
  s.splitMegabytes = chkSplit->isChecked() ? spnSplitMegabytes->value() : 0;
  return s;
}

DumpLayout DumpSettings::Layout() const {
  DumpLayout layout;
  // Without multi-row, RowsPerInsert and Transaction keep the values DumpLayout gives them by
  // default.
  if (multiRowInTransactions) {
    layout.RowsPerInsert = 1000;
    layout.Transaction = true;
  }
  // Both ticks count only together with the Create Table line. Without it, neither DROP nor IF NOT
  // EXISTS is written.
  layout.DropTable = createTableStatement && dropTable;
  layout.IfNotExists = createTableStatement && ifNotExists;
  // 2 MB becomes 2 << 20 = 2,097,152 bytes. 0 stays 0, which means one file.
  layout.SplitBytes = static_cast<uint64_t>(splitMegabytes) << 20;
  return layout;
}

Verdict DumpPage::MayGoOn() {
  const DumpSettings s = Settings();
  // The checks run in this order, and the first failure names the widget that the Stay verdict
  // points at.
  if (s.fileName.empty()) return Verdict::Stay(kBrowseForDestination, txtSqlScriptFileName);
  // The dump's name, and the name IncompleteName derives from it, are each compared with every
  // source file. Either one matching a source keeps the page.
  for (const std::string& source : sourcePaths_())
    if (SameFile(s.fileName, source) || SameFile(IncompleteName(s.fileName), source))
      return Verdict::Stay(kDumpIsSource, txtSqlScriptFileName);
  // Trimmed makes a name of blanks count as none. The name is checked only when the Create
  // Database line is wanted.
  if (s.createDatabaseStatement && Trimmed(s.databaseName).empty())
    return Verdict::Stay(kEnterDatabaseName, chkCreateDatabaseStatement);
  return Verdict::GoOn();
}

void DumpPage::ForgetFile() {
  txtSqlScriptFileName->clear();
  // The tool tip mirrors the path that browsing set, so it is cleared along with the box.
  txtSqlScriptFileName->setToolTip(QString());
}

void DumpPage::btnSqlScriptBrowse_Click() {
  const std::vector<std::string> sources = sourcePaths_();
  // Proposes the first source with ".sql" appended, so "/data/sales.csv" becomes
  // "/data/sales.csv.sql". With no sources the proposal is just ".sql".
  const std::string name =
      dialogs_.ShowSaveDialog(kSaveTitle, kSaveFilter, (sources.empty() ? std::string() : sources.front()) + ".sql");
  txtSqlScriptFileName->setText(QString::fromStdString(name));
  // Moves the cursor to 0 so the start of a long path is shown rather than its end.
  txtSqlScriptFileName->setCursorPosition(0);
  txtSqlScriptFileName->setToolTip(txtSqlScriptFileName->text());  // a long path overflows the box
}

void DumpPage::chkCreateDatabaseStatement_Click() {
  if (chkCreateDatabaseStatement->isChecked()) {
    txtDatabaseScriptFileName->setEnabled(true);
    txtDatabaseScriptFileName->setFocus();
  } else {
    // Disabling keeps the typed name, so ticking the box again brings it back.
    txtDatabaseScriptFileName->setEnabled(false);
  }
}

}  // namespace tabulift::wizard
