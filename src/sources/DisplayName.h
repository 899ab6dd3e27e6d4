#pragma once

#include <string>

namespace tabulift {

// How a source table is named on the sheet page and as a key of the sheet
// map: a worksheet by its name; a text file by its file name less the last
// four characters (its ".csv"/".txt"), except that a name of four characters or
// fewer is kept whole, so no table is left without a name. Characters, not bytes.
std::string DisplayName(const std::string& tableName, bool isTextFile);

}  // namespace tabulift
