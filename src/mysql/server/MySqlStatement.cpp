/*
 * Wraps one prepared statement of the MySQL client library for its lifetime: the constructor
 * prepares the SQL on the connection's handle, Execute and ExecuteArray bind and run it, and
 * QueryColumn/QueryColumnBound run it and read back the first column of the result. Every client
 * failure is raised through ThrowClientError, so callers see a MySqlError with the native number,
 * or a plain Error when the client gave none.
 */
#include "mysql/server/MySqlStatement.h"

#include <cstring>

#include "common/Error.h"
#include "mysql/server/MySqlConnection.h"
#include "mysql/server/MySqlError.h"

namespace tabulift {

MySqlStatement::MySqlStatement(MySqlConnection& connection, std::string_view sql) {
  stmt_ = mysql_stmt_init(connection.Handle());
  if (!stmt_) connection.ThrowLastError();
  // The error number and text are read from the statement handle, so they are copied into e before
  // mysql_stmt_close frees that handle.
  if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0) {
    MySqlError e(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
    mysql_stmt_close(stmt_);
    stmt_ = nullptr;
    throw e;
  }
}

MySqlStatement::~MySqlStatement() {
  if (stmt_) mysql_stmt_close(stmt_);
}

void MySqlStatement::ThrowLastError() { ThrowClientError(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_)); }

void MySqlStatement::Execute(MYSQL_BIND* params) {
  // Binding is skipped when the statement has no placeholders, so a parameterless statement may be
  // run with params null.
  if (ParamCount() > 0 && mysql_stmt_bind_param(stmt_, params) != 0) ThrowLastError();
  if (mysql_stmt_execute(stmt_) != 0) ThrowLastError();
}

void MySqlStatement::ExecuteArray(MYSQL_BIND* params, unsigned rows) {
  // The array size tells the client how many rows each bound column array holds. Execute then
  // binds those arrays and sends them all at once.
  if (mysql_stmt_attr_set(stmt_, STMT_ATTR_ARRAY_SIZE, &rows) != 0) ThrowLastError();
  Execute(params);
}

bool MySqlStatement::BulkSupported(MySqlConnection& connection) {
  MYSQL* m = connection.Handle();
  unsigned long capabilities = 0, extended = 0;
  // If either capability word cannot be read, bulk execution is reported as unsupported.
  if (mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) != 0 ||
      mariadb_get_infov(m, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) != 0)
    return false;
  // A MySQL server says CLIENT_MYSQL; a MariaDB server says whether it
  // takes arrays in its extended capabilities.
  return (capabilities & CLIENT_MYSQL) == 0 && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

std::vector<std::string> MySqlStatement::QueryColumn(const std::vector<std::string_view>& params) {
  std::vector<MYSQL_BIND> in(params.size());
  // The lengths live in their own vector because each bind keeps a pointer to its length until
  // execution. The caller's string_views must stay valid for the whole call.
  std::vector<unsigned long> inLengths(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    inLengths[i] = static_cast<unsigned long>(params[i].size());
    in[i].buffer_type = MYSQL_TYPE_STRING;
    in[i].buffer = const_cast<char*>(params[i].data());
    in[i].buffer_length = inLengths[i];
    in[i].length = &inLengths[i];
  }
  return QueryColumnBound(in.data());
}

std::vector<std::string> MySqlStatement::QueryColumnBound(MYSQL_BIND* params) {
  Execute(params);

  std::vector<std::string> values;
  // Values up to 256 bytes land directly in this buffer. A 300-byte value makes the fetch return
  // MYSQL_DATA_TRUNCATED with length 300, and the branch below refetches column 0 whole into a
  // 300-byte string.
  std::string buffer(256, '\0');
  unsigned long length = 0;
  my_bool isNull = 0;
  my_bool truncated = 0;
  MYSQL_BIND out{};
  out.buffer_type = MYSQL_TYPE_STRING;
  out.buffer = buffer.data();
  out.buffer_length = buffer.size();
  out.length = &length;
  out.is_null = &isNull;
  out.error = &truncated;
  if (mysql_stmt_bind_result(stmt_, &out) != 0) ThrowLastError();
  for (;;) {
    const int rc = mysql_stmt_fetch(stmt_);
    if (rc == MYSQL_NO_DATA) break;
    // A fetch returns 1 on a client or server error and MYSQL_NO_DATA after the last row.
    if (rc == 1) ThrowLastError();
    if (isNull) {
      values.emplace_back();
    } else if (rc == MYSQL_DATA_TRUNCATED && length > buffer.size()) {
      std::string whole(length, '\0');
      MYSQL_BIND part{};
      part.buffer_type = MYSQL_TYPE_STRING;
      part.buffer = whole.data();
      part.buffer_length = length;
      if (mysql_stmt_fetch_column(stmt_, &part, 0, 0) != 0) ThrowLastError();
      values.push_back(std::move(whole));
    } else {
      values.emplace_back(buffer.data(), length);
    }
  }
  mysql_stmt_free_result(stmt_);
  return values;
}

}  // namespace tabulift
