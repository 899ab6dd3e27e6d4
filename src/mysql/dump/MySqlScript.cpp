#include "mysql/dump/MySqlScript.h"

#include "common/Error.h"
#include "mysql/dump/SqlName.h"

namespace tabulift {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

void MySqlScript::GenerateScriptFile(const RecordSetArray& rs, const SheetMap& dicSheets,
                                     const TableIndexOf& tableIndexOf, Progress& progress) {
  output_.Open(ScriptFileName);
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
  progress.SetOverallMaximum(static_cast<int64_t>(dicSheets.Count()));
  int64_t overall = 0;
  for (const auto& [key, table] : dicSheets.Entries()) {
    size_t index = tableIndexOf(key);
    if (index >= rs.size() || !rs[index])
      throw Error(9, "MySqlScript", "The table '" + key + "' has not been read from the source.");
    WriteTable(*rs[index], table, progress);
    progress.SetOverallValue(++overall);
  }
  output_.Buffer().append(kSessionEnd);
  output_.Close();
}

void MySqlScript::WriteTable(RecordSet& r, const std::string& table, Progress& progress) {
  std::string& out = output_.Buffer();
  const int fieldCount = r.FieldCount();
  if (fieldCount == 0) throw Error(9, "MySqlScript", "The table '" + table + "' has no columns.");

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

  if (r.RecordCount() <= 0) return;
  r.MoveFirst();
  progress.SetTableMaximum(r.RecordCount());
  progress.SetTableValue(0);
  int64_t rows = 0;
  while (!r.Eof()) {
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
}

}  // namespace tabulift
