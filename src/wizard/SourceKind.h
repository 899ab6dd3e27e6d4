#pragma once

#include <functional>
#include <memory>

#include "sources/ISource.h"

namespace tabulift::wizard {

// The two kinds of source on the source page's list, in its order.
enum class SourceKind { Excel, Csv };

// Makes a new source object of a kind. The program makes the real readers;
// tests make sources over record sets held in memory.
using SourceFactory = std::function<std::unique_ptr<ISource>(SourceKind)>;

}  // namespace tabulift::wizard
