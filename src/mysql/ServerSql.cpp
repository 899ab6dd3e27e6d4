/*
 * Builds the SQL text the server route sends: backtick-quoted names, CREATE and DROP statements, a
 * select that returns no rows, a multi-row INSERT with ? placeholders, and a query asking whether
 * a table's engine supports transactions. Each function only returns text.
 */
#include "mysql/ServerSql.h"

#include "mysql/ColumnType.h"

namespace tabulift::server_sql {

// A backtick inside the name is doubled, so "a`b" becomes "`a``b`"; the reserve of size + 2 fits a
// name that has no backticks.
std::string QuoteName(std::string_view name) {
  std::string q;
  q.reserve(name.size() + 2);
  q += '`';
  for (char c : name) {
    if (c == '`') q += '`';
    q += c;
  }
  q += '`';
  return q;
}

std::string CreateDatabase(std::string_view name) { return "Create Database " + QuoteName(name); }

std::string CreateTable(std::string_view table, const std::vector<Field>& fields) {
  std::string sql = "Create Table " + QuoteName(table) + " (";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += QuoteName(fields[i].Name);
    sql += ' ';
    sql += ColumnTypeFor(fields[i], ColumnFlavour::Server);
  }
  sql += ')';
  return sql;
}

std::string DropTable(std::string_view table) { return "drop table " + QuoteName(table); }

std::string SelectNoRows(std::string_view table) { return "SELECT * FROM " + QuoteName(table) + " LIMIT 0"; }

// Columns {a, b} with rowCount 2 give "INSERT INTO `t` (`a`, `b`) VALUES (?, ?), (?, ?)"; a
// rowCount of zero or less leaves "VALUES " with no row after it.
std::string Insert(std::string_view table, const std::vector<std::string>& columns, int rowCount) {
  std::string row = "(";
  for (size_t i = 0; i < columns.size(); ++i) row += i > 0 ? ", ?" : "?";
  row += ')';

  std::string sql = "INSERT INTO " + QuoteName(table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += QuoteName(columns[i]);
  }
  sql += ") VALUES ";
  // Each row after the first also takes the two bytes of ", ".
  sql.reserve(sql.size() + static_cast<size_t>(rowCount) * (row.size() + 2));
  for (int r = 0; r < rowCount; ++r) {
    if (r > 0) sql += ", ";
    sql += row;
  }
  return sql;
}

// The one placeholder takes the table name, which is looked up in the database currently selected.
std::string_view TableIsTransactional() {
  return "SELECT e.TRANSACTIONS FROM information_schema.TABLES t "
         "JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
         "WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ?";
}

}  // namespace tabulift::server_sql
