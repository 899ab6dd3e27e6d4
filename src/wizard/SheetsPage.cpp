/*
 * Builds page 2: a list of source sheets with check boxes beside a list of their MySQL table
 * names, kept level row by row, plus the Columns and Open settings buttons and the if-exists
 * choice. LoadSheets reads the source's record sets and table names into rs_ and a fresh
 * TableSelection, keeping the earlier choices when SameRead matches; the lists are then filled
 * from the selection. Checking a sheet, renaming a table and the Columns dialog write into
 * selection_ by row, and each row index is also the index into rs_ and last_.names. Apply lays a
 * settings file over the loaded tables; Forget empties it all.
 */
#include "wizard/SheetsPage.h"

#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <optional>

#include "common/Error.h"
#include "mysql/dialect/SqlName.h"
#include "sources/DisplayName.h"
#include "wizard/Fonts.h"

namespace tabulift::wizard {

namespace {

// The choices of the columns `rs` has.
TableChoices KnownColumnsOnly(TableChoices c, const RecordSet& rs) {
  // Names are matched exactly against every field of the record set.
  auto known = [&](const std::string& name) {
    return std::any_of(rs.AllFields().begin(), rs.AllFields().end(), [&](const Field& f) { return f.Name == name; });
  };
  std::erase_if(c.types, [&](const auto& p) { return !known(p.first); });
  std::erase_if(c.names, [&](const auto& p) { return !known(p.first); });
  std::erase_if(c.map, [&](const auto& p) { return !known(p.first); });
  std::erase_if(c.skipped, [&](const std::string& n) { return !known(n); });
  // The key is kept whole or dropped: for key {"id", "code"} where the record set has only "id",
  // the key is cleared rather than cut down to "id".
  if (!std::all_of(c.key.begin(), c.key.end(), known)) c.key.clear();
  return c;
}

// `own` after `common`: the later of two choices for one column wins, a key of its own replaces the common one.
TableChoices Merged(TableChoices common, const TableChoices& own) {
  common.types.insert(common.types.end(), own.types.begin(), own.types.end());
  common.names.insert(common.names.end(), own.names.begin(), own.names.end());
  common.map.insert(common.map.end(), own.map.begin(), own.map.end());
  // The skipped columns are joined without duplicates: {"a"} and {"a", "b"} give {"a", "b"}.
  for (const std::string& s : own.skipped)
    if (std::find(common.skipped.begin(), common.skipped.end(), s) == common.skipped.end()) common.skipped.push_back(s);
  if (!own.key.empty()) common.key = own.key;
  return common;
}

}  // namespace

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
  cmdColumns = new QPushButton(QStringLiteral("Colu&mns..."), this);
  cmdColumns->setObjectName(QStringLiteral("cmdColumns"));
  cmdColumns->setToolTip(
      QStringLiteral("Names, types, skipped columns and the key of the selected table "
                     "(or double click a sheet)"));
  cmdColumns->setGeometry(16, 205, 96, 21);
  // Neither button becomes the default when it has focus, so Enter goes to the wizard's default
  // button instead.
  cmdColumns->setAutoDefault(false);
  // OpenColumns ignores -1, so nothing opens while no sheet row is current.
  connect(cmdColumns, &QPushButton::clicked, this, [this] { OpenColumns(lstSheets->currentRow()); });
  cmdOpenSettings = new QPushButton(QStringLiteral("O&pen settings..."), this);
  cmdOpenSettings->setObjectName(QStringLiteral("cmdOpenSettings"));
  cmdOpenSettings->setToolTip(QStringLiteral("Read the file, tables, columns and destination a settings file names"));
  cmdOpenSettings->setGeometry(116, 205, 104, 21);
  cmdOpenSettings->setAutoDefault(false);
  connect(lstSheets, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OpenColumns(lstSheets->row(item)); });

  Frame1 = new QGroupBox(QStringLiteral("If table already exists"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(16, 228, 408, 52);
  optOverwrite = new QRadioButton(QStringLiteral("Overwrite"), Frame1);
  optOverwrite->setObjectName(QStringLiteral("optOverwrite"));
  optOverwrite->setGeometry(16, 22, 150, 22);
  // Overwrite is the starting choice; Arrive shows this group only for a MySQL destination.
  optOverwrite->setChecked(true);
  optMerge = new QRadioButton(QStringLiteral("Merge"), Frame1);
  optMerge->setObjectName(QStringLiteral("optMerge"));
  optMerge->setGeometry(212, 22, 90, 22);
  optUpdate = new QRadioButton(QStringLiteral("Update"), Frame1);
  optUpdate->setObjectName(QStringLiteral("optUpdate"));
  optUpdate->setToolTip(QStringLiteral("Merge, and update the rows whose key is in the table already"));
  optUpdate->setGeometry(310, 22, 90, 22);

  // itemChanged carries the check box changes; LoadSheets, Apply and Forget block it while they
  // change items from code, so only the user's clicks reach selection_.
  connect(lstSheets, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { lstSheets_Click(item); });
  connect(lstTables, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { lstTables_DblClick(item); });
  // Row r of one list stands beside row r of the other: they scroll and
  // select as one, so a rename never hits the neighbour of the sheet meant.
  for (auto [from, to] : {std::pair{lstSheets, lstTables}, std::pair{lstTables, lstSheets}}) {
    connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(), &QScrollBar::setValue);
    // Setting the other list's row makes it send currentRowChanged back. The test stops that echo
    // once both lists show the same row.
    connect(from, &QListWidget::currentRowChanged, to, [to](int row) {
      if (to->currentRow() != row) to->setCurrentRow(row);
    });
  }
  auto* rename = new QShortcut(QKeySequence(Qt::Key_F2), this, [this] { Rename(lstTables->currentRow()); });
  // F2 acts only while focus is on this page or one of its children.
  rename->setContext(Qt::WidgetWithChildrenShortcut);
}

