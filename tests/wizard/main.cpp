#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

#include "support/TempFolder.h"
#include "wizard/Fonts.h"

// The window tests need a QApplication; they run on the offscreen platform
// unless told otherwise, and never touch the system's driver configuration or
// the user's settings.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const tabulift::test_support::TempFolder odbcFolder;
  qputenv("ODBCSYSINI", QByteArray::fromStdString(odbcFolder.Dir().string()));
  // What the dialogs remember between runs stays out of the user's settings.
  const tabulift::test_support::TempFolder configFolder;
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configFolder.Dir().string()));
  QApplication app(argc, argv);
  tabulift::wizard::RegisterFallbackFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
