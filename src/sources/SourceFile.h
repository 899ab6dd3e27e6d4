#pragma once

#include <memory>
#include <string>

#include "common/Messenger.h"
#include "sources/ISource.h"

namespace tabulift {

enum class SourceKind { Workbook, Text };

// What a file holds, judged by its first bytes (an OLE2 or zip container is
// a workbook, anything else is delimited text), not by its extension.
// A file that cannot be read counts as text, whose reader reports why.
SourceKind DetectSourceKind(const std::string& path);

// A new source of that kind; a text source reports through `messenger`.
std::unique_ptr<ISource> MakeSource(SourceKind kind, Messenger& messenger);

}  // namespace tabulift
