#pragma once

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QRect>
#include <QWidget>

namespace tabulift::wizard {

// The window is laid out in twips. At 96 dpi a pixel is 15 twips; Qt scales
// these device-independent pixels on denser screens.
constexpr int Px(int twips) { return twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15); }

// A rectangle given in twips, rounded edge by edge so neighbours stay flush.
inline QRect TwipsRect(int x, int y, int width, int height) {
  return QRect(QPoint(Px(x), Px(y)), QPoint(Px(x + width) - 1, Px(y + height) - 1));
}

inline void PlaceTwips(QWidget* w, int x, int y, int width, int height) {
  w->setGeometry(TwipsRect(x, y, width, height));
}

// A plain label at a place given in pixels.
inline QLabel* PlacedLabel(const QString& text, QWidget* parent, const QRect& where) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(where);
  return label;
}

// A check box with its object name and tool tip (none when empty), at a place
// given in twips.
inline QCheckBox* CheckBox(const QString& name, const QString& caption, const QString& tip, QWidget* parent, int x,
                           int y, int width, int height) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  if (!tip.isEmpty()) box->setToolTip(tip);
  PlaceTwips(box, x, y, width, height);
  return box;
}

// The header band, the left panel and the navigation bar.
inline QColor PanelColour() { return QColor(128, 128, 255); }

// Fills a widget's background with one colour.
inline void SetBackground(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

inline void SetTextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  w->setPalette(p);
}

}  // namespace tabulift::wizard
