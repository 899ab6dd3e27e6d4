#pragma once

#include "common/Messenger.h"
#include "wizard/SourceKind.h"

namespace tabulift::wizard {

// The real readers: the workbook reader for "Excel", the delimited-text reader
// for "CSV", which reports its open failures through `messenger`.
SourceFactory ReaderFactory(Messenger& messenger);

}  // namespace tabulift::wizard
