#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/Field.h"

namespace tabulift {

// The two mappings from an ADO type code to a MySQL column type: the dump's
// and the server's. They differ for Currency only.
enum class ColumnFlavour { Dump, Server };

// Never fails: an unknown code gives "text".
std::string_view ColumnTypeFor(int adoType, ColumnFlavour flavour);

// As above, but a type a table plan chose (fld.SqlType) comes first, and a text column whose longest value passes what
// "text" holds (65,535 bytes) is "mediumtext" or "longtext".
std::string_view ColumnTypeFor(const Field& fld, ColumnFlavour flavour);

// The column types of a whole table, in field order. When the declared row
// would pass MySQL's limit of 65,535 bytes (a varchar(255) in utf8mb4 takes
// 1,022 of them), the varchar columns with the longest values become "text"
// until it fits: the server refuses such a table outright.
std::vector<std::string_view> TableColumnTypes(const std::vector<Field>& fields, ColumnFlavour flavour);

// ", PRIMARY KEY (`a`, `b`)" for the fields marked as the key, in field
// order; empty when none is.
std::string PrimaryKeyClause(const std::vector<Field>& fields);

// Both routes state the character set of what they create, so that a server
// or database that defaults to another one cannot turn text into '?'.
constexpr std::string_view kCharacterSetClause = " CHARACTER SET utf8mb4";

}  // namespace tabulift
