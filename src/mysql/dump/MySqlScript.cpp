#include "mysql/dump/MySqlScript.h"

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "mysql/dump/SqlName.h"

namespace tabulift {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

bool MySqlScript::WriteScript(const std::vector<ScriptTable>& tables, Progress& progress, const StopRequest& stop) {
  tablesWritten_ = 0;
  keptLines_.clear();
  output_.Open(ScriptFileName);
  bool whole = false;
  try {
    whole = WriteTables(tables, progress, stop);
    // A stopped dump does not end as a finished one does, nor replace the file.
    if (whole) {
      output_.Buffer().append(kSessionEnd);
      output_.Close();
    }
  } catch (...) {
    keptLines_ = output_.Abandon();
    throw;
  }
  if (!whole) keptLines_ = output_.Abandon();
  return whole;
}

bool MySqlScript::WriteTables(const std::vector<ScriptTable>& tables, Progress& progress, const StopRequest& stop) {
  std::string& out = output_.Buffer();
  out.append(kSessionStart);
  if (CreateDatabaseStatement) {
    out.append("Create Database ");
    AppendQuotedName(out, DatabaseName);
    out.append(kCharacterSetClause).append(";").append(kLineEnd);
    out.append("use ");
    AppendQuotedName(out, DatabaseName);
    out.append(";").append(kLineEnd);
  }
  progress.SetOverallMaximum(static_cast<int64_t>(tables.size()));
  for (const ScriptTable& t : tables) {
    if (stop.Raised()) return false;
    if (!t.records)
      throw Error(error_kind::OutOfRange, "MySqlScript",
                  "The table '" + t.source + "' has not been read from the source.");
    if (!WriteTable(*t.records, TableName(t.target), progress, stop)) return false;
    progress.SetOverallValue(static_cast<int64_t>(++tablesWritten_));
  }
  return true;
}

void MySqlScript::GenerateScriptFile(const RecordSetArray& rs, const SheetMap& dicSheets,
                                     const TableIndexOf& tableIndexOf, Progress& progress) {
  std::vector<ScriptTable> tables;
  for (const auto& [key, table] : dicSheets.Entries()) {
    const size_t index = tableIndexOf(key);
    tables.push_back({key, table, index < rs.size() ? rs[index].get() : nullptr});
  }
  WriteScript(tables, progress, StopRequest{});
}

bool MySqlScript::WriteTable(RecordSet& r, const std::string& table, Progress& progress, const StopRequest& stop) {
  std::string& out = output_.Buffer();
  const int fieldCount = r.FieldCount();
  if (fieldCount == 0) throw Error(error_kind::OutOfRange, "MySqlScript", "The table '" + table + "' has no columns.");

  if (CreateTableStatement) {
    const std::vector<std::string_view> types = TableColumnTypes(r.AllFields(), ColumnFlavour::Dump);
    out.append("Create Table ");
    AppendQuotedName(out, table);
    out.push_back('(');
    for (int k = 0; k < fieldCount; ++k) {
      if (k > 0) out.push_back(',');
      AppendQuotedName(out, r.Fields(k).Name);
      out.push_back(' ');
      out.append(types[static_cast<size_t>(k)]);
    }
    out.append(")").append(kCharacterSetClause).append(";").append(kLineEnd);
    output_.Commit();
  }

  std::string prefix = "INSERT INTO ";
  AppendQuotedName(prefix, table);
  prefix.append(" (");
  for (int k = 0; k < fieldCount; ++k) {
    AppendQuotedName(prefix, r.Fields(k).Name);
    if (k + 1 < fieldCount) prefix.append(", ");
  }
  prefix.append(")  VALUES(");

  if (r.RecordCount() <= 0) return true;
  r.MoveFirst();
  progress.SetTableMaximum(r.RecordCount());
  progress.SetTableValue(0);
  int64_t rows = 0;
  while (!r.Eof()) {
    if (stop.Raised()) return false;
    const size_t lineStart = out.size();
    out.append(prefix);
    try {
      for (int k = 0; k < fieldCount; ++k) {
        AppendDataValue(out, r.Fields(k));
        if (k + 1 < fieldCount) out.append(", ");
      }
    } catch (const Error& e) {
      out.resize(lineStart);  // a row is written whole or not at all
      throw Error(e.Number(), e.Source(), "Table `" + table + "`: " + e.Description());
    }
    out.append(");\r\n", 4);  // one append: this runs for every row
    output_.Commit();
    r.MoveNext();
    progress.SetTableValue(++rows);
  }
  return true;
}

}  // namespace tabulift
