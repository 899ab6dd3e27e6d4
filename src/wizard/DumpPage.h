#pragma once

#include <functional>
#include <string>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "wizard/Dialogs.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 4, "SQLScript": the dump file and whether it starts with a database
// statement and holds table statements.
class DumpPage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kSaveTitle = "Save SQL dump file as";
  static constexpr const char* kSaveFilter = "SQL Files(*.sql)|*.sql|All Files(*.*)|*.*";

  // `sourcePath` gives the source page's path, which the dialog proposes with ".sql" added.
  DumpPage(Dialogs& dialogs, std::function<std::string()> sourcePath, QWidget* parent = nullptr);

  QLineEdit* txtSqlScriptFileName = nullptr;
  QPushButton* btnSqlScriptBrowse = nullptr;
  QGroupBox* fraOptions = nullptr;
  QCheckBox* chkCreateDatabaseStatement = nullptr;
  QLineEdit* txtDatabaseScriptFileName = nullptr;
  QCheckBox* chkCreateTableStatement = nullptr;

 private:
  void btnSqlScriptBrowse_Click();
  void chkCreateDatabaseStatement_Click();

  Dialogs& dialogs_;
  std::function<std::string()> sourcePath_;
};

}  // namespace tabulift::wizard
