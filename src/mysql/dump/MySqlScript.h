#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SheetMap.h"
#include "common/StopRequest.h"
#include "mysql/dialect/ColumnType.h"
#include "mysql/dump/DataValue.h"
#include "records/RecordSet.h"

namespace tabulift {

// One table of a dump: the display name of its source table, the MySQL table
// its rows go to and the record set they come from (null when the source
// table was never read, which fails the dump when it is reached).
struct ScriptTable {
  std::string source;
  std::string target;
  RecordSet* records = nullptr;
};

// How a dump is laid out for the host that loads it. The default is the
// one-row-per-statement layout; every option is off.
struct DumpLayout {
  // A multi-row statement stays under this many bytes, well below the
  // smallest default max_allowed_packet of the servers in use (4 MiB); a
  // single row longer than that still goes, alone.
  static constexpr size_t kDefaultStatementBytes = 1 << 20;

  // Rows per INSERT statement; 1 keeps the one-row lines.
  int RowsPerInsert = 1;
  size_t MaxStatementBytes = kDefaultStatementBytes;
  // Each table's rows inside transactions, committed every CommitEvery rows
  // (at the end of the statement that reaches it).
  bool Transaction = false;
  int64_t CommitEvery = 10000;
  // Before each table line: DROP TABLE IF EXISTS; or the table line with IF NOT EXISTS.
  bool DropTable = false;
  bool IfNotExists = false;
  // Parts of at most this many bytes (uncompressed), each loadable on its
  // own in order; 0 writes one file. A part holds at least one statement.
  uint64_t SplitBytes = 0;

  bool IsDefault() const { return *this == DumpLayout{}; }
  friend bool operator==(const DumpLayout&, const DumpLayout&) = default;
};

// Writes an SQL dump: optional database lines, then per chosen table an
// optional table line and one INSERT line per row, every line ending in CR LF.
// The statements stand between lines that set the loading session up and
// restore it, as mysqldump does. A file name ending in ".gz" is written
// gzip-compressed.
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
  DumpLayout Layout;

  // Whether the dump is written gzip-compressed: the name ends in ".gz".
  static bool Compressed(const std::string& fileName);
  // The name of part `number` (from 1) of a split dump: the number, three
  // digits at least, before ".sql" or ".sql.gz" ("book.sql" -> "book.002.sql"),
  // else after the name.
  static std::string PartFileName(const std::string& fileName, int number);
  // The files the last WriteScript wrote, in loading order; split, the parts
  // before the one where it stopped or failed are whole and in place.
  const std::vector<std::string>& FilesWritten() const { return files_; }

  static std::string_view GetColumnType(const Field& fld) { return ColumnTypeFor(fld, ColumnFlavour::Dump); }
  static std::string DataValue(const Field& fld) { return tabulift::DataValue(fld); }

  // For a key of the sheet map, the index in `rs` of that key's own source table.
  using TableIndexOf = std::function<size_t(const std::string& key)>;

  // Writes the whole file from the tables in order, into a new file that
  // replaces ScriptFileName once the last line is written. Between rows it
  // looks at `stop`: once raised, it writes no further line. False when
  // stopped before the last table was written whole. Throws tabulift::Error
  // on any failure. Stopped or failed, ScriptFileName is left as it was and
  // the lines written stay in the file KeptLines() names.
  bool WriteScript(const std::vector<ScriptTable>& tables, Progress& progress, const StopRequest& stop);
  // Tables written whole by the last WriteScript, counted from the first.
  size_t TablesWritten() const { return tablesWritten_; }
  // Where the lines of the last WriteScript are when it did not finish
  // (IncompleteName(ScriptFileName), or ScriptFileName itself when that is
  // not a plain file); empty after a finished dump or when no file was made.
  const std::string& KeptLines() const { return keptLines_; }

  // WriteScript over the map's entries in order, each from its own element
  // of `rs`; never stopped.
  void GenerateScriptFile(const RecordSetArray& rs, const SheetMap& dicSheets, const TableIndexOf& tableIndexOf,
                          Progress& progress);
  void GenerateScriptFile(const RecordSetArray& rs, const SheetMap& dicSheets, const TableIndexOf& tableIndexOf) {
    Progress none;
    GenerateScriptFile(rs, dicSheets, tableIndexOf, none);
  }

 private:
  // False when stopped before the last table was written whole.
  bool WriteTables(const std::vector<ScriptTable>& tables, Progress& progress, const StopRequest& stop);
  // False when stopped before the table's last row.
  bool WriteTable(RecordSet& r, const std::string& table, Progress& progress, const StopRequest& stop);
  // The same, laid out as Layout says.
  bool WriteTableLaidOut(RecordSet& r, const std::string& table, Progress& progress, const StopRequest& stop);
  void OpenPart();
  // Appends whole statements, starting a new part first when they would
  // not fit into the current one.
  void Emit(std::string_view statements);
  // What ends the current part: an open transaction's commit, the session end.
  size_t PartEndBytes() const;

  OutputFile output_;
  size_t tablesWritten_ = 0;
  std::string keptLines_;
  std::vector<std::string> files_;
  uint64_t partBytes_ = 0;       // written into the current part
  uint64_t partStartBytes_ = 0;  // of which its opening lines
  bool inTransaction_ = false;
};

}  // namespace tabulift
