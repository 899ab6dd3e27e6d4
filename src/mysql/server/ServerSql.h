#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/Field.h"

namespace tabulift {

// Every SQL text sent to a server is built here. Names are quoted by
// QuotedName (a name is always one name); values never appear in the text:
// they are bound parameters.
namespace server_sql {

// "Create Database `db` CHARACTER SET utf8mb4"
std::string CreateDatabase(std::string_view name);
// "Create Table `T` (`a` int, `b` text) CHARACTER SET utf8mb4": server
// flavour column types, fitted to the row limit.
std::string CreateTable(std::string_view table, const std::vector<Field>& fields);
// "drop table `T`"
std::string DropTable(std::string_view table);
// "RENAME TABLE `a` TO `b`, `c` TO `d`": both in one step.
std::string RenameTables(std::string_view a, std::string_view b, std::string_view c, std::string_view d);
// A query whose first column is named "View" for a view, "Table" for a table.
std::string ShowCreateTable(std::string_view table);
// A query that yields the table's columns in order and no rows.
std::string SelectNoRows(std::string_view table);
// "INSERT INTO `T` (`a`, `b`) VALUES (?, ?), (?, ?)" for rowCount rows; with
// `update`, followed by "ON DUPLICATE KEY UPDATE `a` = VALUES(`a`), ...".
std::string Insert(std::string_view table, const std::vector<std::string>& columns, int rowCount, bool update = false);
// Whether the engine of a table of the current database takes part in
// transactions; one text parameter: the table name. No row when unknown.
std::string_view TableIsTransactional();
// The engine of a table of the current database; one text parameter: the
// table name.
std::string_view TableEngine();
// One row when a table of the current database has a primary key; one text
// parameter: the table name.
std::string_view TablePrimaryKey();
// The server's settings that bound one transaction: name, value.
std::string_view TransactionLimits();
// The columns of a table of the current database in order, each as
// "name NUL data type NUL extra"; one text parameter: the table name.
std::string_view TableColumns();
// The columns of every primary or unique key of a table of the current
// database, key by key in key order, each as "key name NUL column name"; one
// text parameter: the table name.
std::string_view UniqueKeyColumns();
// "SELECT COUNT(*) FROM `T` WHERE `a` <=> ? AND `b` <=> ?": the rows with
// the given values in these columns.
std::string CountKey(std::string_view table, const std::vector<std::string>& columns);
// "SELECT COUNT(*) FROM `T`"
std::string CountRows(std::string_view table);
// The session's sql_mode.
std::string_view SessionSqlMode();
// The number of primary or unique keys of a table of the current database;
// one text parameter: the table name.
std::string_view TableUniqueKeys();

}  // namespace server_sql

}  // namespace tabulift
