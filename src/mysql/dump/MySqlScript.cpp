/*
 * Writes the SQL dump: an optional CREATE DATABASE and use line, then for each table a CREATE
 * TABLE line and its INSERT statements, into one file or into numbered parts. WriteScript resets
 * state, opens the first part and runs WriteTables. A finished dump gets the session end and is
 * closed; a stopped or failed one is abandoned, and the lines it keeps are stored in keptLines_.
 * Tables go through WriteTable, which writes one row per INSERT straight into the buffer, or
 * through WriteTableLaidOut, which groups rows, can wrap them in transactions and sends everything
 * through Emit. Emit, OpenPart and the laid-out writer share partBytes_, partStartBytes_ and
 * inTransaction_.
 */
#include "mysql/dump/MySqlScript.h"

#include <algorithm>
#include <cstdio>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "mysql/dialect/SqlName.h"

namespace tabulift {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kStartTransaction = "START TRANSACTION;\r\n";
constexpr std::string_view kCommit = "COMMIT;\r\n";

// "Create Table `T`(`a` int,...) CHARACTER SET utf8mb4;", IF NOT EXISTS when asked.
void AppendTableLine(std::string& out, RecordSet& r, const std::string& table, bool ifNotExists) {
  // Types are chosen for the whole table at once, so that the row-size limit can turn some varchar
  // columns into text; types[k] belongs to field k.
  const std::vector<std::string_view> types = TableColumnTypes(r.AllFields(), ColumnFlavour::Dump);
  out.append(ifNotExists ? "Create Table IF NOT EXISTS " : "Create Table ");
  AppendQuotedName(out, table);
  out.push_back('(');
  for (int k = 0; k < r.FieldCount(); ++k) {
    if (k > 0) out.push_back(',');
    AppendQuotedName(out, r.Fields(k).Name);
    out.push_back(' ');
    out.append(types[static_cast<size_t>(k)]);
  }
  // The clause begins with ", ", so it fits after the last column and inside the closing
  // parenthesis.
  out.append(PrimaryKeyClause(r.AllFields()));
  out.append(")").append(kCharacterSetClause).append(";").append(kLineEnd);
}

// "INSERT INTO `T` (`a`, `b`)" and what follows it up to the first value.
std::string InsertPrefix(RecordSet& r, const std::string& table, std::string_view tail) {
  std::string prefix = "INSERT INTO ";
  AppendQuotedName(prefix, table);
  prefix.append(" (");
  for (int k = 0; k < r.FieldCount(); ++k) {
    AppendQuotedName(prefix, r.Fields(k).Name);
    if (k + 1 < r.FieldCount()) prefix.append(", ");
  }
  // The tail decides the spacing: ")  VALUES(" for one row per line, or ") VALUES " when several
  // rows follow.
  prefix.append(tail);
  return prefix;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

bool MySqlScript::Compressed(const std::string& fileName) { return EndsWith(fileName, ".gz"); }

// "out.sql.gz" with number 2 gives "out.002.sql.gz", "out.sql" gives "out.002.sql", and "dump"
// gives "dump.002". ".sql.gz" is tried before ".gz" so the number goes ahead of both, and a name
// that is only a tail gets the number appended. The number is padded to three digits.
std::string MySqlScript::PartFileName(const std::string& fileName, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%03d", number);
  for (std::string_view tail : {".sql.gz", ".sql", ".gz"})
    if (EndsWith(fileName, tail) && fileName.size() > tail.size())
      return fileName.substr(0, fileName.size() - tail.size()) + digits + std::string(tail);
  return fileName + digits;
}

void MySqlScript::OpenPart() {
  // With SplitBytes set, every part is numbered, starting at .001 for the first.
  const std::string name =
      Layout.SplitBytes ? PartFileName(ScriptFileName, static_cast<int>(files_.size()) + 1) : ScriptFileName;
  // Compression follows the base name, so all parts share it.
  output_.Open(name, Compressed(ScriptFileName));
  files_.push_back(name);
  std::string& out = output_.Buffer();
  const size_t start = out.size();
  out.append(kSessionStart);
  // Later parts only select the database the first one created.
  if (CreateDatabaseStatement && files_.size() > 1) {
    out.append("use ");
    AppendQuotedName(out, DatabaseName);
    out.append(";").append(kLineEnd);
  }
  // Emit committed the open transaction at the end of the previous part, so it is opened again
  // here.
  if (inTransaction_) out.append(kStartTransaction);
  // partStartBytes_ keeps the size of this header, so Emit never splits a part that holds nothing
  // else.
  partBytes_ = partStartBytes_ = out.size() - start;
}

// Room is kept for the closing lines when Emit decides whether to split.
size_t MySqlScript::PartEndBytes() const { return (inTransaction_ ? kCommit.size() : 0) + kSessionEnd.size(); }

void MySqlScript::Emit(std::string_view statements) {
  // With SplitBytes 1000, partBytes_ 900, statements of 80 bytes and 30 closing bytes, 1010 > 1000
  // starts a new part. A statement larger than a whole part still goes into a part that holds only
  // its header.
  if (Layout.SplitBytes && partBytes_ > partStartBytes_ &&
      partBytes_ + statements.size() + PartEndBytes() > Layout.SplitBytes) {
    std::string& out = output_.Buffer();
    if (inTransaction_) out.append(kCommit);
    out.append(kSessionEnd);
    output_.Close();
    OpenPart();
  }
  output_.Buffer().append(statements);
  partBytes_ += statements.size();
  output_.Commit();
}

bool MySqlScript::WriteScript(const std::vector<ScriptTable>& tables, Progress& progress, const StopRequest& stop) {
  // State is reset so the same object can write another dump.
  tablesWritten_ = 0;
  keptLines_.clear();
  files_.clear();
  inTransaction_ = false;
  OpenPart();
  bool whole = false;
  try {
    whole = WriteTables(tables, progress, stop);
    // A stopped dump does not end as a finished one does, nor replace the file.
    if (whole) {
      output_.Buffer().append(kSessionEnd);
      output_.Close();
    }
  } catch (...) {
    // The partial output is abandoned and its lines are kept before the error goes on to the
    // caller.
    keptLines_ = output_.Abandon();
    throw;
  }
  if (!whole) keptLines_ = output_.Abandon();
  return whole;
}

bool MySqlScript::WriteTables(const std::vector<ScriptTable>& tables, Progress& progress, const StopRequest& stop) {
  if (CreateDatabaseStatement) {
    std::string lines = "Create Database ";
    AppendQuotedName(lines, DatabaseName);
    lines.append(kCharacterSetClause).append(";").append(kLineEnd);
    lines.append("use ");
    AppendQuotedName(lines, DatabaseName);
    lines.append(";").append(kLineEnd);
    Emit(lines);
  }
  progress.SetOverallMaximum(static_cast<int64_t>(tables.size()));
  for (const ScriptTable& t : tables) {
    // A stop is checked before each table.
    if (stop.Raised()) return false;
    // GenerateScriptFile passes a null pointer when a table index is outside the record-set array.
    if (!t.records)
      throw Error(error_kind::OutOfRange, "MySqlScript",
                  "The table '" + t.source + "' has not been read from the source.");
    const std::string table = TableName(t.target);
    progress.BeginTable(table, t.records->RecordCount());
    // Layout.IsDefault() picks the one-row writer; any other layout goes through
    // WriteTableLaidOut.
    const bool done = Layout.IsDefault() ? WriteTable(*t.records, table, progress, stop)
                                         : WriteTableLaidOut(*t.records, table, progress, stop);
    if (!done) return false;
    progress.SetOverallValue(static_cast<int64_t>(++tablesWritten_));
  }
  return true;
}

void MySqlScript::GenerateScriptFile(const RecordSetArray& rs, const SheetMap& dicSheets,
                                     const TableIndexOf& tableIndexOf, Progress& progress) {
  std::vector<ScriptTable> tables;
  for (const auto& [key, table] : dicSheets.Entries()) {
    // tableIndexOf maps the sheet key to a position in rs; WriteTables turns an out-of-range
    // position into an error.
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
    // Written straight into the buffer rather than through Emit, so partBytes_ does not change
    // here.
    AppendTableLine(out, r, table, false);
    output_.Commit();
  }

  const std::string prefix = InsertPrefix(r, table, ")  VALUES(");

  // A table with no records still gets its CREATE TABLE line.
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
    // The literal ");\r\n" holds exactly these four bytes.
    out.append(");\r\n", 4);  // one append: this runs for every row
    output_.Commit();
    r.MoveNext();
    progress.SetTableValue(++rows);
  }
  return true;
}

}  // namespace tabulift

