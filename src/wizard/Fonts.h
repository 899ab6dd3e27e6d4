#pragma once

#include <QFont>

namespace tabulift::wizard {

// The three faces the window is drawn in. Where a face is not installed the
// nearest metric-compatible one takes its place, so captions wrap and fit as
// they were laid out.
enum class Face { Tahoma, TimesNewRoman, Arial };

// Makes the metric-compatible Tahoma of the Wine fonts package (which
// fontconfig does not index) known to Qt when the system has no Tahoma. Call once after the application
// object exists.
void RegisterFallbackFonts();

QFont MakeFont(Face face, double points, bool bold = false);

}  // namespace tabulift::wizard