// Validates the rename box. Empty is allowed (it cancels), and a name of blanks only is refused.
// Any other name must come back unchanged from TableName; if not, the message is kNameChanged
// followed by the form that would be stored.
std::string SheetsPage::NameProblem(const std::string& name) {
  if (name.empty()) return {};  // the box's way to cancel
  if (name.find_first_not_of(' ') == std::string::npos) return kNameBlank;
  const std::string stored = TableName(name);
  if (stored == name) return {};
  return kNameChanged + stored;
}

// Starts from the last load and takes the live state on top of it: table names from the right-hand
// list, column choices from selection_, and chosen tables as (index, target) pairs. Each index is
// found by the first table whose name matches, and a chosen name with no such table is left out.
SheetsPage::Choices SheetsPage::Current() const {
  Choices c = last_;
  c.targets.clear();
  for (int row = 0; row < lstTables->count(); ++row) c.targets.push_back(lstTables->item(row)->text().toStdString());
  c.columns.clear();
  for (const SourceTable& t : selection_.Tables()) c.columns.push_back(t.choices);
  c.chosen.clear();
  for (const ChosenTable& chosen : selection_.Chosen()) {
    for (size_t i = 0; i < selection_.Tables().size(); ++i) {
      if (selection_.Tables()[i].name == chosen.source) {
        c.chosen.emplace_back(i, chosen.target);
        break;
      }
    }
  }
  return c;
}

void SheetsPage::CloseRecordSets() {
  // The selection also holds the record sets, so it is emptied before they are closed.
  selection_ = TableSelection();
  for (const RecordSetPtr& r : rs_) {
    try {
      if (r) r->Close();
    } catch (...) {
      // A record set that will not close is dropped all the same.
    }
  }
  rs_.clear();
}

// loaded_ is cleared so that the next LoadSheets keeps none of the old choices.
void SheetsPage::Forget() {
  CloseRecordSets();
  const QSignalBlocker blockSheets(lstSheets);
  lstSheets->clear();
  lstTables->clear();
  last_ = Choices();
  loaded_ = false;
}

