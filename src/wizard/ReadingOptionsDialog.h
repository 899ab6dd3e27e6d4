#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include "sources/ReadingOptions.h"

namespace tabulift::wizard {

// "Reading options": how a text file's values are read, beyond its
// separator, header and encoding. Shows the options given; Options() gives
// what the controls say now.
class ReadingOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReadingOptionsDialog(const ReadingOptions& options, QWidget* parent = nullptr);

  ReadingOptions Options() const;

  QSpinBox* spnSkipLines = nullptr;
  QComboBox* cmbNulls = nullptr;
  QLineEdit* txtNullMarker = nullptr;
  QComboBox* cmbDateOrder = nullptr;
  QCheckBox* chkDecimalComma = nullptr;
};

}  // namespace tabulift::wizard
