/*
 * Reads the test server and cluster settings from the environment or the cluster's env file, and
 * gives tests a small client on the C connector to set up and check tables. CheckClient reports
 * failed calls as non-fatal gtest failures; ScratchDatabase holds two of them, one outside and one
 * inside a database it creates for the test and drops at the end. The cluster helpers read the env
 * file again at each call and run the cluster script through the shell, quoting paths with
 * ShellQuote.
 */
#include "support/LiveServer.h"

#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace tabulift::test_support {

namespace {

// An unset variable and an empty one both give the empty string, so callers test with empty().
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

// Each apostrophe closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool LiveServer::Load(LiveServer& s) {
  s.host = Env("TABULIFT_TEST_MYSQL_HOST");
  s.user = Env("TABULIFT_TEST_MYSQL_USER");
  s.password = Env("TABULIFT_TEST_MYSQL_PASSWORD");
  s.limitedUser = Env("TABULIFT_TEST_MYSQL_LIMITED_USER");
  s.limitedPassword = Env("TABULIFT_TEST_MYSQL_LIMITED_PASSWORD");
  s.socket = Env("TABULIFT_TEST_MYSQL_SOCKET");
  // atoi gives 0 for a missing or non-numeric port, which the check below rejects.
  s.port = std::atoi(Env("TABULIFT_TEST_MYSQL_PORT").c_str());
  // Password, limited user and socket may stay empty; only host, a positive port and the user are
  // needed.
  return !s.host.empty() && s.port > 0 && !s.user.empty();
}

// Only exactly 1 counts; any other value, or none, lets the tests skip.
bool LiveServer::Required() { return Env("TABULIFT_REQUIRE_MYSQL") == "1"; }

bool ClusterNodes::Load(ClusterNodes& c) {
  // Cleared first so nodes never keeps those of an earlier call.
  c.nodes.clear();
  const std::string file = Env("TABULIFT_TEST_CLUSTER_ENV");
  if (file.empty()) return false;
  c.envFile = file;
  std::ifstream in(file);
  std::map<std::string, std::string> vars;
  for (std::string line; std::getline(in, line);) {
    // Lines with or without a leading export are read alike: export PORT1=3307 stores PORT1 as
    // 3307. Values are kept as they stand, quotes included, and lines without = are ignored.
    if (line.rfind("export ", 0) == 0) line.erase(0, 7);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // A missing CLUSTER_NODES reads as 0, since operator[] inserts an empty value, and Load then
  // returns false.
  const int count = std::atoi(vars["CLUSTER_NODES"].c_str());
  for (int i = 1; i <= count; ++i) {
    LiveServer node;
    node.host = "127.0.0.1";
    node.user = vars["CLUSTER_USER"];
    node.password = vars["CLUSTER_PASSWORD"];
    node.socket = vars["SOCK" + std::to_string(i)];
    node.port = std::atoi(vars["PORT" + std::to_string(i)].c_str());
    if (node.port <= 0 || node.user.empty()) return false;
    c.nodes.push_back(node);
  }
  return count > 0;
}

bool ClusterNodes::Required() { return Env("TABULIFT_REQUIRE_CLUSTER") == "1"; }

bool ClusterNodes::Kill(size_t i) const {
  // The pid as the cluster script wrote it down last (a rejoin changes it).
  std::ifstream in(envFile);
  // For i = 0 the key is export PID1= and the first line with it is used; pid > 1 keeps a bad
  // value, which atol reads as 0, from reaching kill, where 0 or -1 would signal a whole group.
  const std::string key = "export PID" + std::to_string(i + 1) + "=";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(line.c_str() + key.size()));
    return pid > 1 && ::kill(pid, SIGKILL) == 0;
  }
  return false;
}

