/*
 * Starts the desktop wizard. It answers --help or -h with the usage line and, given --screenshots
 * FOLDER, renders every page to image files. Any other argument is refused with exit status 2.
 * Otherwise it shows the wizard window and runs the Qt event loop until the window closes.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>

#include "sources/SourceKind.h"
#include "wizard/Fonts.h"
#include "wizard/LastSettings.h"
#include "wizard/QtDialogs.h"
#include "wizard/Screenshots.h"
#include "wizard/frmWizard.h"

using namespace tabulift;
using namespace tabulift::wizard;

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: tabulift [--screenshots FOLDER]\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // tabulift --screenshots FOLDER renders every page to PNG without a display.
  const bool screenshots = argc == 3 && std::strcmp(argv[1], "--screenshots") == 0;
  // Set before QApplication is built, because Qt picks its platform when the application object is
  // built; a platform the user already chose is kept.
  if (screenshots && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulift"));
  RegisterFallbackFonts();

  const QStringList args = QApplication::arguments();
  if (screenshots) return RenderScreenshots(args.at(2));
  if (args.size() > 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  QtDialogs dialogs;
  frmWizard wizard(dialogs, ReaderFactory(dialogs));
  // The wizard must exist before it can be the dialogs' parent, yet it takes the dialogs when it
  // is built, so the link is made afterwards.
  dialogs.SetParentWindow(&wizard);
  wizard.RememberIn(LastSettingsPath());
  wizard.show();
  return QApplication::exec();
}
