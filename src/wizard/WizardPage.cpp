#include "wizard/WizardPage.h"

#include <QApplication>
#include <QPalette>

namespace tabulift::wizard {

WizardPage::WizardPage(int index, const QString& internalName, QWidget* parent)
    : QFrame(parent), index_(index), internalName_(internalName) {
  setObjectName(QStringLiteral("fraStep%1").arg(index));
  setAccessibleName(internalName);
  setFrameShape(QFrame::NoFrame);
  SetBackground(this, QApplication::palette().color(QPalette::HighlightedText));
  resize(kWidth, kHeight);
}

}  // namespace tabulift::wizard
