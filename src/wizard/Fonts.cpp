#include "wizard/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace tabulift::wizard {

void RegisterFallbackFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
  // Only the regular face: that package's bold face is drawn as thin as the
  // regular one, while Qt's emboldened regular face looks bold.
  const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
  if (QFile::exists(regular)) QFontDatabase::addApplicationFont(regular);
}

QFont MakeFont(Face face, double points, bool bold) {
  QFont font;
  switch (face) {
    case Face::Tahoma:
      font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
      break;
    case Face::TimesNewRoman:
      font.setFamilies(
          {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
      break;
    case Face::Arial:
      font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
      break;
  }
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace tabulift::wizard