bool ClusterNodes::Rejoin(size_t i) const {
  // The env file's directory is passed to the script, and the node number is 1-based on its
  // command line. Output is discarded, so only the exit status tells success.
  const std::string dir = envFile.substr(0, envFile.find_last_of('/'));
  const std::string command = "bash " + ShellQuote(std::string(TABULIFT_SOURCE_DIR) + "/scripts/galera-cluster.sh") +
                              " rejoin " + ShellQuote(dir) + " " + std::to_string(i + 1) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool ClusterNodes::Settle() const {
  const std::string dir = envFile.substr(0, envFile.find_last_of('/'));
  const std::string command = "bash " + ShellQuote(std::string(TABULIFT_SOURCE_DIR) + "/scripts/galera-cluster.sh") +
                              " wait " + ShellQuote(dir) + " >/dev/null 2>&1";
  // system returns the shell's wait status; only a zero exit counts as done.
  return std::system(command.c_str()) == 0;
}

// Doubles each backquote: a`b becomes `a``b`.
std::string Quoted(const std::string& name) {
  std::string q = "`";
  for (char c : name) q += c == '`' ? std::string("``") : std::string(1, c);
  return q + "`";
}

// TCP is forced so a host of localhost does not make the connector use a socket file; the
// character set is set before connecting.
CheckClient::CheckClient(const LiveServer& server, const std::string& database) : m_(mysql_init(nullptr)) {
  const unsigned tcp = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m_, MYSQL_OPT_PROTOCOL, &tcp);
  mysql_optionsv(m_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // An empty database name is passed as null so the connection starts with no default database.
  connected_ = mysql_real_connect(m_, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                                  database.empty() ? nullptr : database.c_str(), static_cast<unsigned>(server.port),
                                  nullptr, 0) != nullptr;
  // The handle stays allocated on failure; the destructor closes it either way.
  if (!connected_) ADD_FAILURE() << "check connection: " << mysql_errno(m_) << " " << mysql_error(m_);
}

CheckClient::~CheckClient() { mysql_close(m_); }

void CheckClient::Exec(const std::string& sql) {
  if (mysql_real_query(m_, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << sql << ": " << mysql_errno(m_) << " " << mysql_error(m_);
    return;
  }
  // Any result set is read and freed so the connection is ready for the next statement, which
  // would otherwise fail as out of sync.
  if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
}

// Unlike Exec, a refusal is returned rather than reported, so a test can expect a given error
// number.
unsigned CheckClient::TryExec(const std::string& sql) {
  if (mysql_real_query(m_, sql.data(), sql.size()) != 0) return mysql_errno(m_);
  if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
  return 0;
}

std::vector<Row> CheckClient::Rows(const std::string& sql) {
  std::vector<Row> rows;
  if (mysql_real_query(m_, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << sql << ": " << mysql_errno(m_) << " " << mysql_error(m_);
    return rows;
  }
  MYSQL_RES* r = mysql_store_result(m_);
  // A statement without a result set gives no rows and no failure.
  if (!r) return rows;
  const unsigned n = mysql_num_fields(r);
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    // The lengths keep values with zero bytes whole; a null column pointer stands for SQL NULL.
    const unsigned long* len = mysql_fetch_lengths(r);
    Row out;
    for (unsigned i = 0; i < n; ++i)
      out.push_back(row[i] ? std::optional<std::string>(std::string(row[i], len[i])) : std::nullopt);
    rows.push_back(std::move(out));
  }
  mysql_free_result(r);
  return rows;
}

std::string CheckClient::Scalar(const std::string& sql) {
  auto rows = Rows(sql);
  if (rows.empty() || rows[0].empty() || !rows[0][0]) return "<none>";
  return *rows[0][0];
}

// admin_ connects without a database since it does not exist yet; inside_ is optional so it can
// connect only after CREATE DATABASE.
ScratchDatabase::ScratchDatabase(const LiveServer& server, const std::string& prefix) : admin_(server) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // For prefix tl_, test Loads and pid 1234 the name is tl_Loads_1234; the test name is cut to 40
  // characters and the pid keeps processes apart.
  name_ = prefix + std::string(info->name()).substr(0, 40) + "_" + std::to_string(::getpid());
  // Dropped first so a leftover database of the same name never carries into the test.
  admin_.Exec("DROP DATABASE IF EXISTS " + Quoted(name_));
  admin_.Exec("CREATE DATABASE " + Quoted(name_));
  inside_.emplace(server, name_);
}

ScratchDatabase::~ScratchDatabase() {
  // inside_ goes first; admin_ is destroyed only after this body, so the drop still has its
  // connection.
  inside_.reset();
  admin_.Exec("DROP DATABASE IF EXISTS " + Quoted(name_));
}

int LoadThroughClient(const LiveServer& server, const std::string& file, const std::string& clientOptions,
                      std::string& output) {
  ::setenv("MYSQL_PWD", server.password.c_str(), 1);  // keeps it off the command line
  // clientOptions go in unquoted so a test can pass several options; --no-defaults keeps the
  // machine's option files out, and 2>&1 merges errors into output.
  const std::string cmd = "mariadb --no-defaults --batch --skip-column-names --protocol=TCP -h " +
                          ShellQuote(server.host) + " -P " + std::to_string(server.port) + " -u " +
                          ShellQuote(server.user) + " " + clientOptions + " < " + ShellQuote(file) + " 2>&1";
  output.clear();
  // Reads the pipe in 4096-byte pieces until end of file.
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  // pclose gives a wait status, not the plain exit code: a client exit code of 1 arrives as 256.
  const int status = ::pclose(p);
  ::unsetenv("MYSQL_PWD");
  return status;
}

}  // namespace tabulift::test_support
