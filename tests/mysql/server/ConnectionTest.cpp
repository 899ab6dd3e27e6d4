/*
 * Tests how MySqlDatabase connects to a live server and reports failures. Unreachable hosts and
 * refused logins become Error numbers 11 and 12 with fixed texts, while other server errors pass
 * on as MySqlError with the server's own number. Further tests cover the port range check, TCP use
 * for localhost, parsing of comma-separated host lists, and trying the list's entries in order
 * until one answers. Most tests use the fixture's db_ and env_ settings; the host-list parser test
 * needs no server.
 */
#include <chrono>

#include "ServerFixture.h"
#include "common/Error.h"
#include "mysql/server/MySqlError.h"
#include "support/LoopbackPort.h"

using namespace tabulift;
using namespace tabulift::test;

namespace {

// The exact texts expected for the two failure classes, used as they stand.
const char* kNotFound = "MySQL Sever can not be found at that host, please enter a valid host";
const char* kDenied = "Access denied to this user, please enter valid username and password";

using Clock = std::chrono::steady_clock;

}  // namespace

class Connection : public LiveServerTest {};

TEST_F(Connection, UnreachableHostsAndRefusedLoginsGetTheirOwnErrors) {
  // One port has nothing listening; the other accepts connections but never answers.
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
  // Unreachable cases must give 11 with kNotFound, and refused logins must give 12 with kDenied.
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
      // A native MySqlError arriving here means the failure was not translated into the fixed
      // form.
      ADD_FAILURE() << c.what << ": native " << e.Number() << " passed on";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number) << c.what;
      EXPECT_EQ(e.Source(), "My SQL Sever") << c.what;
      EXPECT_EQ(e.Description(), c.description) << c.what;
      // The error's text must never hold the configured password.
      EXPECT_EQ(std::string(e.what()).find(env_.password), std::string::npos) << c.what;
    }
    // Each attempt, the silent port included, must end within 8 seconds.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8)) << c.what;
  }
  // None of these failures may be sent to the messenger.
  EXPECT_TRUE(messenger_.messages.empty());
}

TEST_F(Connection, OtherFailuresPassWithTheirOwnNumberAndText) {
  db_->DbName = "no_such_database_here";
  try {
    db_->OpenConnection(true);
    FAIL() << "connected";
  } catch (const MySqlError& e) {
    // An unknown database comes back as 1049, with the database name in the text.
    EXPECT_EQ(e.Number(), 1049);
    EXPECT_NE(e.Description().find("no_such_database_here"), std::string::npos) << e.Description();
  }
  // Without the database the same settings connect.
  EXPECT_NE(db_->OpenConnection(false), nullptr);
}

TEST_F(Connection, PortOutsideTheTcpRangeIsRefusedBeforeConnecting) {
  // 0, -1 and 65536 lie outside 1 to 65535 and must be refused with Error.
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
  // All three connection character sets are utf8mb4.
  EXPECT_EQ(con->QueryColumn("SELECT CONCAT_WS('/', @@character_set_client, @@character_set_connection, "
                             "@@character_set_results)"),
            std::vector<std::string>{"utf8mb4/utf8mb4/utf8mb4"});
}

TEST(HostList, EntriesInOrderEachWithItsOwnPortOrTheGivenOne) {
  struct Case {
    const char* text;
    std::vector<HostEntry> hosts;
  };
  // Entries split at commas, with blanks trimmed and empty ones skipped. A bare ::1 is a host on
  // the default port, and brackets let an IPv6 host carry its own port.
  const Case cases[] = {
      {"db1", {{"db1", 3306}}},
      {"db1:3307", {{"db1", 3307}}},
      {"db1,db2:3310, db3 ", {{"db1", 3306}, {"db2", 3310}, {"db3", 3306}}},
      {"db1,,db2,", {{"db1", 3306}, {"db2", 3306}}},
      {"::1", {{"::1", 3306}}},
      {"[::1]:3308,[fe80::1]", {{"::1", 3308}, {"fe80::1", 3306}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHostList(c.text, 3306), c.hosts) << c.text;
  // An empty port, 0, 65536, a non-digit, a negative port, junk after a bracket, or an empty port
  // after brackets must each throw.
  for (const char* bad : {"db1:", "db1:0", "db1:65536", "db1:33a", "db1,db2:-1", "[::1]x", "[::1]:"})
    EXPECT_THROW(ParseHostList(bad, 3306), Error) << bad;
}

TEST_F(Connection, AHostListConnectsToTheFirstServerThatAnswers) {
  test_support::LoopbackPort closed1(false), closed2(false);
  const std::string live = env_.host + ":" + std::to_string(env_.port);
  const std::string dead1 = "127.0.0.1:" + std::to_string(closed1.Port());
  const std::string dead2 = "127.0.0.1:" + std::to_string(closed2.Port());
  db_->PortNo = closed1.Port();  // every entry that names none takes it
  for (const std::string& list : {dead1 + "," + live, "127.0.0.1, " + live + "," + dead2}) {
    db_->ServerName = list;
    try {
      auto con = db_->OpenConnection(true);
      // @@port shows which entry answered.
      EXPECT_EQ(con->QueryColumn("SELECT @@port"), std::vector<std::string>{std::to_string(env_.port)}) << list;
    } catch (const Error& e) {
      ADD_FAILURE() << list << ": " << e.Description();
    }
  }
  db_->ServerName = dead1 + "," + dead2;
  try {
    db_->OpenConnection(false);
    ADD_FAILURE() << "connected";
  } catch (const Error& e) {
    // With every entry dead, the error is the same as for a single unreachable host.
    EXPECT_EQ(e.Number(), 11);
    EXPECT_EQ(e.Description(), kNotFound);
  }
  // A refused login ends the search: the other entries hold the same users.
  db_->ServerName = live + "," + dead1;
  db_->Password += "x";
  try {
    db_->OpenConnection(false);
    ADD_FAILURE() << "connected";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 12);
  }
}
