/*
 * Builds the Columns dialog of one table from the plan that MakeTablePlan gives the plain
 * conversion, with one row of controls per planned column; Choices() reads those controls back as
 * only the differences from that plan. The constructor fills each row's name cell, type drop-down,
 * Skip and Key checks and, when the request names target columns, an Into drop-down. It then
 * previews up to kPreviewRows rows of the record set and rewinds it. accept() runs MakeTablePlan
 * again with the current choices and stays open, showing the PlanError, when they do not fit.
 * TypeBox and IntoBox find the cell widgets again by row and column.
 */
#include "wizard/ColumnsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

#include "common/MySqlNames.h"
#include "conversion/PlanType.h"

namespace tabulift::wizard {

namespace {

// The types every drop-down offers beside the inferred and the best one.
const char* const kTypes[] = {"int",  "bigint", "smallint", "tinyint",    "double",       "decimal(18,2)",
                              "date", "time",   "datetime", "tinyint(1)", "varchar(255)", "text"};

// Skip and Key cells are checkable but not editable as text, so only their check state carries
// meaning.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

// Linear search of name and value pairs such as the choices' names or types; the first pair for
// the column wins, and the returned pointer points into `pairs`.
template <typename Pairs>
const std::string* Lookup(const Pairs& pairs, const std::string& column) {
  for (const auto& [name, value] : pairs)
    if (name == column) return &value;
  return nullptr;
}

bool Holds(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

ColumnsDialog::ColumnsDialog(const ColumnsRequest& request, QWidget* parent)
    : QDialog(parent), table_(request.table), records_(request.records), targetColumns_(request.targetColumns) {
  setObjectName(QStringLiteral("ColumnsDialog"));
  setWindowTitle(QStringLiteral("Columns of ") + QString::fromStdString(table_));
  RecordSet& rs = *records_;
  // The plan without choices fixes the rows: row r is plan_[r], and Choices() compares the
  // controls against its source names and inferred types.
  plan_ = MakeTablePlan(table_, rs, {}, {}, ColumnFlavour::Server).columns;
  const TableChoices& current = request.choices;
  // Target columns mean an existing table, hence the fifth "Into column" column.
  const bool mapping = !targetColumns_.empty();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Each column's name and type in MySQL. Hover over a type to see why "
                                              "it was chosen; \"(best)\" marks the exact type its values allow."),
                               this));
  columns = new QTableWidget(static_cast<int>(plan_.size()), mapping ? 5 : 4, this);
  columns->setObjectName(QStringLiteral("columns"));
  QStringList headings{QStringLiteral("Name in MySQL"), QStringLiteral("Type"), QStringLiteral("Skip"),
                       QStringLiteral("Key")};
  if (mapping) headings << QStringLiteral("Into column");
  columns->setHorizontalHeaderLabels(headings);
  for (int r = 0; r < static_cast<int>(plan_.size()); ++r) {
    const ColumnPlan& c = plan_[static_cast<size_t>(r)];
    columns->setVerticalHeaderItem(r, new QTableWidgetItem(QString::fromStdString(c.source)));
    const std::string* name = Lookup(current.names, c.source);
    // A name chosen earlier wins over the source name, which stays visible in the vertical header.
    columns->setItem(r, kName, new QTableWidgetItem(QString::fromStdString(name ? *name : c.source)));

    auto* type = new QComboBox(columns);
    type->setObjectName(QStringLiteral("type%1").arg(r));
    std::vector<std::string> listed;
    // Each type is listed once, the first addition kept: the item text carries the mark, the item
    // data the bare type that findData and Choices() look for. When the offered type equals the
    // inferred one, only the inferred mark shows.
    auto add = [&](const std::string& t, const std::string& mark, const std::string& tip) {
      if (Holds(listed, t)) return;
      listed.push_back(t);
      type->addItem(QString::fromStdString(t + mark), QString::fromStdString(t));
      if (!tip.empty()) type->setItemData(type->count() - 1, QString::fromStdString(tip), Qt::ToolTipRole);
    };
    add(c.inferred, kInferredMark, c.reason);
    add(c.offered, kOfferedMark, c.offeredReason);
    for (const char* t : kTypes) add(t, "", "");
    // A saved type goes through ParsePlanType so that it matches a listed type's data, and is
    // appended when not listed; without a saved type, index 0, the inferred type, stays current.
    if (const std::string* chosen = Lookup(current.types, c.source)) {
      const std::string shown = ParsePlanType(*chosen) ? PlanTypeText(*ParsePlanType(*chosen)) : *chosen;
      add(shown, "", "");
      type->setCurrentIndex(type->findData(QString::fromStdString(shown)));
    }
    type->setToolTip(QString::fromStdString(c.reason));
    columns->setCellWidget(r, kType, type);
    columns->setItem(r, kSkip, CheckItem(Holds(current.skipped, c.source)));
    columns->setItem(r, kKey, CheckItem(Holds(current.key, c.source)));

    if (mapping) {
      auto* into = new QComboBox(columns);
      into->setObjectName(QStringLiteral("into%1").arg(r));
      // With no target of the same folded name, a data-less first entry leaves the choice open,
      // and Choices() skips it so the run decides; "(leave out)" carries an empty string instead.
      const std::string matched = MatchByName(r);
      if (matched.empty()) into->addItem(QString::fromLatin1(kNoMatch));  // no data: no choice made
      into->addItem(QString::fromLatin1(kLeaveOut), QString());
      for (const std::string& t : targetColumns_) into->addItem(QString::fromStdString(t), QString::fromStdString(t));
      const std::string* mapped = Lookup(current.map, c.source);
      const std::string start = mapped ? *mapped : matched;
      // Preselects the saved mapping, else the name match, comparing folded names; a saved empty
      // mapping selects the leave-out entry, whose data is an empty string.
      if (mapped || !matched.empty()) {
        for (int i = 0; i < into->count(); ++i) {
          const QVariant data = into->itemData(i);
          if (data.isValid() && FoldedMySqlName(data.toString().toStdString()) == FoldedMySqlName(start)) {
            into->setCurrentIndex(i);
            break;
          }
        }
      }
      columns->setCellWidget(r, kInto, into);
    }
  }
  columns->resizeColumnsToContents();
  layout->addWidget(columns, 3);

