#pragma once

// Settings of the private MariaDB that scripts/test.sh starts. Tests that need
// it call TABULIFT_REQUIRE_LIVE_SERVER(settings): without the server they
// fail when TABULIFT_REQUIRE_MYSQL=1 (the test script sets it), else skip.

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabulift::test_support {

struct LiveServer {
  std::string host, user, password, limitedUser, limitedPassword, socket;
  int port = 0;

  static bool Load(LiveServer& s) {
    auto env = [](const char* name) {
      const char* v = std::getenv(name);
      return std::string(v ? v : "");
    };
    s.host = env("TABULIFT_TEST_MYSQL_HOST");
    s.user = env("TABULIFT_TEST_MYSQL_USER");
    s.password = env("TABULIFT_TEST_MYSQL_PASSWORD");
    s.limitedUser = env("TABULIFT_TEST_MYSQL_LIMITED_USER");
    s.limitedPassword = env("TABULIFT_TEST_MYSQL_LIMITED_PASSWORD");
    s.socket = env("TABULIFT_TEST_MYSQL_SOCKET");
    s.port = std::atoi(env("TABULIFT_TEST_MYSQL_PORT").c_str());
    return !s.host.empty() && s.port > 0 && !s.user.empty();
  }

  static bool Required() {
    const char* v = std::getenv("TABULIFT_REQUIRE_MYSQL");
    return v && std::string(v) == "1";
  }
};

// A plain connection for checking what arrived; closes itself.
struct MysqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MysqlHandle = std::unique_ptr<MYSQL, MysqlCloser>;

inline MysqlHandle ConnectForCheck(const LiveServer& s, const std::string& database = "") {
  MYSQL* m = mysql_init(nullptr);
  unsigned int tcp = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &tcp);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(),
                          database.empty() ? nullptr : database.c_str(), static_cast<unsigned>(s.port), nullptr, 0)) {
    ADD_FAILURE() << "connect: " << mysql_errno(m) << " " << mysql_error(m);
    mysql_close(m);
    return nullptr;
  }
  return MysqlHandle(m);
}

inline void ExecOrFail(MYSQL* m, const std::string& sql) {
  if (mysql_real_query(m, sql.data(), sql.size()) != 0)
    ADD_FAILURE() << sql << ": " << mysql_errno(m) << " " << mysql_error(m);
}

using Row = std::vector<std::optional<std::string>>;

// Every row of a query's result, NULL as nullopt; a failure fails the test.
inline std::vector<Row> QueryRows(MYSQL* m, const std::string& sql) {
  std::vector<Row> rows;
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << sql << ": " << mysql_errno(m) << " " << mysql_error(m);
    return rows;
  }
  MYSQL_RES* res = mysql_store_result(m);
  if (!res) return rows;
  const unsigned n = mysql_num_fields(res);
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* len = mysql_fetch_lengths(res);
    Row r;
    for (unsigned i = 0; i < n; ++i) r.push_back(row[i] ? std::optional(std::string(row[i], len[i])) : std::nullopt);
    rows.push_back(std::move(r));
  }
  mysql_free_result(res);
  return rows;
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs an SQL file through the mariadb command-line client, as a user loads
// a dump; clientOptions are added to its command line as they are. Gives the
// client's exit status, its output (stdout and stderr) in `output`.
inline int LoadThroughClient(const LiveServer& s, const std::string& file, const std::string& clientOptions,
                             std::string& output) {
  ::setenv("MYSQL_PWD", s.password.c_str(), 1);  // keeps it off the command line
  const std::string cmd = "mariadb --no-defaults --batch --skip-column-names --protocol=TCP -h " + ShellQuote(s.host) +
                          " -P " + std::to_string(s.port) + " -u " + ShellQuote(s.user) + " " + clientOptions + " < " +
                          ShellQuote(file) + " 2>&1";
  output.clear();
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = ::pclose(p);
  ::unsetenv("MYSQL_PWD");
  return status;
}

}  // namespace tabulift::test_support

#define TABULIFT_REQUIRE_LIVE_SERVER(settings)                                                             \
  do {                                                                                                     \
    if (!::tabulift::test_support::LiveServer::Load(settings)) {                                           \
      if (::tabulift::test_support::LiveServer::Required()) FAIL() << "the private MariaDB is not set up"; \
      GTEST_SKIP() << "no private MariaDB (run scripts/test.sh)";                                          \
    }                                                                                                      \
  } while (0)
