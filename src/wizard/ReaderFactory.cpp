#include "wizard/ReaderFactory.h"

#include "common/Error.h"
#include "sources/CSV.h"

#if __has_include("sources/Excell.h")
#include "sources/Excell.h"
#define TABULIFT_HAVE_WORKBOOK_READER 1
#endif

namespace tabulift::wizard {

namespace {

#ifndef TABULIFT_HAVE_WORKBOOK_READER
// Stands in for the workbook reader this build lacks: reading fails with a clear message.
class MissingWorkbookReader : public ISource {
 public:
  RecordSetArray GetSourceRecordSets() override {
    throw Error(1, "Tabulift", "This build of Tabulift has no reader for workbooks.");
  }
  std::vector<std::string> GetTableNames() override { return {}; }
};
#endif

}  // namespace

SourceFactory ReaderFactory(Messenger& messenger) {
  return [&messenger](SourceKind kind) -> std::unique_ptr<ISource> {
    if (kind == SourceKind::Excel) {
#ifdef TABULIFT_HAVE_WORKBOOK_READER
      return std::make_unique<Excell>();
#else
      return std::make_unique<MissingWorkbookReader>();
#endif
    }
    return std::make_unique<CSV>(messenger);
  };
}

}  // namespace tabulift::wizard
