/*
 * Maps an ADO type code to a MySQL column type name; the two flavours differ only for Currency,
 * which is text in the dump and double on the server.
 */
#include "mysql/dump/ColumnType.h"

#include <string>

#include "records/AdoType.h"

namespace tabulift {

std::string_view ColumnTypeFor(int adoType, ColumnFlavour flavour) {
  // A function-level static, built once, so the returned string_view still points at live text
  // after the call returns; C++ runs such an initialisation only once, even with concurrent
  // callers.
  static const std::string varchar = "varchar(" + std::to_string(kVarcharLength) + ")";
  const bool server = flavour == ColumnFlavour::Server;
  switch (adoType) {
    case ado::SmallInt:
      return "smallint";
    case ado::Integer:
      return "int";
    case ado::Single:
      return "real";
    // FLOAT would keep only about 7 digits of a double: the dump says double too.
    case ado::Double:
      return "double";
    case ado::Currency:
      return server ? "double" : "text";
    case ado::Date:
    case ado::DBDate:
    case ado::DBTime:
    case ado::DBTimeStamp:
      return "datetime";
    case ado::TinyInt:
      return "Tinyint";
    case ado::BigInt:
      return "BigInt";
    case ado::Numeric:
      return "numeric";
    case ado::VarChar:
    case ado::VarWChar:
      return varchar;
    default:
      return "text";
  }
}

}  // namespace tabulift
