#pragma once

#include <functional>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "common/Progress.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 5, "Finished!": the button that starts the conversion and its two bars.
class FinishPage : public WizardPage {
  Q_OBJECT
 public:
  explicit FinishPage(QWidget* parent = nullptr);

  // Runs `work` with the two bars as its progress and shows their last numbers
  // when it returns.
  void ShowProgressOf(const std::function<void(Progress& bars)>& work);
  QPushButton* DefaultButton() const override { return cmdGenerate; }

  QPushButton* cmdGenerate = nullptr;
  QLabel* lblTableName = nullptr;
  QProgressBar* ProgressBar1 = nullptr;  // overall, one step per table
  QProgressBar* ProgressBar2 = nullptr;  // the table being written

 signals:
  // "Start Conversion" was clicked; the button is off from then on.
  void StartRequested();
};

}  // namespace tabulift::wizard
