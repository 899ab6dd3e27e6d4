#pragma once

#include <QFrame>
#include <QString>

#include "wizard/Geometry.h"

namespace tabulift::wizard {

// One page frame of the wizard (`fraStep`). The frame's caption is the page's
// internal name; it is never displayed. Pages have the system's highlighted
// text colour as background, the colour a lit step label takes.
class WizardPage : public QFrame {
  Q_OBJECT
 public:
  WizardPage(int index, const QString& internalName, QWidget* parent);

  int Index() const { return index_; }
  const QString& InternalName() const { return internalName_; }

  static constexpr int kWidth = 440;   // the page area right of the left panel
  static constexpr int kHeight = 293;  // between the header and the navigation bar

 private:
  int index_;
  QString internalName_;
};

}  // namespace tabulift::wizard
