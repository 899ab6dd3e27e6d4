#pragma once

// Tests of the server destination: a fresh database per test on the private
// server, the check client to set tables up and read them back, and
// recording message and progress.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mysql/server/MySqlDatabase.h"
#include "support/LiveServer.h"
#include "support/Recording.h"
#include "support/Tables.h"

namespace tabulift::test {

using test_support::CheckClient;
using test_support::MakeRecordSet;
using test_support::Quoted;
using test_support::RecordingMessenger;
using test_support::RecordingProgress;
using test_support::Row;

// Gives each test its own database, dropped afterwards, and a MySqlDatabase
// pointed at it.
class LiveServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TABULIFT_REQUIRE_LIVE_SERVER(env_);
    scratch_ = std::make_unique<test_support::ScratchDatabase>(env_, "t_");
    dbName_ = scratch_->Name();
    admin_ = &scratch_->Admin();
    sql_ = &scratch_->Sql();
    db_ = MakeDatabase(env_.user, env_.password);
    db_->DbName = dbName_;
  }

  void TearDown() override { scratch_.reset(); }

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
  std::unique_ptr<test_support::ScratchDatabase> scratch_;
  CheckClient* admin_ = nullptr;
  CheckClient* sql_ = nullptr;  // inside dbName_
  std::unique_ptr<MySqlDatabase> db_;
};

}  // namespace tabulift::test