  auto* tools = new QHBoxLayout;
  cmdBestTypes = new QPushButton(QStringLiteral("Best types"), this);
  cmdBestTypes->setObjectName(QStringLiteral("cmdBestTypes"));
  cmdBestTypes->setToolTip(QStringLiteral("Give every column the exact type its values allow"));
  // The offered type was added to every drop-down in the constructor, so each row finds it.
  connect(cmdBestTypes, &QPushButton::clicked, this, [this] {
    for (int r = 0; r < static_cast<int>(plan_.size()); ++r) ChooseType(r, plan_[static_cast<size_t>(r)].offered);
  });
  tools->addWidget(cmdBestTypes);
  if (request.readingOptions) {
    cmdReading = new QPushButton(QStringLiteral("Reading options..."), this);
    cmdReading->setObjectName(QStringLiteral("cmdReading"));
    cmdReading->setToolTip(
        QStringLiteral("Lines to skip, NULL values, dates and decimal commas; the file is read "
                       "again and this dialog opens anew"));
    // Closes with kReadingOptions rather than through accept(), so the choices are not checked on
    // the way.
    connect(cmdReading, &QPushButton::clicked, this, [this] { done(kReadingOptions); });
    tools->addWidget(cmdReading);
  }
  tools->addStretch();
  layout->addLayout(tools);

  layout->addWidget(new QLabel(QStringLiteral("The first rows as read:"), this));
  rows = new QTableWidget(0, rs.FieldCount(), this);
  rows->setObjectName(QStringLiteral("rows"));
  rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QStringList headers;
  for (const Field& f : rs.AllFields()) headers << QString::fromStdString(f.Name);
  rows->setHorizontalHeaderLabels(headers);
  // The preview walks the caller's record set, so it starts from the first row and is rewound
  // afterwards.
  rs.MoveFirst();
  for (int r = 0; r < kPreviewRows && !rs.Eof(); ++r, rs.MoveNext()) {
    rows->insertRow(r);
    // Row headers number rows as in the source, counted from FirstRowNumber().
    rows->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(rs.FirstRowNumber() + r)));
    for (int i = 0; i < rs.FieldCount(); ++i) {
      const Value& v = rs.Fields(i).Value;
      auto* cell = new QTableWidgetItem(v.IsNull() ? QStringLiteral("NULL") : QString::fromStdString(ShownValue(v)));
      if (v.IsNull()) cell->setForeground(QColor(128, 128, 128));
      rows->setItem(r, i, cell);
    }
  }
  rs.MoveFirst();
  layout->addWidget(rows, 4);

  lblProblem = new QLabel(this);
  lblProblem->setObjectName(QStringLiteral("lblProblem"));
  lblProblem->setWordWrap(true);
  lblProblem->setStyleSheet(QStringLiteral("color: #b00000"));
  layout->addWidget(lblProblem);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(mapping ? 720 : 640, 540);
}

