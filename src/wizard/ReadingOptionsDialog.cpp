/*
 * Builds a form that shows a ReadingOptions value in a spin box, two combo boxes, a marker field
 * and a check box, and reads it back in Options. The null list is indexed by NullRule's numeric
 * value and the date list by position in kOrders. Both lists must keep their item order in step
 * with these.
 */
#include "wizard/ReadingOptionsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace tabulift::wizard {

namespace {

// The date orders in the list's order.
constexpr DateOrder kOrders[] = {DateOrder::Text, DateOrder::Auto, DateOrder::DMY, DateOrder::MDY, DateOrder::YMD};

}  // namespace

ReadingOptionsDialog::ReadingOptionsDialog(const ReadingOptions& options, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Reading options"));
  auto* form = new QFormLayout;

  spnSkipLines = new QSpinBox(this);
  spnSkipLines->setObjectName(QStringLiteral("spnSkipLines"));
  // A skipLines value outside 0..1,000,000 is clamped by the spin box, and Options returns the
  // clamped value.
  spnSkipLines->setRange(0, 1000000);
  spnSkipLines->setValue(options.skipLines);
  form->addRow(QStringLiteral("Lines to skip before the table:"), spnSkipLines);

  cmbNulls = new QComboBox(this);
  cmbNulls->setObjectName(QStringLiteral("cmbNulls"));
  // The item order must match NullRule's values, since the index is cast to and from the enum in
  // both directions.
  cmbNulls->addItem(QStringLiteral("Empty fields without quotes"));
  cmbNulls->addItem(QStringLiteral("None: empty fields are empty text"));
  cmbNulls->addItem(QStringLiteral("Fields that read:"));
  cmbNulls->setCurrentIndex(static_cast<int>(options.nullRule));
  form->addRow(QStringLiteral("NULL values:"), cmbNulls);
  // An empty marker shows as \N, so choosing "Fields that read:" starts with a marker already
  // filled in.
  txtNullMarker = new QLineEdit(QString::fromStdString(options.nullMarker.empty() ? "\\N" : options.nullMarker), this);
  txtNullMarker->setObjectName(QStringLiteral("txtNullMarker"));
  // The marker field is enabled only for the Marker rule; the connection below keeps it in step
  // with the list.
  txtNullMarker->setEnabled(options.nullRule == NullRule::Marker);
  form->addRow(QString(), txtNullMarker);
  connect(cmbNulls, &QComboBox::currentIndexChanged, this,
          [this](int index) { txtNullMarker->setEnabled(index == static_cast<int>(NullRule::Marker)); });

  cmbDateOrder = new QComboBox(this);
  cmbDateOrder->setObjectName(QStringLiteral("cmbDateOrder"));
  cmbDateOrder->addItems({QStringLiteral("Keep them as text"), QStringLiteral("Day and month order from the values"),
                          QStringLiteral("Day/month/year"), QStringLiteral("Month/day/year"),
                          QStringLiteral("Year/month/day")});
  // A dateOrder that is not in kOrders leaves the first item, "Keep them as text", selected.
  for (int i = 0; i < static_cast<int>(std::size(kOrders)); ++i)
    if (kOrders[i] == options.dateOrder) cmbDateOrder->setCurrentIndex(i);
  form->addRow(QStringLiteral("Dates such as 13/04/2024:"), cmbDateOrder);

  chkDecimalComma = new QCheckBox(QStringLiteral("Numbers have a decimal comma (1.234,56)"), this);
  chkDecimalComma->setObjectName(QStringLiteral("chkDecimalComma"));
  chkDecimalComma->setChecked(options.decimalComma);
  form->addRow(QString(), chkDecimalComma);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

ReadingOptions ReadingOptionsDialog::Options() const {
  ReadingOptions r;
  r.skipLines = spnSkipLines->value();
  // This cast depends on the list order matching NullRule.
  r.nullRule = static_cast<NullRule>(cmbNulls->currentIndex());
  // An empty marker would make every empty field NULL: that is the first choice.
  if (r.nullRule == NullRule::Marker) {
    r.nullMarker = txtNullMarker->text().toStdString();
    if (r.nullMarker.empty()) r.nullRule = NullRule::EmptyUnquoted;
  }
  // currentIndex is -1 when no item is selected; max turns that into 0, so kOrders is never read
  // below its start.
  r.dateOrder = kOrders[std::max(0, cmbDateOrder->currentIndex())];
  r.decimalComma = chkDecimalComma->isChecked();
  return r;
}

}  // namespace tabulift::wizard
