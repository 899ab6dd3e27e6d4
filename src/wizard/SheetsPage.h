#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "conversion/Settings.h"
#include "conversion/TableSelection.h"
#include "mysql/server/TransferReport.h"
#include "sources/ISource.h"
#include "wizard/Dialogs.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 2, "Tables": the source's tables with a check box each, their target
// table names (renamed by a double click), and the "If table already exists"
// choice (Overwrite, Merge, or Update: merge and update the rows whose key is
// there), asked on the server route only. Row r of both lists stands for
// table r of the source and for element r of the record-set array; checking,
// clearing and renaming row r changes the selection's choice of table r,
// which carries its record set.
class SheetsPage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kRenameTitle = "Change Table Name";
  static constexpr const char* kSelectSheet = "Please select at least one sheet";
  static constexpr const char* kNameBlank = "A MySQL table name cannot be blank.";
  static constexpr const char* kNameChanged = "MySQL cannot take this name as typed; it would store the table as: ";

  SheetsPage(RecordSetArray& rs, TableSelection& selection, Dialogs& dialogs, QWidget* parent = nullptr);

  // Asks for a text file's reading options and, when they changed, reads the
  // file again into this page; true when it was read anew.
  using ReadAgain = std::function<bool()>;
  // The columns of the existing table that a target table name names, when
  // the wizard is connected; empty when there is none or it is not.
  using TargetColumns = std::function<std::vector<std::string>(const std::string& target)>;
  void SetColumnsHelpers(ReadAgain readAgain, TargetColumns targetColumns) {
    readAgain_ = std::move(readAgain);
    targetColumns_ = std::move(targetColumns);
  }

  // The settings' tables chosen in their order under their target names, each
  // with the column choices for the columns it has, and "If table already
  // exists"; every table when they name none. The names of tables the file
  // does not have are returned.
  std::vector<std::string> Apply(const ConversionSettings& settings);

  // "Columns...": the Columns dialog of table `row` (the row's type, name,
  // skip and key choices, and for Merge or Update into an existing table its
  // target columns); what the user chooses there goes with the table into
  // the run. Nothing for a table that could not be read.
  void OpenColumns(int row);

  // The sheet-page load: closes the record sets of the last read, reads the
  // source afresh and rebuilds both lists and the selection with every table
  // that has rows checked under its own name. When the same file is read with
  // the same options and gives the same tables, the earlier ticks, renames and
  // their order are kept instead. A table the source could not read is listed
  // and chosen (the run then names it as failed, with the reason). False, with
  // the lists as they were, when no table could be read: the source has told
  // the user why, or the error it raised is shown here.
  bool LoadSheets(ISource& source, bool csvNames);

  // Another source is on its way: the record sets closed, the lists, the
  // selection and the kept choices gone.
  void Forget();

  // Why the rename box refuses `name`: the table would be stored under
  // another name (the one naming rule, which the run applies, shows which);
  // empty when it is stored as typed.
  static std::string NameProblem(const std::string& name);

  // What "If table already exists" asks for.
  ExistingTable IfExists() const {
    if (optMerge->isChecked()) return ExistingTable::Merge;
    return optUpdate->isChecked() ? ExistingTable::Update : ExistingTable::Overwrite;
  }

  // At least one table must be checked.
  Verdict MayGoOn() override;
  // "If table already exists" is a question for the server route only.
  void Arrive(Destination destination) override;

  QListWidget* lstSheets = nullptr;
  QListWidget* lstTables = nullptr;
  QGroupBox* Frame1 = nullptr;
  QRadioButton* optOverwrite = nullptr;
  QRadioButton* optMerge = nullptr;
  QRadioButton* optUpdate = nullptr;
  QPushButton* cmdColumns = nullptr;
  QPushButton* cmdOpenSettings = nullptr;

 private:
  void lstSheets_Click(QListWidgetItem* item);
  void lstTables_DblClick(QListWidgetItem* item);
  // The rename of a row's target table, by double click or F2.
  void Rename(int row);

  // What the page showed after a load, to be kept over a read of the same tables.
  struct Choices {
    std::string fileName, delimiter;
    bool header = false, csvNames = false;
    std::vector<std::string> names;
    std::vector<std::string> targets;                    // every row's, ticked or not
    std::vector<std::pair<size_t, std::string>> chosen;  // in the order chosen
    std::vector<TableChoices> columns;                   // every row's
    friend bool SameRead(const Choices& a, const Choices& b) {
      return a.fileName == b.fileName && a.delimiter == b.delimiter && a.header == b.header &&
             a.csvNames == b.csvNames && a.names == b.names;
    }
  };
  Choices Current() const;
  void CloseRecordSets();

  RecordSetArray& rs_;
  TableSelection& selection_;
  Dialogs& dialogs_;
  ReadAgain readAgain_;
  TargetColumns targetColumns_;
  Choices last_;
  bool loaded_ = false;
};

}  // namespace tabulift::wizard
