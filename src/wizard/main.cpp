#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>

#include "common/Error.h"
#include "wizard/Fonts.h"
#include "wizard/QtDialogs.h"
#include "wizard/Screenshots.h"
#include "wizard/frmWizard.h"

#if __has_include("sources/CSV.h") && __has_include("sources/Excell.h")
#include "sources/CSV.h"
#include "sources/Excell.h"
#define TABULIFT_HAVE_READERS 1
#endif

using namespace tabulift;
using namespace tabulift::wizard;

namespace {

#ifndef TABULIFT_HAVE_READERS
// Stands in for a reader this build lacks: reading fails with a clear message.
class MissingReader : public ISource {
 public:
  RecordSetArray GetSourceRecordSets() override {
    throw Error(1, "Tabulift", "This build of Tabulift has no reader for this kind of file.");
  }
  std::vector<std::string> GetTableNames() override { return {}; }
};
#endif

SourceFactory ReaderFactory([[maybe_unused]] Messenger& messenger) {
  return [&messenger](SourceKind kind) -> std::unique_ptr<ISource> {
#ifdef TABULIFT_HAVE_READERS
    if (kind == SourceKind::Excel) return std::make_unique<Excell>();
    return std::make_unique<CSV>(messenger);
#else
    (void)kind;
    return std::make_unique<MissingReader>();
#endif
  };
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: tabulift [--screenshots FOLDER]\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // tabulift --screenshots FOLDER renders every page to PNG without a display.
  const bool screenshots = argc == 3 && std::strcmp(argv[1], "--screenshots") == 0;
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
  dialogs.SetParentWindow(&wizard);
  wizard.show();
  return QApplication::exec();
}