std::vector<std::string> SheetsPage::Apply(const ConversionSettings& s) {
  // Overwrite is set first so that it stands when neither flag is set. Then Merge, and after it
  // Update, replaces it in the exclusive group; with both flags set, Update wins, and
  // setChecked(false) on an unchecked button changes nothing.
  optOverwrite->setChecked(true);
  optMerge->setChecked(s.merge);
  optUpdate->setChecked(s.update);
  std::vector<std::string> missing;
  const QSignalBlocker blockSheets(lstSheets);
  // Rows beyond either rs_ or the list are never touched.
  const size_t rows = std::min<size_t>(rs_.size(), static_cast<size_t>(lstSheets->count()));
  auto apply = [&](size_t row, const TableChoices& own) {
    if (rs_[row]) selection_.SetColumnChoices(row, KnownColumnsOnly(Merged(s.columns, own), *rs_[row]));
  };
  // A settings file naming no tables keeps the current checks and only lays its common column
  // choices over each readable table.
  if (s.tables.empty()) {
    for (size_t row = 0; row < rows; ++row) apply(row, {});
    return missing;
  }
  // Otherwise every table is dropped first, and only those the file names are chosen again, each
  // with its target name and its own column choices over the common ones.
  for (size_t row = 0; row < rows; ++row) {
    selection_.Drop(row);
    lstSheets->item(static_cast<int>(row))->setCheckState(Qt::Unchecked);
  }
  for (const TableChoice& t : s.tables) {
    // Matched by display name against the last load. A sheet the loaded file lacks is returned in
    // `missing`, not chosen.
    const auto it = std::find(last_.names.begin(), last_.names.end(), t.sheet);
    const auto row = static_cast<size_t>(it - last_.names.begin());
    if (it == last_.names.end() || row >= rows) {
      missing.push_back(t.sheet);
      continue;
    }
    selection_.Choose(row, t.target);
    lstSheets->item(static_cast<int>(row))->setCheckState(Qt::Checked);
    lstTables->item(static_cast<int>(row))->setText(QString::fromStdString(t.target));
    apply(row, t.columns);
  }
  return missing;
}

// Returns at once for a row out of range, a table that could not be read, or a row the selection
// lacks.
void SheetsPage::OpenColumns(int row) {
  if (row < 0 || static_cast<size_t>(row) >= rs_.size() || !rs_[static_cast<size_t>(row)] ||
      static_cast<size_t>(row) >= selection_.Tables().size())
    return;
  const auto index = static_cast<size_t>(row);
  ColumnsRequest request;
  request.table = selection_.Tables()[index].name;
  request.records = rs_[index].get();
  request.choices = selection_.Tables()[index].choices;
  // Reading options are offered only when the last load used CSV names and a readAgain_ callback
  // is set.
  request.readingOptions = last_.csvNames && readAgain_;
  // For Merge or Update the dialog also gets the columns of the existing target table, when a
  // callback for them is set.
  if (IfExists() != ExistingTable::Overwrite && targetColumns_ && row < lstTables->count())
    request.targetColumns = targetColumns_(lstTables->item(row)->text().toStdString());
  const ColumnsAnswer answer = dialogs_.Columns(request);
  // Cancel keeps nothing. Any other answer stores the edited choices first, so they survive the
  // re-read below.
  if (answer == ColumnsAnswer::Cancel) return;
  selection_.SetColumnChoices(index, std::move(request.choices));
  if (answer != ColumnsAnswer::ReadingOptions) return;
  // After the source is read again the row is selected once more and the dialog reopens on it;
  // this repeats as long as the user picks Reading options.
  readAgain_();
  lstSheets->setCurrentRow(row);
  OpenColumns(row);  // the same table, as read now
}

