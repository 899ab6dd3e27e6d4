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
class MySqlScript {
 public:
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
