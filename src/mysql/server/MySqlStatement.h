#pragma once

#include <mysql.h>

#include <string>
#include <string_view>
#include <vector>

namespace tabulift {

class MySqlConnection;

// A prepared statement on a connection (binary protocol): values travel as
// bound parameters, never inside the SQL text. Closed when destroyed; must
// not outlive its connection. Failures are MySqlError.
class MySqlStatement {
 public:
  MySqlStatement(MySqlConnection& connection, std::string_view sql);
  ~MySqlStatement();
  MySqlStatement(const MySqlStatement&) = delete;
  MySqlStatement& operator=(const MySqlStatement&) = delete;

  unsigned ParamCount() const { return mysql_stmt_param_count(stmt_); }
  // Binds ParamCount() parameters and runs the statement.
  void Execute(MYSQL_BIND* params);
  // Runs the statement once for each of `rows` rows of parameters bound
  // column by column (RowBatch::BindColumns), in one round trip. Only where
  // the server takes it (BulkSupported); the statement is then for arrays
  // alone.
  void ExecuteArray(MYSQL_BIND* params, unsigned rows);
  // Whether the server runs a statement over arrays of rows itself (MariaDB
  // 10.2 and later).
  static bool BulkSupported(MySqlConnection& connection);
  // Rows the last Execute changed, as the server counts them (an INSERT ...
  // ON DUPLICATE KEY UPDATE counts 1 per row inserted, 2 per row updated).
  uint64_t AffectedRows() const { return mysql_stmt_affected_rows(stmt_); }
  // Binds text parameters, runs a query and returns the first column of
  // every row as text (NULL as empty).
  std::vector<std::string> QueryColumn(const std::vector<std::string_view>& params);
  // The same with parameters bound as given.
  std::vector<std::string> QueryColumnBound(MYSQL_BIND* params);

 private:
  [[noreturn]] void ThrowLastError();

  MYSQL_STMT* stmt_ = nullptr;
};

}  // namespace tabulift
