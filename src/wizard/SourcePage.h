#pragma once

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sources/ISource.h"
#include "sources/SourceKind.h"
#include "wizard/Dialogs.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 1, "ExcelCsv": source kind, destination, source file, header row and
// separator. Keeps the wizard's current source object in step with them: a
// new object on every choice of source kind, and each option handed on as
// soon as it changes.
class SourcePage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kExcelTitle = "Select Excel data sheet";
  static constexpr const char* kExcelFilter = "(Excel Files(*.xls;*.xlsx)|*.xls;*.xlsx";
  static constexpr const char* kCsvTitle = "Select CSV file";
  static constexpr const char* kCsvFilter = "CSV files(*.csv)|*.csv|Text files(*.txt)|*.txt|All files(*.*)|*.*";

  SourcePage(std::unique_ptr<ISource>& currentSource, SourceFactory factory, Dialogs& dialogs,
             QWidget* parent = nullptr);

  // Select an entry as the user would, handler included.
  void SelectSourceKind(int index);
  void SelectSeparator(int index);

  // "CSV" names tables by their file name less the extension.
  bool IsCsv() const { return cmbSource->currentText() == QStringLiteral("CSV"); }
  // Exactly "MySQL" selects the server route.
  bool DestinationIsMySql() const { return cmbDestination->currentText() == QStringLiteral("MySQL"); }

  QComboBox* cmbSource = nullptr;
  QComboBox* cmbDestination = nullptr;
  QLineEdit* txtSrcFileName = nullptr;
  QPushButton* cmdOpen = nullptr;
  QGroupBox* fraOptions = nullptr;
  QCheckBox* chkHeaders = nullptr;
  QComboBox* cmbSeparator = nullptr;

 private:
  void cmbSource_Click();
  void cmbSeparator_Click();
  void chkHeaders_Click();
  void cmdOpen_Click();

  std::unique_ptr<ISource>& currentSource_;
  SourceFactory factory_;
  Dialogs& dialogs_;
};

}  // namespace tabulift::wizard
