/*
 * Declares the introduction page and the two public labels that its constructor creates.
 */
#pragma once

#include <QLabel>

#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 0, "Introduction Screen".
class IntroPage : public WizardPage {
  Q_OBJECT
 public:
  explicit IntroPage(QWidget* parent = nullptr);

  QLabel* lblWelcome = nullptr;
  QLabel* lblHelpHint = nullptr;
};

}  // namespace tabulift::wizard
