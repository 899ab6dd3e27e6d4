#pragma once

#include <functional>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "common/Progress.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 5, "Finished!": the button that starts the conversion, the table being
// written, its two bars and a line of rows and times; after a run, the
// button that starts over with another file.
class FinishPage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kConvertAnotherCaption = "Convert &another file";

  explicit FinishPage(QWidget* parent = nullptr);

  // Runs `work` with the bars and labels as its progress and shows their
  // last numbers when it returns.
  void ShowProgressOf(const std::function<void(Progress& bars)>& work);
  QPushButton* DefaultButton() const override { return cmdGenerate; }
  // Each arrival is ready for a run of its own: the button on, the bars and
  // labels as at the start.
  void Arrive(Destination destination) override;

  QPushButton* cmdGenerate = nullptr;
  QLabel* lblTableName = nullptr;
  QProgressBar* ProgressBar1 = nullptr;  // overall, one step per table stored
  QProgressBar* ProgressBar2 = nullptr;  // the table being written
  QLabel* lblRowsAndTime = nullptr;      // under the bars
  QPushButton* cmdConvertAnother = nullptr;
  QPushButton* cmdSaveSettings = nullptr;  // shown once a run has ended

 signals:
  // "Start Conversion" was clicked; the button is off from then on.
  void StartRequested();
  void ConvertAnotherRequested();
  void SaveSettingsRequested();
};

}  // namespace tabulift::wizard