QComboBox* ColumnsDialog::TypeBox(int row) const { return qobject_cast<QComboBox*>(columns->cellWidget(row, kType)); }

QComboBox* ColumnsDialog::IntoBox(int row) const {
  return targetColumns_.empty() ? nullptr : qobject_cast<QComboBox*>(columns->cellWidget(row, kInto));
}

// Uses the edited name in the Name cell, falling back to the source name, so renaming a column
// changes which target it meets.
std::string ColumnsDialog::MatchByName(int row) const {
  const QTableWidgetItem* name = columns->item(row, kName);
  const std::string wanted =
      FoldedMySqlName(name ? name->text().toStdString() : plan_[static_cast<size_t>(row)].source);
  for (const std::string& t : targetColumns_)
    if (FoldedMySqlName(t) == wanted) return t;
  return {};
}

bool ColumnsDialog::ChooseType(int row, const std::string& type) {
  QComboBox* box = TypeBox(row);
  // findData matches the bare type held as item data, not the marked text.
  const int index = box ? box->findData(QString::fromStdString(type)) : -1;
  if (index < 0) return false;
  box->setCurrentIndex(index);
  return true;
}

bool ColumnsDialog::ChooseInto(int row, const std::string& into) {
  QComboBox* box = IntoBox(row);
  // The leave-out entry is found by its text; the other targets are found by the column name each
  // entry holds as data.
  const int index = !box                ? -1
                    : into == kLeaveOut ? box->findText(QString::fromLatin1(kLeaveOut))
                                        : box->findData(QString::fromStdString(into));
  if (index < 0) return false;
  box->setCurrentIndex(index);
  return true;
}

void ColumnsDialog::SetChecked(int row, Column column, bool checked) {
  columns->item(row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Records only departures: a renamed column, a type other than the inferred one, checked boxes,
// and a mapping other than the name match. Example: source Qty, left unrenamed, into a target Qty
// that MatchByName also finds gives no map entry; choosing (leave out) gives map (Qty, "").
TableChoices ColumnsDialog::Choices() const {
  TableChoices choices;
  for (int r = 0; r < static_cast<int>(plan_.size()); ++r) {
    const ColumnPlan& c = plan_[static_cast<size_t>(r)];
    const std::string name = columns->item(r, kName)->text().toStdString();
    if (name != c.source) choices.names.emplace_back(c.source, name);
    const std::string chosen = TypeBox(r)->currentData().toString().toStdString();
    if (chosen != c.inferred) choices.types.emplace_back(c.source, chosen);
    if (columns->item(r, kSkip)->checkState() == Qt::Checked) choices.skipped.push_back(c.source);
    if (columns->item(r, kKey)->checkState() == Qt::Checked) choices.key.push_back(c.source);
    if (QComboBox* into = IntoBox(r)) {
      const QVariant data = into->currentData();
      if (!data.isValid()) continue;  // no column chosen: the run names it
      const std::string target = data.toString().toStdString();
      // An empty target is the leave-out choice and is always kept.
      if (target.empty() || FoldedMySqlName(target) != FoldedMySqlName(MatchByName(r)))
        choices.map.emplace_back(c.source, target);
    }
  }
  return choices;
}

void ColumnsDialog::accept() {
  try {
    // The plan is rebuilt only as a check and its result dropped; a PlanError keeps the dialog
    // open with the reason in lblProblem.
    MakeTablePlan(table_, *records_, Choices(), {}, ColumnFlavour::Server);
  } catch (const PlanError& e) {
    lblProblem->setText(QString::fromStdString(e.what()));
    return;
  }
  QDialog::accept();
}

}  // namespace tabulift::wizard
