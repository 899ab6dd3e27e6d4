#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "conversion/TablePlan.h"
#include "wizard/Dialogs.h"

namespace tabulift::wizard {

// "Columns" of one table: its first rows as read and, for each source column
// (row r of `columns` is column r of the table), its MySQL name (editable),
// its type (a drop-down with the inferred type marked, its reason as the
// tooltip, and the exact narrower type offered), whether it is left out or
// part of the primary key, and, into an existing table, the table's column it
// goes to. Choices() gives what the controls say, only what differs from the
// plain conversion. OK is refused, with the reason shown, while the choices
// do not fit the table (a skipped key column, two columns of one name).
class ColumnsDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPreviewRows = 200;
  static constexpr const char* kInferredMark = " (inferred)";
  static constexpr const char* kOfferedMark = " (best)";
  static constexpr const char* kLeaveOut = "(leave out)";
  static constexpr const char* kNoMatch = "(no column of this name)";
  // The result of exec() when the user asks for the reading options.
  static constexpr int kReadingOptions = 2;

  enum Column { kName, kType, kSkip, kKey, kInto };

  // Reads up to kPreviewRows rows of request.records and leaves it on its
  // first row.
  explicit ColumnsDialog(const ColumnsRequest& request, QWidget* parent = nullptr);

  TableChoices Choices() const;
  // Chooses `type` for column `row` as the user would; false when the
  // drop-down does not offer it.
  bool ChooseType(int row, const std::string& type);
  // Chooses the existing table's column `into` (or kLeaveOut) for column `row`.
  bool ChooseInto(int row, const std::string& into);
  void SetChecked(int row, Column column, bool checked);

  void accept() override;

  QTableWidget* columns = nullptr;
  QTableWidget* rows = nullptr;
  QPushButton* cmdBestTypes = nullptr;
  QPushButton* cmdReading = nullptr;  // null unless a text file's
  QLabel* lblProblem = nullptr;

 private:
  QComboBox* TypeBox(int row) const;
  QComboBox* IntoBox(int row) const;
  // The existing table's column that column `row` meets by its name, or empty.
  std::string MatchByName(int row) const;

  std::string table_;
  RecordSet* records_;
  std::vector<ColumnPlan> plan_;
  std::vector<std::string> targetColumns_;
};

}  // namespace tabulift::wizard
