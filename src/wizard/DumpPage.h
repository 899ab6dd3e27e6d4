#pragma once

#include <functional>
#include <string>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "mysql/dump/MySqlScript.h"
#include "wizard/Dialogs.h"
#include "wizard/PathBox.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// What page 4 hands on.
struct DumpSettings {
  std::string fileName;
  bool createDatabaseStatement = false;
  std::string databaseName;  // as typed, kept when the statement is left out
  bool createTableStatement = false;
  // Multi-row INSERT statements inside transactions, for hosts that load
  // dumps through a web page or the client.
  bool multiRowInTransactions = false;
  bool dropTable = false;    // DROP TABLE IF EXISTS before each table line
  bool ifNotExists = false;  // Create Table IF NOT EXISTS
  int splitMegabytes = 0;    // parts of at most this size; 0: one file

  // The writer's layout for these settings.
  DumpLayout Layout() const;

  friend bool operator==(const DumpSettings&, const DumpSettings&) = default;
};

// Page 4, "SQLScript": the dump file and whether it starts with a database
// statement and holds table statements.
class DumpPage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kSaveTitle = "Save SQL dump file as";
  static constexpr const char* kSaveFilter = "SQL Files(*.sql)|*.sql|All Files(*.*)|*.*";
  static constexpr const char* kBrowseForDestination = "Please browse for destination file";
  static constexpr const char* kDumpIsSource =
      "The dump file cannot be the source file itself; please choose another name for the dump file.";
  static constexpr const char* kEnterDatabaseName =
      "Please enter database name which will be included in the 'Create Database' statement";

  // `sourcePaths` gives the source page's files, the one in its box first,
  // which the dialog proposes with ".sql" added; the dump is none of them.
  DumpPage(Dialogs& dialogs, std::function<std::vector<std::string>()> sourcePaths, QWidget* parent = nullptr);

  DumpSettings Settings() const;
  // The file, the database of the "Create Database" line (none: the line
  // left out) and the table lines, as saved.
  void Prefill(const std::string& fileName, const std::string& database, bool createTable, const DumpLayout& layout);
  // Another source is on its way: its dump goes to a file chosen anew.
  void ForgetFile();
  // A file must be chosen, other than the source (by any name or link), and
  // a name given (blanks alone are none) when the database statement is wanted.
  Verdict MayGoOn() override;

  PathBox* txtSqlScriptFileName = nullptr;
  QPushButton* btnSqlScriptBrowse = nullptr;
  QGroupBox* fraOptions = nullptr;
  QCheckBox* chkCreateDatabaseStatement = nullptr;
  QLineEdit* txtDatabaseScriptFileName = nullptr;
  QCheckBox* chkCreateTableStatement = nullptr;
  // Below the options group.
  QCheckBox* chkMultiRow = nullptr;
  QCheckBox* chkDropTable = nullptr;
  QCheckBox* chkIfNotExists = nullptr;
  QCheckBox* chkSplit = nullptr;
  QSpinBox* spnSplitMegabytes = nullptr;  // enabled while chkSplit is ticked

 private:
  void btnSqlScriptBrowse_Click();
  void chkCreateDatabaseStatement_Click();

  Dialogs& dialogs_;
  std::function<std::vector<std::string>()> sourcePaths_;
};

}  // namespace tabulift::wizard
