/*
 * Sets up one wizard page frame: object name from the page index, accessible name from the
 * internal name, no border, highlighted-text background and page-area size.
 */
#include "wizard/WizardPage.h"

#include <QApplication>
#include <QPalette>

namespace tabulift::wizard {

WizardPage::WizardPage(Screen page, const QString& internalName, QWidget* parent)
    : QFrame(parent), page_(page), internalName_(internalName) {
  setObjectName(QStringLiteral("fraStep%1").arg(Index(page)));
  setAccessibleName(internalName);
  setFrameShape(QFrame::NoFrame);
  SetBackground(this, QApplication::palette().color(QPalette::HighlightedText));
  resize(kWidth, kHeight);
}

}  // namespace tabulift::wizard
