#pragma once

// Settings of the private MariaDB that scripts/test.sh starts. Tests that need
// it call TABULIFT_REQUIRE_LIVE_SERVER(settings): without the server they
// fail when TABULIFT_REQUIRE_MYSQL=1 (the test script sets it), else skip.

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>
#include <memory>
#include <string>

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

}  // namespace tabulift::test_support

#define TABULIFT_REQUIRE_LIVE_SERVER(settings)                                                             \
  do {                                                                                                     \
    if (!::tabulift::test_support::LiveServer::Load(settings)) {                                           \
      if (::tabulift::test_support::LiveServer::Required()) FAIL() << "the private MariaDB is not set up"; \
      GTEST_SKIP() << "no private MariaDB (run scripts/test.sh)";                                          \
    }                                                                                                      \
  } while (0)
