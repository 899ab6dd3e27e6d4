/*
 * Paints the application's picture: a spreadsheet grid, a database drum and an arrow between them.
 * Every coordinate is a fraction of the requested size, so the drawing scales, and AppIcon renders
 * it at four square sizes into one icon.
 */
#include "wizard/Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace tabulift::wizard {

QPixmap AppPicture(QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width(), h = size.height();

  // The sheet: a white grid with a green header row.
  const QRectF sheet(w * 0.04, h * 0.08, w * 0.50, h * 0.56);
  p.setPen(QPen(QColor(40, 40, 90), 1));
  p.setBrush(Qt::white);
  p.drawRect(sheet);
  // The header band fills the top quarter; the lines below split the sheet into four rows and
  // three columns.
  p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() / 4), QColor(60, 150, 80));
  for (int i = 1; i < 4; ++i) {
    const qreal y = sheet.top() + sheet.height() * i / 4;
    p.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
  }
  for (int i = 1; i < 3; ++i) {
    const qreal x = sheet.left() + sheet.width() * i / 3;
    p.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom()));
  }

  // The database drum.
  const QRectF drum(w * 0.50, h * 0.40, w * 0.44, h * 0.54);
  const qreal cap = drum.height() * 0.22;
  QPainterPath body;
  body.moveTo(drum.left(), drum.top() + cap / 2);
  body.lineTo(drum.left(), drum.bottom() - cap / 2);
  // The outline runs down the left side, along the lower half of the bottom ellipse, up the right
  // side and back along the top arc. The full ellipse drawn next forms the lid.
  body.arcTo(QRectF(drum.left(), drum.bottom() - cap, drum.width(), cap), 180, 180);
  body.lineTo(drum.right(), drum.top() + cap / 2);
  body.arcTo(QRectF(drum.left(), drum.top(), drum.width(), cap), 0, -180);
  p.setBrush(QColor(255, 255, 128));
  p.drawPath(body);
  p.drawEllipse(QRectF(drum.left(), drum.top(), drum.width(), cap));

  // The arrow from one to the other.
  p.setPen(QPen(QColor(192, 0, 192), 2.5, Qt::SolidLine, Qt::RoundCap));
  const QPointF from(w * 0.30, h * 0.70), to(w * 0.48, h * 0.86);
  p.drawLine(from, to);
  // Two short strokes back from the tip form the arrowhead.
  p.drawLine(to, to + QPointF(-w * 0.09, -h * 0.01));
  p.drawLine(to, to + QPointF(-w * 0.02, -h * 0.09));
  return pixmap;
}

QIcon AppIcon() {
  QIcon icon;
  for (int s : {16, 32, 48, 64}) icon.addPixmap(AppPicture(QSize(s, s)));
  return icon;
}

}  // namespace tabulift::wizard
