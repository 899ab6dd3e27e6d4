#pragma once

#include <string>

#include "common/Error.h"

namespace tabulift {

// The error number of every workbook failure: 0x80004005, the number the
// Jet provider gave for a workbook it could not read.
constexpr long kWorkbookErrorNumber = -2147467259;

// A failure to read a workbook; the description completes "Cannot read the
// workbook "<path>": ...".
inline Error WorkbookError(std::string description) {
  return Error(kWorkbookErrorNumber, "Excell", std::move(description));
}

inline Error DamagedWorkbookError(const std::string& detail) {
  return WorkbookError("the file is damaged (" + detail + ")");
}

}  // namespace tabulift
