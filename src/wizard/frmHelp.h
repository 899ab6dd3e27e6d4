#pragma once

#include <functional>

#include <QDialog>
#include <QPlainTextEdit>

#include "wizard/HelpText.h"

namespace tabulift::wizard {

// The help window: explains the page on screen. Its caption and text are
// rebuilt every time it is shown or activated; Esc hides it.
class frmHelp : public QDialog {
  Q_OBJECT
 public:
  // `content` tells what to show at the moment the window becomes active.
  frmHelp(std::function<HelpContent()> content, QWidget* parent = nullptr);

  QPlainTextEdit* Text1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();

  std::function<HelpContent()> content_;
};

}  // namespace tabulift::wizard
