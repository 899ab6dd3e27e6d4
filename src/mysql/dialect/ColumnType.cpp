#include "mysql/dialect/ColumnType.h"

#include <algorithm>

#include "mysql/dialect/SqlName.h"
#include "records/AdoType.h"

namespace tabulift {

namespace {

// The length spelled out, since a string_view constant cannot be built from it.
constexpr std::string_view kVarchar = "varchar(255)";
static_assert(kVarcharLength == 255);
constexpr std::string_view kText = "text";

constexpr uint64_t kMaxTextBytes = 65'535;
constexpr uint64_t kMaxMediumTextBytes = 16'777'215;
constexpr uint64_t kMaxRowBytes = 65'535;

// What a column of the type counts towards the row limit. Where servers
// differ (datetime took 8 bytes before MySQL 5.6.4, "real" is a double unless
// REAL_AS_FLOAT), the larger figure: too large only makes a varchar text.
uint64_t DeclaredBytes(std::string_view type) {
  if (type == kVarchar) return kVarcharLength * 4 + 2;  // utf8mb4, two length bytes
  if (type.starts_with("varchar(")) {
    uint64_t n = 0;
    for (char c : type.substr(8))
      if (c >= '0' && c <= '9') n = n * 10 + static_cast<uint64_t>(c - '0');
    return n * 4 + (n * 4 > 255 ? 2 : 1);
  }
  if (type.starts_with("decimal(")) return 30;  // at most 65 digits, 9 in 4 bytes
  if (type == "tinyint(1)") return 1;
  if (type == "date" || type == "time") return 3;
  if (type == "Tinyint") return 1;
  if (type == "smallint") return 2;
  if (type == "int") return 4;
  if (type == "numeric") return 5;  // decimal(10,0)
  if (type == kText) return 10;     // length and pointer; the value is elsewhere
  if (type == "mediumtext") return 11;
  if (type == "longtext") return 12;
  return 8;  // double, BigInt, real, datetime
}

}  // namespace

std::string_view ColumnTypeFor(int adoType, ColumnFlavour flavour) {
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
      return server ? "double" : kText;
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
      return kVarchar;
    default:
      return kText;
  }
}

std::string_view ColumnTypeFor(const Field& fld, ColumnFlavour flavour) {
  if (!fld.SqlType.empty()) return fld.SqlType;
  std::string_view type = ColumnTypeFor(fld.Type, flavour);
  if (type != kText || fld.LongestBytes <= kMaxTextBytes) return type;
  return fld.LongestBytes <= kMaxMediumTextBytes ? "mediumtext" : "longtext";
}

std::vector<std::string_view> TableColumnTypes(const std::vector<Field>& fields, ColumnFlavour flavour) {
  std::vector<std::string_view> types;
  types.reserve(fields.size());
  uint64_t rowBytes = (fields.size() + 7) / 8;  // a null bit per column
  for (const Field& f : fields) {
    types.push_back(ColumnTypeFor(f, flavour));
    rowBytes += DeclaredBytes(types.back());
  }
  if (rowBytes <= kMaxRowBytes) return types;

  std::vector<size_t> varchars;
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i] == kVarchar && !fields[i].PrimaryKey) varchars.push_back(i);
  // Longest values first, then field order: the same columns on both routes.
  std::stable_sort(varchars.begin(), varchars.end(),
                   [&](size_t a, size_t b) { return fields[a].LongestBytes > fields[b].LongestBytes; });
  for (size_t i : varchars) {
    if (rowBytes <= kMaxRowBytes) break;
    types[i] = kText;
    rowBytes -= DeclaredBytes(kVarchar) - DeclaredBytes(kText);
  }
  return types;
}

std::string PrimaryKeyClause(const std::vector<Field>& fields) {
  std::string clause;
  for (const Field& f : fields) {
    if (!f.PrimaryKey) continue;
    clause += clause.empty() ? ", PRIMARY KEY (" : ", ";
    AppendQuotedName(clause, f.Name);
  }
  if (!clause.empty()) clause += ')';
  return clause;
}

}  // namespace tabulift
