#pragma once

// Tests of the server destination: a fresh database per test on the private
// server, a plain client (text protocol, independent of the code under test)
// to set tables up and read them back, and recording message and progress.

#include <gtest/gtest.h>
#include <mysql.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Messenger.h"
#include "common/Progress.h"
#include "mysql/server/MySqlDatabase.h"
#include "records/MemoryRecordSet.h"
#include "support/LiveServer.h"

namespace tabulift::test {

using test_support::Row;

// A name between backquotes for the test's own statements.
inline std::string Quoted(const std::string& name) {
  std::string q = "`";
  for (char c : name) q += c == '`' ? std::string("``") : std::string(1, c);
  return q + "`";
}

// A plain connection for the test's own statements; a failure fails the test.
class Sql {
 public:
  Sql(const test_support::LiveServer& env, const std::string& db = "") {
    m_ = mysql_init(nullptr);
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m_, MYSQL_OPT_PROTOCOL, &tcp);
    mysql_optionsv(m_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m_, env.host.c_str(), env.user.c_str(), env.password.c_str(),
                            db.empty() ? nullptr : db.c_str(), static_cast<unsigned>(env.port), nullptr, 0))
      ADD_FAILURE() << "test connection: " << mysql_error(m_);
  }
  ~Sql() { mysql_close(m_); }
  Sql(const Sql&) = delete;
  Sql& operator=(const Sql&) = delete;

  void Exec(const std::string& sql) {
    if (mysql_query(m_, sql.c_str()) != 0) {
      ADD_FAILURE() << sql << ": " << mysql_errno(m_) << " " << mysql_error(m_);
      return;
    }
    if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
  }

  std::vector<Row> Rows(const std::string& sql) { return test_support::QueryRows(m_, sql); }

  std::string Scalar(const std::string& sql) {
    auto rows = Rows(sql);
    if (rows.empty() || rows[0].empty() || !rows[0][0]) return "<none>";
    return *rows[0][0];
  }

 private:
  MYSQL* m_ = nullptr;
};

inline std::shared_ptr<MemoryRecordSet> MakeRecordSet(std::vector<Field> fields,
                                                      const std::vector<std::vector<Value>>& rows) {
  auto rs = std::make_shared<MemoryRecordSet>(std::move(fields));
  for (const auto& row : rows) rs->AppendRow(row);
  return rs;
}

struct RecordedMessage {
  std::string text;
  MessageIcon icon;
};

class RecordingMessenger : public Messenger {
 public:
  std::vector<RecordedMessage> messages;
  MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons) override {
    messages.push_back({text, icon});
    return MessageAnswer::Ok;
  }
};

class RecordingProgress : public Progress {
 public:
  int64_t maximum = -1;
  int64_t value = -1;
  std::vector<int64_t> values;
  void SetTableMaximum(int64_t m) override { maximum = m; }
  void SetTableValue(int64_t v) override {
    value = v;
    values.push_back(v);
  }
};

// Gives each test its own database, dropped afterwards, and a MySqlDatabase
// pointed at it.
class LiveServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TABULIFT_REQUIRE_LIVE_SERVER(env_);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dbName_ = "t_" + std::string(info->name()).substr(0, 40) + "_" + std::to_string(getpid());
    admin_ = std::make_unique<Sql>(env_);
    admin_->Exec("DROP DATABASE IF EXISTS `" + dbName_ + "`");
    admin_->Exec("CREATE DATABASE `" + dbName_ + "`");
    sql_ = std::make_unique<Sql>(env_, dbName_);
    db_ = MakeDatabase(env_.user, env_.password);
    db_->DbName = dbName_;
  }

  void TearDown() override {
    sql_.reset();
    if (admin_) admin_->Exec("DROP DATABASE IF EXISTS `" + dbName_ + "`");
  }

  // The user whose sessions start with an empty sql_mode (values changed
  // with a warning rather than refused), with every right on the test's
  // database: {user, password}, or nulls when the test script made none.
  std::pair<const char*, const char*> NonStrictUser() {
    const char* user = std::getenv("TABULIFT_TEST_MYSQL_NONSTRICT_USER");
    const char* password = std::getenv("TABULIFT_TEST_MYSQL_NONSTRICT_PASSWORD");
    if (!user || !password) return {nullptr, nullptr};
    for (const char* host : {"127.0.0.1", "localhost"})
      admin_->Exec("GRANT ALL ON " + Quoted(dbName_) + ".* TO 'nonstrict'@'" + host + "'");
    return {user, password};
  }

  std::unique_ptr<MySqlDatabase> MakeDatabase(const std::string& user, const std::string& password) {
    auto db = std::make_unique<MySqlDatabase>(messenger_);
    db->ServerName = env_.host;
    db->PortNo = env_.port;
    db->UserId = user;
    db->Password = password;
    return db;
  }

  test_support::LiveServer env_;
  std::string dbName_;
  RecordingMessenger messenger_;
  std::unique_ptr<Sql> admin_;
  std::unique_ptr<Sql> sql_;  // inside dbName_
  std::unique_ptr<MySqlDatabase> db_;
};

}  // namespace tabulift::test
