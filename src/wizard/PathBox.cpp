/*
 * Provides a read-only line edit whose text and tooltip always hold the full path. When the path
 * is wider than the text area, it paints the path itself, elided in the middle. ShownText and
 * paintEvent both measure against TextArea, so the string that is drawn is the one that was
 * measured.
 */
#include "wizard/PathBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tabulift::wizard {

PathBox::PathBox(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // The tooltip follows every change of the text, so the whole path stays readable even when it is
  // elided.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& path) { setToolTip(path); });
}

QRect PathBox::TextArea() const {
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  // Less the margins QLineEdit keeps beside its text.
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
      .marginsRemoved(textMargins())
      .adjusted(2, 0, -2, 0);
}

QString PathBox::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextArea().width()); }

void PathBox::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  // Whole, or being selected for copying: the box as it is.
  if (shown == text() || hasSelectedText()) {
    QLineEdit::paintEvent(event);
    return;
  }
  // The frame is drawn as QLineEdit draws it, then the elided string is drawn in the text colour
  // for the enabled state, with no cursor or selection.
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  painter.drawText(TextArea(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace tabulift::wizard
