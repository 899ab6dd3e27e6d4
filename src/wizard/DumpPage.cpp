#include "wizard/DumpPage.h"

#include <QLabel>

#include "common/OutputFile.h"
#include "common/Trimmed.h"
#include "wizard/Fonts.h"

namespace tabulift::wizard {

DumpPage::DumpPage(Dialogs& dialogs, std::function<std::string()> sourcePath, QWidget* parent)
    : WizardPage(Screen::Dump, QStringLiteral("SQLScript"), parent),
      dialogs_(dialogs),
      sourcePath_(std::move(sourcePath)) {
  setFont(MakeFont(Face::Arial, 9));

  auto* saveAs = new QLabel(QStringLiteral("Save File As"), this);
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
  chkCreateDatabaseStatement = new QCheckBox(QStringLiteral("Include 'Create Database' statement"), this);
  chkCreateDatabaseStatement->setObjectName(QStringLiteral("chkCreateDatabaseStatement"));
  PlaceTwips(chkCreateDatabaseStatement, 1080, 2115, 3570, 360);
  auto* nameLabel = new QLabel(QStringLiteral("Database name"), this);
  nameLabel->setFont(MakeFont(Face::Tahoma, 9));
  PlaceTwips(nameLabel, 3165, 2490, 1365, 255);
  txtDatabaseScriptFileName = new QLineEdit(this);
  txtDatabaseScriptFileName->setObjectName(QStringLiteral("txtDatabaseScriptFileName"));
  txtDatabaseScriptFileName->setMaxLength(20);
  txtDatabaseScriptFileName->setEnabled(false);
  PlaceTwips(txtDatabaseScriptFileName, 4485, 2445, 1725, 300);
  chkCreateTableStatement = new QCheckBox(QStringLiteral("Include 'Create Table' statement"), this);
  chkCreateTableStatement->setObjectName(QStringLiteral("chkCreateTableStatement"));
  PlaceTwips(chkCreateTableStatement, 1095, 2910, 3165, 315);

  connect(btnSqlScriptBrowse, &QPushButton::clicked, this, [this] { btnSqlScriptBrowse_Click(); });
  connect(chkCreateDatabaseStatement, &QCheckBox::clicked, this, [this] { chkCreateDatabaseStatement_Click(); });
}

DumpSettings DumpPage::Settings() const {
  DumpSettings s;
  s.fileName = txtSqlScriptFileName->text().toStdString();
  s.createDatabaseStatement = chkCreateDatabaseStatement->isChecked();
  s.databaseName = txtDatabaseScriptFileName->text().toStdString();
  s.createTableStatement = chkCreateTableStatement->isChecked();
  return s;
}

Verdict DumpPage::MayGoOn() {
  const DumpSettings s = Settings();
  if (s.fileName.empty()) return Verdict::Stay(kBrowseForDestination, txtSqlScriptFileName);
  const std::string source = sourcePath_();
  if (SameFile(s.fileName, source) || SameFile(IncompleteName(s.fileName), source))
    return Verdict::Stay(kDumpIsSource, txtSqlScriptFileName);
  if (s.createDatabaseStatement && Trimmed(s.databaseName).empty())
    return Verdict::Stay(kEnterDatabaseName, chkCreateDatabaseStatement);
  return Verdict::GoOn();
}

void DumpPage::btnSqlScriptBrowse_Click() {
  const std::string name = dialogs_.ShowSaveDialog(kSaveTitle, kSaveFilter, sourcePath_() + ".sql");
  txtSqlScriptFileName->setText(QString::fromStdString(name));
  txtSqlScriptFileName->setCursorPosition(0);
  txtSqlScriptFileName->setToolTip(txtSqlScriptFileName->text());  // a long path overflows the box
}

void DumpPage::chkCreateDatabaseStatement_Click() {
  if (chkCreateDatabaseStatement->isChecked()) {
    txtDatabaseScriptFileName->setEnabled(true);
    txtDatabaseScriptFileName->setFocus();
  } else {
    txtDatabaseScriptFileName->setEnabled(false);
  }
}

}  // namespace tabulift::wizard
