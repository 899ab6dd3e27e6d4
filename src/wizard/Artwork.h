#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace tabulift::wizard {

// The header picture and the window icon: a sheet's grid flowing into a
// database drum, drawn rather than shipped.
QPixmap AppPicture(QSize size);
QIcon AppIcon();

}  // namespace tabulift::wizard
