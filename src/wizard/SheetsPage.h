#pragma once

#include <string>

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include "conversion/TableSelection.h"
#include "sources/ISource.h"
#include "wizard/Dialogs.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 2, "Tables": the source's tables with a check box each, their target
// table names (renamed by a double click), and the "If table already exists"
// choice, asked on the server route only. Row r of both lists stands for
// table r of the source and for element r of the record-set array; checking,
// clearing and renaming row r changes the selection's choice of table r,
// which carries its record set.
class SheetsPage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kRenameTitle = "Change Table Name";
  static constexpr const char* kSelectSheet = "Please select at least one sheet";

  SheetsPage(RecordSetArray& rs, TableSelection& selection, Dialogs& dialogs, QWidget* parent = nullptr);

  // The sheet-page load: closes the record sets of the last read, reads the
  // source afresh and rebuilds both lists and the selection with every table
  // checked under its own name. False, with the lists as they were, when a
  // table could not be read: the source has told the user why, or the error it
  // raised is shown here.
  bool LoadSheets(ISource& source, bool csvNames);

  bool OverwriteChosen() const { return optOverwrite->isChecked(); }

  // At least one table must be checked.
  Verdict MayGoOn() override;
  // "If table already exists" is a question for the server route only.
  void Arrive(Destination destination) override;

  QListWidget* lstSheets = nullptr;
  QListWidget* lstTables = nullptr;
  QGroupBox* Frame1 = nullptr;
  QRadioButton* optOverwrite = nullptr;
  QRadioButton* optMerge = nullptr;

 private:
  void lstSheets_Click(QListWidgetItem* item);
  void lstTables_DblClick(QListWidgetItem* item);

  RecordSetArray& rs_;
  TableSelection& selection_;
  Dialogs& dialogs_;
};

}  // namespace tabulift::wizard
