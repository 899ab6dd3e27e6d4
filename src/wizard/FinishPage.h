#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 5, "Finished!": the button that starts the conversion and its two bars.
class FinishPage : public WizardPage {
  Q_OBJECT
 public:
  explicit FinishPage(QWidget* parent = nullptr);

  QPushButton* cmdGenerate = nullptr;
  QLabel* lblTableName = nullptr;
  QProgressBar* ProgressBar1 = nullptr;  // overall, one step per table
  QProgressBar* ProgressBar2 = nullptr;  // the table being written
};

}  // namespace tabulift::wizard
