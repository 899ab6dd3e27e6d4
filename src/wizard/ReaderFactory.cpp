/*
 * Builds readers by kind: Excel gets the workbook reader and every other kind the text reader.
 * `messenger` is captured by reference, so it must outlive the factory.
 */
#include "wizard/ReaderFactory.h"

#include "sources/CSV.h"
#include "sources/Excell.h"

namespace tabulift::wizard {

SourceFactory ReaderFactory(Messenger& messenger) {
  return [&messenger](SourceKind kind) -> std::unique_ptr<ISource> {
    if (kind == SourceKind::Excel) return std::make_unique<Excell>();
    return std::make_unique<CSV>(messenger);
  };
}

}  // namespace tabulift::wizard
