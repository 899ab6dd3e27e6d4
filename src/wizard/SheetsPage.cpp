#include "wizard/SheetsPage.h"

#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

#include "common/Error.h"
#include "sources/DisplayName.h"
#include "wizard/Fonts.h"

namespace tabulift::wizard {

SheetsPage::SheetsPage(RecordSetArray& rs, TableSelection& selection, Dialogs& dialogs, QWidget* parent)
    : WizardPage(Screen::Sheets, QStringLiteral("Tables"), parent), rs_(rs), selection_(selection), dialogs_(dialogs) {
  QLabel* heading = PlacedLabel(QStringLiteral("Select required Sheets"), this, QRect(16, 8, 300, 20));
  heading->setFont(MakeFont(Face::Tahoma, 9.75, true));

  PlacedLabel(QStringLiteral("Available sheets"), this, QRect(16, 36, 196, 16));
  lstSheets = new QListWidget(this);
  lstSheets->setObjectName(QStringLiteral("lstSheets"));
  lstSheets->setGeometry(16, 54, 196, 150);

  PlacedLabel(QStringLiteral("Tables names in MySQL"), this, QRect(228, 36, 196, 16));
  lstTables = new QListWidget(this);
  lstTables->setObjectName(QStringLiteral("lstTables"));
  lstTables->setGeometry(228, 54, 196, 150);
  QLabel* hint = PlacedLabel(QStringLiteral("Double click to rename"), this, QRect(228, 206, 196, 16));
  SetTextColour(hint, QColor(96, 96, 96));

  Frame1 = new QGroupBox(QStringLiteral("If table already exists"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(16, 228, 408, 52);
  optOverwrite = new QRadioButton(QStringLiteral("Overwrite"), Frame1);
  optOverwrite->setObjectName(QStringLiteral("optOverwrite"));
  optOverwrite->setGeometry(16, 22, 150, 22);
  optOverwrite->setChecked(true);
  optMerge = new QRadioButton(QStringLiteral("Merge"), Frame1);
  optMerge->setObjectName(QStringLiteral("optMerge"));
  optMerge->setGeometry(212, 22, 150, 22);

  connect(lstSheets, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { lstSheets_Click(item); });
  connect(lstTables, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { lstTables_DblClick(item); });
}

bool SheetsPage::LoadSheets(ISource& source, bool csvNames) {
  selection_ = TableSelection();
  for (const RecordSetPtr& r : rs_) {
    try {
      if (r) r->Close();
    } catch (...) {
      // A record set that will not close is dropped all the same.
    }
  }
  rs_.clear();

  std::vector<std::string> names;
  try {
    rs_ = source.GetSourceRecordSets();
    for (const RecordSetPtr& r : rs_) {
      if (!r) return false;  // the source has said why
    }
    names = source.GetTableNames();
  } catch (const Error& e) {
    dialogs_.Show(e.Description(), MessageIcon::None, MessageButtons::Ok);
    return false;
  } catch (const std::exception& e) {
    dialogs_.Show(e.what(), MessageIcon::None, MessageButtons::Ok);
    return false;
  }
  if (names.size() != rs_.size()) {
    // Rows would pair with the wrong tables' rows.
    dialogs_.Show("The tables of the source file could not be listed.", MessageIcon::None, MessageButtons::Ok);
    return false;
  }

  const QSignalBlocker blockSheets(lstSheets);
  lstSheets->clear();
  lstTables->clear();
  std::vector<SourceTable> tables;
  // Rows of both lists line up, check box or not.
  const int rowHeight =
      std::max(lstSheets->fontMetrics().height(), lstSheets->style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 4;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string display = DisplayName(names[i], csvNames);
    const QString text = QString::fromStdString(display);
    auto* table = new QListWidgetItem(text, lstTables);
    table->setSizeHint(QSize(lstTables->viewport()->width(), rowHeight));
    lstTables->setCurrentRow(lstTables->count() - 1);
    auto* sheet = new QListWidgetItem(text, lstSheets);
    sheet->setSizeHint(QSize(lstSheets->viewport()->width(), rowHeight));
    sheet->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    sheet->setCheckState(Qt::Checked);
    tables.push_back({display, rs_[i], source.UseFirstLineForColumnNames()});
  }
  selection_ = TableSelection(std::move(tables));
  selection_.ChooseAll();
  return true;
}

Verdict SheetsPage::MayGoOn() {
  for (int row = 0; row < lstSheets->count(); ++row) {
    if (lstSheets->item(row)->checkState() == Qt::Checked) return Verdict::GoOn();
  }
  return Verdict::Stay(kSelectSheet);
}

void SheetsPage::Arrive(Destination destination) { Frame1->setVisible(destination == Destination::MySql); }

void SheetsPage::lstSheets_Click(QListWidgetItem* item) {
  const int row = lstSheets->row(item);
  if (row < 0) return;
  lstSheets->setCurrentRow(row);
  if (static_cast<size_t>(row) >= selection_.Tables().size()) return;
  if (item->checkState() == Qt::Checked) {
    if (row < lstTables->count())
      selection_.Choose(static_cast<size_t>(row), lstTables->item(row)->text().toStdString());
  } else {
    selection_.Drop(static_cast<size_t>(row));
  }
}

void SheetsPage::lstTables_DblClick(QListWidgetItem* item) {
  const int row = lstTables->row(item);
  if (row < 0 || row >= lstSheets->count() || lstSheets->item(row)->checkState() != Qt::Checked) return;
  const std::string answer = dialogs_.InputBox(item->text().toStdString(), kRenameTitle);
  if (answer.empty() || static_cast<size_t>(row) >= selection_.Tables().size()) return;
  selection_.Rename(static_cast<size_t>(row), answer);
  item->setText(QString::fromStdString(answer));
}

}  // namespace tabulift::wizard
