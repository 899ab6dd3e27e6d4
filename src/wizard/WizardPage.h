#pragma once

#include <QFrame>
#include <QPushButton>
#include <QString>

#include "wizard/Geometry.h"
#include "wizard/Navigation.h"

namespace tabulift::wizard {

// One page frame of the wizard (`fraStep`). The frame's caption is the page's
// internal name; it is never displayed. Pages have the system's highlighted
// text colour as background, the colour a lit step label takes. Each page
// answers Next for itself and hands its values on as one struct.
class WizardPage : public QFrame, public StepPage {
  Q_OBJECT
 public:
  WizardPage(Screen page, const QString& internalName, QWidget* parent);

  Screen Page() const { return page_; }
  // The button Enter presses on this page; null for the window's Next.
  virtual QPushButton* DefaultButton() const { return nullptr; }
  const QString& InternalName() const { return internalName_; }

  static constexpr int kWidth = 440;   // the page area right of the left panel
  static constexpr int kHeight = 293;  // between the header and the navigation bar

 private:
  Screen page_;
  QString internalName_;
};

}  // namespace tabulift::wizard
