#pragma once

#include <string>

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include "common/SheetMap.h"
#include "sources/ISource.h"
#include "wizard/Dialogs.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 2, "Tables": the source's tables with a check box each, their target
// table names (renamed by a double click), and the "If table already exists"
// choice, asked on the server route only. Row r of both lists stands for table r of the source and for
// element r of the record-set array.
class SheetsPage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kRenameTitle = "Change Table Name";
  static constexpr const char* kSelectSheet = "Please select at least one sheet";

  SheetsPage(RecordSetArray& rs, SheetMap& dicSheets, Dialogs& dialogs, QWidget* parent = nullptr);

  // The sheet-page load: closes the record sets of the last read, reads the
  // source afresh and rebuilds both lists and the sheet map with every table
  // checked under its own name. False, with the lists as they were, when a
  // table could not be read: the source has told the user why, or the error it
  // raised is shown here.
  bool LoadSheets(ISource& source, bool csvNames);

  // The record set of a map entry: the element at the row that shows the key.
  RecordSetPtr RecordSetFor(const std::string& key) const;
  // The row of the sheet list that shows the key, or -1.
  int RowOf(const std::string& key) const;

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
  SheetMap& dicSheets_;
  Dialogs& dialogs_;
};

}  // namespace tabulift::wizard
