/*
 * Tests a MySqlDatabase's listing and creation of databases against a live server, using the
 * LiveServerTest fixture's admin connection, test database and recording messenger. Each database
 * a test creates is registered in extra_, either through Extra or directly, so TearDown drops it
 * before the base fixture tears down. A refusal must answer false with exactly one Information
 * message, while a connection failure must throw Error and show nothing.
 */
#include <algorithm>

#include "ServerFixture.h"
#include "common/Error.h"
#include "records/AdoType.h"

using namespace tabulift;
using namespace tabulift::test;

class Databases : public LiveServerTest {
 protected:
  void TearDown() override {
    // Names are quoted so that odd ones, like the injection test's, are dropped as one identifier;
    // IF EXISTS covers registered names that were never created.
    for (const std::string& name : extra_) admin_->Exec("DROP DATABASE IF EXISTS " + Quoted(name));
    LiveServerTest::TearDown();
  }
  // The name is registered before the test tries to create it, so it is still dropped if an
  // assertion fails midway.
  std::string Extra(const std::string& suffix) {
    extra_.push_back(dbName_ + suffix);
    return extra_.back();
  }
  bool Listed(const std::string& name) {
    auto names = db_->GetDatabases();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  std::vector<std::string> extra_;
};

TEST_F(Databases, ListsWhatTheServerListsForTheUser) {
  // Tests running beside this one create and drop their own databases; a
  // listing between two equal ones of the server's own is compared.
  auto show = [&] {
    std::vector<std::string> names;
    for (const Row& r : admin_->Rows("show databases")) names.push_back(*r[0]);
    return names;
  };
  std::vector<std::string> all, before, after;
  // The loop keeps trying until two server listings taken around GetDatabases agree, up to 50
  // times. The tries == 0 test is needed because before and after both start empty and equal.
  for (int tries = 0; tries < 50 && (tries == 0 || before != after); ++tries) {
    before = show();
    all = db_->GetDatabases();
    after = show();
  }
  ASSERT_EQ(before, after) << "the server's databases never stood still";
  EXPECT_EQ(all, before);  // the server's order, system databases included
  EXPECT_NE(std::find(all.begin(), all.end(), dbName_), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "mysql"), all.end());

  auto limited = MakeDatabase(env_.limitedUser, env_.limitedPassword);
  // The limited user sees exactly these two databases, in this order.
  EXPECT_EQ(limited->GetDatabases(), (std::vector<std::string>{"information_schema", "limited_db"}));
}

TEST_F(Databases, CreatesANewDatabaseWithoutAMessage) {
  const std::string name = Extra("_new");
  EXPECT_TRUE(db_->CreateDatabase(name));
  EXPECT_TRUE(messenger_.messages.empty());
  EXPECT_TRUE(Listed(name));
}

TEST_F(Databases, RefusalsAreShownAndAnswerFalse) {
  const std::string tooLong(70, 'd');
  auto limited = MakeDatabase(env_.limitedUser, env_.limitedPassword);
  struct Case {
    MySqlDatabase* db;
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {db_.get(), dbName_, "Database " + dbName_ + "already exists."},
      {limited.get(), Extra("_limited"), "This user does not have sufficient priviledges to create database."},
      {db_.get(), tooLong, "Unable to create database. Error 1102 - Incorrect database name '" + tooLong + "'"},
  };
  for (const Case& c : cases) {
    messenger_.messages.clear();
    EXPECT_FALSE(c.db->CreateDatabase(c.name)) << c.name;
    ASSERT_EQ(messenger_.messages.size(), 1u) << c.name;
    EXPECT_EQ(messenger_.messages[0].text, c.message);
    EXPECT_EQ(messenger_.messages[0].icon, MessageIcon::Information);
  }
  // The limited user's refused create must leave no database behind.
  EXPECT_FALSE(Listed(dbName_ + "_limited"));
}

TEST_F(Databases, NamesAreOneIdentifierWhateverTheyHold) {
  // Backquotes, quotes and semicolons stay inside the name; nothing else runs.
  const std::string victim = "v" + std::to_string(getpid());
  // victim is registered for cleanup first; if the odd name below were split into statements, its
  // DROP would remove victim.
  extra_.push_back(victim);
  admin_->Exec("CREATE DATABASE `" + victim + "`");
  extra_.push_back("x`; DROP DATABASE `" + victim + "`; -- '\"");
  const std::string name = extra_.back();
  EXPECT_TRUE(db_->CreateDatabase(name)) << (messenger_.messages.empty() ? "" : messenger_.messages[0].text);
  EXPECT_TRUE(Listed(name));
  EXPECT_TRUE(Listed(victim));
}

TEST_F(Databases, ConnectionFailuresReachTheCallerUnshown) {
  // A wrong password makes connecting fail, which must throw rather than produce a message.
  db_->Password += "wrong";
  EXPECT_THROW(db_->CreateDatabase(dbName_ + "_x"), Error);
  EXPECT_THROW(db_->GetDatabases(), Error);
  EXPECT_TRUE(messenger_.messages.empty());
}

TEST_F(Databases, ServerFlavourColumnTypes) {
  // Currency maps to double, the same as Double.
  EXPECT_EQ(db_->GetColumnType(Field{"x", ado::Double, {}}), "double");
  EXPECT_EQ(db_->GetColumnType(Field{"x", ado::Currency, {}}), "double");
  EXPECT_EQ(db_->GetColumnType(Field{"x", ado::VarWChar, {}}), "varchar(255)");
}
