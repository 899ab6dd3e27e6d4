#pragma once

#include <string_view>

#include "records/Field.h"

namespace tabulift {

// The two mappings from an ADO type code to a MySQL column type: the dump's
// and the server's. They differ for Currency only.
enum class ColumnFlavour { Dump, Server };

// Never fails: an unknown code gives "text".
std::string_view ColumnTypeFor(int adoType, ColumnFlavour flavour);

inline std::string_view ColumnTypeFor(const Field& fld, ColumnFlavour flavour) {
  return ColumnTypeFor(fld.Type, flavour);
}

}  // namespace tabulift
