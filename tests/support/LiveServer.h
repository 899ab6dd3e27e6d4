#pragma once

// The private MariaDB that scripts/test.sh starts, and a small client of its
// own (text protocol, independent of the code under test) to set tables up
// and read back what arrived. Tests that need the server call
// TABULIFT_REQUIRE_LIVE_SERVER(settings): without it they fail when
// TABULIFT_REQUIRE_MYSQL=1 (the test script sets it), else skip.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

struct st_mysql;

namespace tabulift::test_support {

struct LiveServer {
  std::string host, user, password, limitedUser, limitedPassword, socket;
  int port = 0;

  // From the TABULIFT_TEST_MYSQL_* variables; false when they are not set.
  static bool Load(LiveServer& s);
  static bool Required();
};

// The private Galera cluster that scripts/test.sh starts for the cluster
// group: one LiveServer per node, read from the env file that
// TABULIFT_TEST_CLUSTER_ENV names (written by scripts/galera-cluster.sh).
// Tests call TABULIFT_REQUIRE_CLUSTER(nodes): without the file they fail when
// TABULIFT_REQUIRE_CLUSTER=1, else skip.
struct ClusterNodes {
  std::vector<LiveServer> nodes;
  std::string envFile;

  static bool Load(ClusterNodes& c);
  static bool Required();

  // Kills the server of node i (0-based) at once, as a crash would; false
  // when its process is not known.
  bool Kill(size_t i) const;
  // Starts node i again and waits until it is back in the cluster (the
  // cluster script's rejoin); false when that failed.
  bool Rejoin(size_t i) const;
  // Waits until every live node is Synced in a cluster of them all (the
  // cluster script's wait); false when that failed.
  bool Settle() const;
};

// A row as the text protocol gives it: nullopt for NULL.
using Row = std::vector<std::optional<std::string>>;

// A name between backquotes for the test's own statements.
std::string Quoted(const std::string& name);

// A plain connection as the test user, in utf8mb4 over TCP. Every failure
// (connecting, a statement) fails the test with the server's number and text.
class CheckClient {
 public:
  explicit CheckClient(const LiveServer& server, const std::string& database = "");
  ~CheckClient();
  CheckClient(const CheckClient&) = delete;
  CheckClient& operator=(const CheckClient&) = delete;

  bool Connected() const { return connected_; }
  void Exec(const std::string& sql);
  // Runs a statement the server may refuse: its error number, 0 when done.
  unsigned TryExec(const std::string& sql);
  std::vector<Row> Rows(const std::string& sql);
  // The first value of the first row, "<none>" when there is none or it is NULL.
  std::string Scalar(const std::string& sql);

 private:
  st_mysql* m_ = nullptr;
  bool connected_ = false;
};

// A database of the test's own, named from the prefix, the test's name and
// the process; created empty, dropped at the end.
class ScratchDatabase {
 public:
  ScratchDatabase(const LiveServer& server, const std::string& prefix);
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const std::string& Name() const { return name_; }
  CheckClient& Admin() { return admin_; }  // outside the database
  CheckClient& Sql() { return *inside_; }  // inside it

 private:
  std::string name_;
  CheckClient admin_;
  std::optional<CheckClient> inside_;
};

// A string between apostrophes for the shell.
std::string ShellQuote(const std::string& s);

// Runs an SQL file through the mariadb command-line client, as a user loads
// a dump; clientOptions are added to its command line as they are. Gives the
// client's exit status, its output (stdout and stderr) in `output`.
int LoadThroughClient(const LiveServer& server, const std::string& file, const std::string& clientOptions,
                      std::string& output);

}  // namespace tabulift::test_support

#define TABULIFT_REQUIRE_LIVE_SERVER(settings)                                                             \
  do {                                                                                                     \
    if (!::tabulift::test_support::LiveServer::Load(settings)) {                                           \
      if (::tabulift::test_support::LiveServer::Required()) FAIL() << "the private MariaDB is not set up"; \
      GTEST_SKIP() << "no private MariaDB (run scripts/test.sh)";                                          \
    }                                                                                                      \
  } while (0)

#define TABULIFT_REQUIRE_CLUSTER(nodes)                                                                         \
  do {                                                                                                          \
    if (!::tabulift::test_support::ClusterNodes::Load(nodes)) {                                                 \
      if (::tabulift::test_support::ClusterNodes::Required()) FAIL() << "the private Galera cluster is not up"; \
      GTEST_SKIP() << "no private Galera cluster (run scripts/test.sh, or scripts/galera-cluster.sh start DIR " \
                      "and TABULIFT_TEST_CLUSTER_ENV=DIR/env)";                                                 \
    }                                                                                                           \
  } while (0)
