#pragma once

#include <string>
#include <string_view>
#include <vector>

// The client library's handle, declared as <mysql.h> does, so that users of
// this header need not see the client headers.
typedef struct st_mysql MYSQL;

namespace tabulift {

class MySqlStatement;

// Where and as whom to connect. Every value goes to the client library as its
// own argument, so none of them can change what another one means.
struct ConnectionSettings {
  std::string Host;
  int Port = 3306;
  std::string User;
  std::string Password;
  std::string Database;  // empty: connect without a default database
  unsigned ConnectTimeoutSeconds = 5;
  // Long enough for a drop or a commit of a big table, short enough that a
  // server that stops answering does not hang the run for good.
  unsigned ReadWriteTimeoutSeconds = 60;
};

// One open connection to a MySQL or MariaDB server over TCP, with the
// connection character set utf8mb4. Closed when destroyed. Every failure is a
// MySqlError carrying the client's or server's own number and text.
class MySqlConnection {
 public:
  explicit MySqlConnection(const ConnectionSettings& settings);
  ~MySqlConnection();
  MySqlConnection(const MySqlConnection&) = delete;
  MySqlConnection& operator=(const MySqlConnection&) = delete;

  // Runs one statement and discards any result.
  void Execute(std::string_view sql);
  // Runs one statement and returns the first column of every row (a NULL
  // comes back as an empty string).
  std::vector<std::string> QueryColumn(std::string_view sql);
  // The column names of a query's result, in order, without reading rows.
  std::vector<std::string> ResultColumnNames(std::string_view sql);

  void SetAutocommit(bool on);
  void Commit();
  void Rollback();

  // Warnings of the last statement.
  unsigned WarningCount();
  // The text of the first warning of the last statement; empty when there is
  // none or it cannot be read.
  std::string FirstWarning();

  // The server's note on the last statement ("Records: 5  Duplicates: 2
  // Warnings: 0" after a multi-row INSERT); empty when there is none.
  std::string Info();

  MYSQL* Handle() { return mysql_; }
  [[noreturn]] void ThrowLastError();

 private:
  MYSQL* mysql_ = nullptr;
};

}  // namespace tabulift
