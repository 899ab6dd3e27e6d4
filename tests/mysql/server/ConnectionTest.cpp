#include <chrono>

#include "ServerFixture.h"
#include "common/Error.h"
#include "mysql/server/MySqlError.h"
#include "support/LoopbackPort.h"

using namespace tabulift;
using namespace tabulift::test;

namespace {

const char* kNotFound = "MySQL Sever can not be found at that host, please enter a valid host";
const char* kDenied = "Access denied to this user, please enter valid username and password";

using Clock = std::chrono::steady_clock;

}  // namespace

class Connection : public LiveServerTest {};

TEST_F(Connection, UnreachableHostsAndRefusedLoginsGetTheirOwnErrors) {
  test_support::LoopbackPort closedPort(false);
  test_support::LoopbackPort silentPort(true);
  struct Case {
    const char* what;
    std::string host;
    int port;
    std::string user, password;
    long number;
    const char* description;
  };
  const Case cases[] = {
      {"no server on the port", "127.0.0.1", closedPort.Port(), env_.user, env_.password, 11, kNotFound},
      {"host does not resolve", "nonexistent.invalid", env_.port, env_.user, env_.password, 11, kNotFound},
      {"host accepts but never answers", "127.0.0.1", silentPort.Port(), env_.user, env_.password, 11, kNotFound},
      {"wrong password", env_.host, env_.port, env_.user, env_.password + "x", 12, kDenied},
      {"empty password", env_.host, env_.port, env_.user, "", 12, kDenied},
      {"unknown user", env_.host, env_.port, "nobody_here", "x", 12, kDenied},
  };
  for (const Case& c : cases) {
    MySqlDatabase db(messenger_);
    db.ServerName = c.host;
    db.PortNo = c.port;
    db.UserId = c.user;
    db.Password = c.password;
    const auto start = Clock::now();
    try {
      db.GetDatabases();
      ADD_FAILURE() << c.what << ": connected";
    } catch (const MySqlError& e) {
      ADD_FAILURE() << c.what << ": native " << e.Number() << " passed on";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number) << c.what;
      EXPECT_EQ(e.Source(), "My SQL Sever") << c.what;
      EXPECT_EQ(e.Description(), c.description) << c.what;
      EXPECT_EQ(std::string(e.what()).find(env_.password), std::string::npos) << c.what;
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8)) << c.what;
  }
  EXPECT_TRUE(messenger_.messages.empty());
}

TEST_F(Connection, OtherFailuresPassWithTheirOwnNumberAndText) {
  db_->DbName = "no_such_database_here";
  try {
    db_->OpenConnection(true);
    FAIL() << "connected";
  } catch (const MySqlError& e) {
    EXPECT_EQ(e.Number(), 1049);
    EXPECT_NE(e.Description().find("no_such_database_here"), std::string::npos) << e.Description();
  }
  // Without the database the same settings connect.
  EXPECT_NE(db_->OpenConnection(false), nullptr);
}

TEST_F(Connection, PortOutsideTheTcpRangeIsRefusedBeforeConnecting) {
  for (int port : {0, -1, 65536}) {
    db_->PortNo = port;
    EXPECT_THROW(db_->OpenConnection(false), Error) << port;
  }
}

TEST_F(Connection, HostNameLocalhostStillGoesOverTcpToTheGivenPort) {
  // libmariadb would take its default local socket for "localhost"; the
  // user's port must be the one used.
  db_->ServerName = "localhost";
  auto con = db_->OpenConnection(true);
  const auto host = con->QueryColumn("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()");
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0].rfind("127.0.0.1:", 0), 0u) << host[0];
  EXPECT_EQ(con->QueryColumn("SELECT CONCAT_WS('/', @@character_set_client, @@character_set_connection, "
                             "@@character_set_results)"),
            std::vector<std::string>{"utf8mb4/utf8mb4/utf8mb4"});
}
