#pragma once

// The real window driven as a user drives it, over the real readers and, for
// the server route, the private MariaDB.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GatedSource.h"
#include "WizardFixture.h"
#include "conversion/ConversionRun.h"
#include "mysql/server/ServerFixture.h"
#include "sources/SourceKind.h"

namespace tabulift::wizard::fakes {

using test::Quoted;
using test::Row;
using test::Sql;

inline const std::string kFixtures = TABULIFT_FIXTURES;
inline const ShownMessage kCompleted{"Transfer completed successfully!", MessageIcon::Information, MessageButtons::Ok};

class EndToEnd : public WizardFixture {
 protected:
  EndToEnd() {
    OpenWindow(ReaderFactory(dialogs));
    folder_ =
        std::filesystem::temp_directory_path() / ("tabulift-e2e-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  ~EndToEnd() override { std::filesystem::remove_all(folder_); }

  // Page 0 to page 2: source kind (0 Excel, 1 CSV), destination (0 MySQL,
  // 1 SQL dump file), the file through the dialog and the header option.
  void ReadSource(int kind, int destination, const std::string& path, bool header) {
    Next();
    ASSERT_EQ(wizard->shownPage(), Screen::Source);
    Choose(source().cmbSource, kind);
    Choose(source().cmbDestination, destination);
    Browse(path);
    if (header != source().chkHeaders->isChecked()) Click(source().chkHeaders);
    Next();
    ASSERT_EQ(wizard->shownPage(), Screen::Sheets) << (dialogs.messages.empty() ? "" : dialogs.messages.back().text);
  }

  // Replaces a box's text by typing, as a user would.
  static void Type(QLineEdit* box, const std::string& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QString::fromStdString(text));
  }

  // Page 4: the file through the dialog, the database lines, the table lines.
  void DumpOptions(const std::string& file, const std::string& database, bool createTable) {
    ASSERT_EQ(wizard->shownPage(), Screen::Dump);
    dialogs.fileAnswers.push_back(file);
    Click(dump().btnSqlScriptBrowse);
    if (!database.empty()) {
      Click(dump().chkCreateDatabaseStatement);
      QTest::keyClicks(dump().txtDatabaseScriptFileName, QString::fromStdString(database));
    }
    if (createTable) Click(dump().chkCreateTableStatement);
  }

  // Page 5: "Start Conversion"; returns when the run has ended.
  void StartConversion() {
    if (wizard->shownPage() != Screen::Finish) Next();
    ASSERT_EQ(wizard->shownPage(), Screen::Finish) << (dialogs.messages.empty() ? "" : dialogs.messages.back().text);
    dialogs.messages.clear();
    Click(finish().cmdGenerate);
  }

  // "Start Conversion" with `act` run on the window's thread once the run
  // has paused in `rs` (its table bar then shows the rows before the pause);
  // `rs` is let go afterwards. Returns when the run has ended; false when it
  // never paused.
  bool StartConversionPausedIn(GatedRecordSet& rs, const std::function<void()>& act) {
    bool paused = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (paused || !rs.Paused()) return;
      paused = true;
      act();
      rs.Release();
    });
    poll.start();
    StartConversion();
    return paused;
  }

  // After a run: the button and Back stay disabled, the window stays open on page 5.
  void ExpectRunOver() {
    EXPECT_FALSE(finish().cmdGenerate->isEnabled());
    EXPECT_FALSE(wizard->cmdNav(2)->isEnabled());
    EXPECT_FALSE(wizard->cmdNav(3)->isEnabled());
    EXPECT_TRUE(wizard->cmdNav(4)->isEnabled());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->currentScreen(), Screen::Finish);
    EXPECT_FALSE(wizard->Busy());
  }

  static std::pair<int, int> Bar(QProgressBar* bar) { return {bar->value(), bar->maximum()}; }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

// With the private MariaDB: a database of the test's own, dropped afterwards.
class ServerEndToEnd : public EndToEnd {
 protected:
  void SetUp() override {
    TABULIFT_REQUIRE_LIVE_SERVER(env_);
    dbName_ = "w_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 40) + "_" +
              std::to_string(::getpid());
    admin_ = std::make_unique<Sql>(env_);
    admin_->Exec("DROP DATABASE IF EXISTS " + Quoted(dbName_));
    admin_->Exec("CREATE DATABASE " + Quoted(dbName_));
    sql_ = std::make_unique<Sql>(env_, dbName_);
  }

  void TearDown() override {
    sql_.reset();
    if (!admin_) return;
    admin_->Exec("DROP DATABASE IF EXISTS " + Quoted(dbName_));
    for (const std::string& db : dropAfter_) admin_->Exec("DROP DATABASE IF EXISTS " + Quoted(db));
  }

  // Page 3: the test server's address and the test user, typed in.
  void EnterServer(const std::string& password) {
    ASSERT_EQ(wizard->shownPage(), Screen::Server);
    Type(server().txtDestHost, env_.host);
    Type(server().txtDestUserName, env_.user);
    Type(server().txtDestPassword, password);
    Type(server().txtDestPortNumber, std::to_string(env_.port));
  }
  void EnterServer() { EnterServer(env_.password); }

  // Connect with "Existing database", then pick `database` from the list.
  void ConnectTo(const std::string& database) {
    EnterServer();
    Click(server().cmdDestConnect);
    ASSERT_FALSE(server().cmdDestConnect->isEnabled()) << dialogs.messages.back().text;
    const int index = server().cmbDestExistingDatabase->findText(QString::fromStdString(database));
    ASSERT_GE(index, 0) << database;
    Choose(server().cmbDestExistingDatabase, index);
  }

  // Connect with "New database" named `name`.
  void CreateNew(const std::string& name) {
    EnterServer();
    Click(server().optNewDb);
    Type(server().txtDestNewDbName, name);
    Click(server().cmdDestConnect);
    ASSERT_FALSE(server().cmdDestConnect->isEnabled()) << dialogs.messages.back().text;
  }

  std::vector<Row> Rows(const std::string& query) { return sql_->Rows(query); }

  // Runs a dump through the mariadb client, as its reader would.
  void LoadWithClient(const std::string& file) {
    auto quote = [](const std::string& s) {
      std::string q = "'";
      for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
      return q + "'";
    };
    ::setenv("MYSQL_PWD", env_.password.c_str(), 1);  // keeps it off the command line
    const std::string cmd = "mariadb --no-defaults --default-character-set=utf8mb4 --protocol=TCP -h " +
                            quote(env_.host) + " -P " + std::to_string(env_.port) + " -u " + quote(env_.user) + " " +
                            quote(dbName_) + " < " + quote(file) + " 2>&1";
    const int status = std::system(cmd.c_str());
    ::unsetenv("MYSQL_PWD");
    ASSERT_EQ(status, 0) << cmd;
  }

  test_support::LiveServer env_;
  std::string dbName_;
  std::vector<std::string> dropAfter_;
  std::unique_ptr<Sql> admin_;
  std::unique_ptr<Sql> sql_;
};

}  // namespace tabulift::wizard::fakes