namespace tabulift {

bool MySqlScript::WriteTableLaidOut(RecordSet& r, const std::string& table, Progress& progress,
                                    const StopRequest& stop) {
  const int fieldCount = r.FieldCount();
  if (fieldCount == 0) throw Error(error_kind::OutOfRange, "MySqlScript", "The table '" + table + "' has no columns.");

  if (CreateTableStatement) {
    std::string line;
    if (Layout.DropTable) {
      line.append("DROP TABLE IF EXISTS ");
      AppendQuotedName(line, table);
      line.append(";").append(kLineEnd);
    }
    AppendTableLine(line, r, table, Layout.IfNotExists);
    Emit(line);
  }

  const std::string prefix = InsertPrefix(r, table, Layout.RowsPerInsert > 1 ? ") VALUES " : ")  VALUES");

  if (r.RecordCount() <= 0) return true;
  r.MoveFirst();
  progress.SetTableMaximum(r.RecordCount());
  progress.SetTableValue(0);
  // A part must hold a whole statement with its opening and closing lines.
  size_t maxBytes = Layout.MaxStatementBytes;
  // A SplitBytes of 1,000,000 caps each statement at 500,000 bytes, leaving room in the part for
  // its opening and closing lines.
  if (Layout.SplitBytes) maxBytes = std::min<uint64_t>(maxBytes, Layout.SplitBytes / 2);

  std::string statement, row;
  int statementRows = 0;
  int64_t rows = 0, uncommitted = 0;
  // Closes the statement and counts its rows since the last commit. Once CommitEvery is reached,
  // COMMIT and a new START TRANSACTION are added to the same Emit so both land in one part. With
  // no rows it does nothing.
  auto endStatement = [&] {
    if (statementRows == 0) return;
    statement.append(";").append(kLineEnd);
    uncommitted += statementRows;
    if (inTransaction_ && uncommitted >= Layout.CommitEvery) {
      statement.append(kCommit).append(kStartTransaction);
      uncommitted = 0;
    }
    Emit(statement);
    statement.clear();
    statementRows = 0;
  };
  if (Layout.Transaction) {
    // inTransaction_ is set only after this Emit, so a part opened by it does not get a second
    // START TRANSACTION.
    Emit(kStartTransaction);
    inTransaction_ = true;
  }
  bool stopped = false;
  while (!r.Eof()) {
    if (stop.Raised()) {
      stopped = true;
      break;
    }
    row.assign("(");
    try {
      for (int k = 0; k < fieldCount; ++k) {
        AppendDataValue(row, r.Fields(k));
        if (k + 1 < fieldCount) row.append(", ");
      }
    } catch (const Error& e) {
      // Every row before this one is written, and committed, as in the one-row layout.
      endStatement();
      if (inTransaction_) {
        // Appended directly rather than through Emit; PartEndBytes had already kept room for it.
        output_.Buffer().append(kCommit);
        partBytes_ += kCommit.size();
        inTransaction_ = false;
      }
      throw Error(e.Number(), e.Source(), "Table `" + table + "`: " + e.Description());
    }
    row.push_back(')');
    // The + 1s are the comma before the row and the semicolon after it. A row larger than maxBytes
    // on its own still starts a statement, because the test needs statementRows > 0.
    if (statementRows > 0 &&
        (statementRows >= Layout.RowsPerInsert || statement.size() + 1 + row.size() + kLineEnd.size() + 1 > maxBytes))
      endStatement();
    if (statementRows == 0)
      statement.append(prefix);
    else
      statement.push_back(',');
    statement.append(row);
    ++statementRows;
    r.MoveNext();
    progress.SetTableValue(++rows);
  }
  // Writes the rows still held in the last statement.
  endStatement();
  // Stopped too: the rows written are committed, as they are in the
  // one-row layout. The part has room kept for it.
  if (inTransaction_) {
    output_.Buffer().append(kCommit);
    partBytes_ += kCommit.size();
    inTransaction_ = false;
  }
  // False only when a stop was requested; the rows written before the stop are already committed.
  return !stopped;
}

}  // namespace tabulift
