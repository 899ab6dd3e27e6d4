#pragma once

#include <string>

namespace tabulift {

// How a source table is named on the sheet page and as a key of the sheet
// map: a worksheet by its name; a text file by its file name less its
// extension: from the last dot among its last five characters (".csv",
// ".txt", ".json", ".c"). A name without such a dot ("export_20240115") is kept
// whole, and so is one whose only dot is its first character, so no table is
// left without a name. Characters, not bytes.
std::string DisplayName(const std::string& tableName, bool isTextFile);

}  // namespace tabulift