bool SheetsPage::LoadSheets(ISource& source, bool csvNames) {
  // Taken before CloseRecordSets empties the selection, and only when something was loaded, so a
  // first load has nothing to keep.
  const std::optional<Choices> before = loaded_ ? std::optional(Current()) : std::nullopt;
  CloseRecordSets();

  std::vector<std::string> names;
  try {
    rs_ = source.GetSourceRecordSets();
    // A table the source could not read (it has said why) is listed all the
    // same: chosen, it fails on its own and the others convert.
    if (!rs_.empty() && std::none_of(rs_.begin(), rs_.end(), [](const RecordSetPtr& r) { return r != nullptr; }))
      return false;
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

  Choices now;
  now.fileName = source.FileName();
  now.delimiter = source.Delimiter();
  now.header = source.UseFirstLineForColumnNames();
  now.csvNames = csvNames;
  std::vector<SourceTable> tables;
  for (size_t i = 0; i < names.size(); ++i) {
    now.names.push_back(DisplayName(names[i], csvNames));
    // Each table keeps its display name, its record set and its named columns. A table that could
    // not be read gets the source's own failure text, or a general one naming it.
    tables.push_back({now.names.back(), rs_[i], source.NamedColumns(names[i])});
    if (!rs_[i]) {
      const auto failure = source.ReadFailures().find(names[i]);
      tables.back().unreadable = failure != source.ReadFailures().end()
                                     ? failure->second
                                     : "The table '" + now.names.back() + "' could not be read.";
    }
  }
  selection_ = TableSelection(std::move(tables));
  if (before && SameRead(*before, now)) {
    // Back and Next again over the same tables: the user's choices stand.
    now.targets = before->targets;
    now.chosen = before->chosen;
    // Read with other options, a table may have other columns: choices of
    // columns it no longer has are dropped.
    for (size_t i = 0; i < names.size() && i < before->columns.size(); ++i)
      if (rs_[i]) selection_.SetColumnChoices(i, KnownColumnsOnly(before->columns[i], *rs_[i]));
  } else {
    // A first load, or one read differently, proposes each display name as the target. It chooses
    // every table with rows and every unreadable one: sheets A (10 rows), B (0 rows) and C
    // (unreadable) give A and C checked, B unchecked.
    now.targets = now.names;
    // An empty sheet would only make a table of one column and no rows.
    for (size_t i = 0; i < names.size(); ++i)
      if (!rs_[i] || rs_[i]->RecordCount() != 0) now.chosen.emplace_back(i, now.names[i]);
  }
  for (const auto& [index, target] : now.chosen) selection_.Choose(index, target);

  const QSignalBlocker blockSheets(lstSheets);
  lstSheets->clear();
  lstTables->clear();
  // Rows of both lists line up, check box or not.
  const int rowHeight =
      std::max(lstSheets->fontMetrics().height(), lstSheets->style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 4;
  for (size_t i = 0; i < names.size(); ++i) {
    auto* table = new QListWidgetItem(QString::fromStdString(now.targets[i]), lstTables);
    table->setSizeHint(QSize(lstTables->viewport()->width(), rowHeight));
    auto* sheet = new QListWidgetItem(QString::fromStdString(now.names[i]), lstSheets);
    sheet->setSizeHint(QSize(lstSheets->viewport()->width(), rowHeight));
    sheet->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The check box shows whether the selection holds the table by display name.
    const bool chosen = selection_.Find(now.names[i]) != nullptr;
    sheet->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
  }
  // Both lists open at their first row.
  for (QListWidget* list : {lstSheets, lstTables}) {
    list->setCurrentRow(0);
    list->scrollToTop();
  }
  last_ = std::move(now);
  loaded_ = true;
  return true;
}

Verdict SheetsPage::MayGoOn() {
  for (int row = 0; row < lstSheets->count(); ++row) {
    // At least one checked sheet is enough to go on.
    if (lstSheets->item(row)->checkState() == Qt::Checked) return Verdict::GoOn();
  }
  return Verdict::Stay(kSelectSheet);
}

void SheetsPage::Arrive(Destination destination) { Frame1->setVisible(destination == Destination::MySql); }

void SheetsPage::lstSheets_Click(QListWidgetItem* item) {
  // Runs for each item change, which here means a check box click; the clicked row also becomes
  // current in both lists.
  const int row = lstSheets->row(item);
  if (row < 0) return;
  lstSheets->setCurrentRow(row);
  if (static_cast<size_t>(row) >= selection_.Tables().size()) return;
  // A checked sheet is chosen under the name shown beside it at that moment; an unchecked one is
  // dropped.
  if (item->checkState() == Qt::Checked) {
    if (row < lstTables->count())
      selection_.Choose(static_cast<size_t>(row), lstTables->item(row)->text().toStdString());
  } else {
    selection_.Drop(static_cast<size_t>(row));
  }
}

void SheetsPage::lstTables_DblClick(QListWidgetItem* item) { Rename(lstTables->row(item)); }

// Only a checked sheet's table can be renamed. NameProblem checks each answer in the box, and an
// empty answer cancels without changes.
void SheetsPage::Rename(int row) {
  if (row < 0 || row >= lstSheets->count() || row >= lstTables->count() ||
      lstSheets->item(row)->checkState() != Qt::Checked)
    return;
  QListWidgetItem* item = lstTables->item(row);
  const std::string current = item->text().toStdString();
  const std::string answer = dialogs_.InputBox(current, kRenameTitle, current, &NameProblem);
  if (answer.empty() || static_cast<size_t>(row) >= selection_.Tables().size()) return;
  selection_.Rename(static_cast<size_t>(row), answer);
  item->setText(QString::fromStdString(answer));
}

}  // namespace tabulift::wizard
