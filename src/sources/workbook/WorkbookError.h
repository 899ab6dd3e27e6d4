#pragma once

#include <string>

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

// A failure to read a workbook; the description completes "Cannot read the
// workbook "<path>": ...". Every one carries E_FAIL, the number the Jet
// provider gave for a workbook it could not read.
inline Error WorkbookError(std::string description) {
  return Error(error_kind::Fail, "Excell", std::move(description));
}

inline Error DamagedWorkbookError(const std::string& detail) {
  return WorkbookError("the file is damaged (" + detail + ")");
}

}  // namespace tabulift
