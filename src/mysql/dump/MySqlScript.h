#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SheetMap.h"
#include "mysql/dump/ColumnType.h"
#include "mysql/dump/DataValue.h"
#include "records/RecordSet.h"

namespace tabulift {

// Writes an SQL dump: optional database lines, then per chosen table an
// optional table line and one INSERT line per row, every line ending in CR LF.
// The statements stand between lines that set the loading session up and
// restore it, as mysqldump does.
class MySqlScript {
 public:
  // The literals are written for backslash escapes and utf8mb4; a client
  // whose session has NO_BACKSLASH_ESCAPES (which would end a literal at \'
  // and run the rest as SQL) or another character set would load other
  // values. Strict, so that no value is cut with only a warning; 0 stays 0
  // in an existing auto-increment column.
  static constexpr std::string_view kSessionStart =
      "SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
      "@OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION, @OLD_SQL_MODE=@@SQL_MODE;\r\n"
      "SET NAMES utf8mb4;\r\n"
      "SET SQL_MODE='STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO';\r\n";
  static constexpr std::string_view kSessionEnd =
      "SET SQL_MODE=@OLD_SQL_MODE;\r\n"
      "SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT, CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS, "
      "COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION;\r\n";

  std::string ScriptFileName;
  std::string DatabaseName;
  bool CreateDatabaseStatement = false;
  bool CreateTableStatement = false;

  static std::string_view GetColumnType(const Field& fld) { return ColumnTypeFor(fld, ColumnFlavour::Dump); }
  static std::string DataValue(const Field& fld) { return tabulift::DataValue(fld); }

  // For a key of the sheet map, the index in `rs` of that key's own source table.
  using TableIndexOf = std::function<size_t(const std::string& key)>;

  // Writes the whole file, visiting the map's entries in order, each from its
  // own record set. Throws tabulift::Error on any failure; the lines written
  // before it stay in the file.
  void GenerateScriptFile(const RecordSetArray& rs, const SheetMap& dicSheets, const TableIndexOf& tableIndexOf,
                          Progress& progress);
  void GenerateScriptFile(const RecordSetArray& rs, const SheetMap& dicSheets, const TableIndexOf& tableIndexOf) {
    Progress none;
    GenerateScriptFile(rs, dicSheets, tableIndexOf, none);
  }

 private:
  void WriteTable(RecordSet& r, const std::string& table, Progress& progress);

  OutputFile output_;
};

}  // namespace tabulift
