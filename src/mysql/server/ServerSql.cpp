/*
 * Builds the SQL text for every statement sent to the target server. The DDL, INSERT and count
 * builders take names and pass each one through QuotedName. The catalogue queries are fixed
 * literals returned as views: each leaves the table name as a ? parameter for the caller to bind,
 * and limits itself to DATABASE().
 */
#include "mysql/server/ServerSql.h"

#include "mysql/dialect/ColumnType.h"
#include "mysql/dialect/SqlName.h"

namespace tabulift::server_sql {

std::string CreateDatabase(std::string_view name) {
  // The character-set clause comes after the quoted name, with its own leading text from the
  // header.
  return "Create Database " + QuotedName(name) + std::string(kCharacterSetClause);
}

std::string CreateTable(std::string_view table, const std::vector<Field>& fields) {
  // types[i] is read for every field, so this must yield one type per field, in field order.
  const std::vector<std::string_view> types = TableColumnTypes(fields, ColumnFlavour::Server);
  std::string sql = "Create Table " + QuotedName(table) + " (";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += QuotedName(fields[i].Name);
    sql += ' ';
    sql += types[i];
  }
  // Added before the closing parenthesis, so the key is a table element.
  sql += PrimaryKeyClause(fields);
  sql += ')';
  sql += kCharacterSetClause;
  return sql;
}

std::string DropTable(std::string_view table) { return "drop table " + QuotedName(table); }

std::string RenameTables(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  // One statement, so both renames take effect together.
  return "RENAME TABLE " + QuotedName(a) + " TO " + QuotedName(b) + ", " + QuotedName(c) + " TO " + QuotedName(d);
}

std::string ShowCreateTable(std::string_view table) { return "SHOW CREATE TABLE " + QuotedName(table); }

std::string SelectNoRows(std::string_view table) { return "SELECT * FROM " + QuotedName(table) + " LIMIT 0"; }

std::string Insert(std::string_view table, const std::vector<std::string>& columns, int rowCount, bool update) {
  std::string row = "(";
  // With 3 columns the row becomes "(?, ?, ?)".
  for (size_t i = 0; i < columns.size(); ++i) row += i > 0 ? ", ?" : "?";
  row += ')';

  std::string sql = "INSERT INTO " + QuotedName(table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += QuotedName(columns[i]);
  }
  sql += ") VALUES ";
  // Each row also needs ", ": with row "(?, ?)" (6 chars) and 1000 rows, 8000 more bytes are
  // reserved.
  sql.reserve(sql.size() + static_cast<size_t>(rowCount) * (row.size() + 2));
  for (int r = 0; r < rowCount; ++r) {
    if (r > 0) sql += ", ";
    sql += row;
  }
  if (update) {
    sql += " ON DUPLICATE KEY UPDATE ";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) sql += ", ";
      const std::string name = QuotedName(columns[i]);
      // VALUES(`x`) names the value the refused row would have inserted, so each column takes the
      // incoming value.
      sql += name + " = VALUES(" + name + ")";
    }
  }
  return sql;
}

std::string_view TableIsTransactional() {
  return "SELECT e.TRANSACTIONS FROM information_schema.TABLES t "
         "JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
         "WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ?";
}

std::string_view TableEngine() {
  return "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?";
}

std::string_view TablePrimaryKey() {
  return "SELECT CONSTRAINT_NAME FROM information_schema.TABLE_CONSTRAINTS "
         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND CONSTRAINT_TYPE = 'PRIMARY KEY'";
}

std::string_view TransactionLimits() {
  return "SHOW VARIABLES WHERE Variable_name IN ('wsrep_on', 'wsrep_max_ws_rows', 'wsrep_max_ws_size', "
         "'max_binlog_cache_size', 'max_allowed_packet')";
}

std::string_view TableColumns() {
  // The NUL separator lets one result column carry three parts. CONCAT_WS skips a NULL argument
  // together with its separator.
  return "SELECT CONCAT_WS(CHAR(0 USING utf8mb4), COLUMN_NAME, DATA_TYPE, EXTRA) FROM information_schema.COLUMNS "
         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION";
}

std::string_view UniqueKeyColumns() {
  // Sorting by index, then position, keeps each key's columns together and in key order; PRIMARY
  // is among them, as its NON_UNIQUE is 0.
  return "SELECT CONCAT_WS(CHAR(0 USING utf8mb4), INDEX_NAME, COLUMN_NAME) FROM information_schema.STATISTICS "
         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND NON_UNIQUE = 0 ORDER BY INDEX_NAME, SEQ_IN_INDEX";
}

std::string CountKey(std::string_view table, const std::vector<std::string>& columns) {
  std::string sql = "SELECT COUNT(*) FROM " + QuotedName(table) + " WHERE ";
  // <=> matches NULL with NULL, which = never does. Two columns give "`a` <=> ? AND `b` <=> ?".
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? " AND " : "") + QuotedName(columns[i]) + " <=> ?";
  return sql;
}

std::string CountRows(std::string_view table) { return "SELECT COUNT(*) FROM " + QuotedName(table); }

std::string_view SessionSqlMode() { return "SELECT @@SESSION.sql_mode"; }

std::string_view TableUniqueKeys() {
  // STATISTICS has a row per key column, so DISTINCT counts each key once.
  return "SELECT COUNT(DISTINCT INDEX_NAME) FROM information_schema.STATISTICS "
         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND NON_UNIQUE = 0";
}

}  // namespace tabulift::server_sql
