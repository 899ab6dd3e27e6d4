#pragma once

// The real window driven as a user drives it, over the real readers and, for
// the server route, the private MariaDB.

#include <memory>
#include <string>
#include <vector>

#include "GatedSource.h"
#include "WizardFixture.h"
#include "conversion/ConversionRun.h"
#include "sources/SourceKind.h"
#include "support/LiveServer.h"
#include "support/TempFolder.h"

namespace tabulift::wizard::fakes {

using test_support::CheckClient;
using test_support::Quoted;
using test_support::Row;

inline const std::string kFixtures = TABULIFT_FIXTURES;
inline const ShownMessage kCompleted{"Transfer completed successfully!", MessageIcon::Information, MessageButtons::Ok};

class EndToEnd : public WizardFixture {
 protected:
  EndToEnd() { OpenWindow(ReaderFactory(dialogs)); }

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

  // After a run, whatever its outcome: the window stays open on page 5; Back
  // and "Convert another file" are free, Start waits for page 5 shown anew.
  void ExpectRunOver() {
    EXPECT_FALSE(finish().cmdGenerate->isEnabled());
    EXPECT_TRUE(wizard->cmdNav(2)->isEnabled());
    EXPECT_TRUE(finish().cmdConvertAnother->isVisible());
    EXPECT_FALSE(wizard->cmdNav(3)->isEnabled());
    EXPECT_TRUE(wizard->cmdNav(4)->isEnabled());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->currentScreen(), Screen::Finish);
    EXPECT_FALSE(wizard->Busy());
  }

  static std::pair<int, int> Bar(QProgressBar* bar) { return {bar->value(), bar->maximum()}; }

  // The end of a whole run into the private server, which speaks TLS: the
  // completion message and the connection's encryption.
  ShownMessage CompletedEncrypted() const {
    return {kCompleted.text + EncryptedNote(), MessageIcon::Information, MessageButtons::Ok};
  }
  // What ends the summary of a run that reached the private server.
  std::string EncryptedNote() const {
    const Encryption* e = wizard->serverDb() ? &wizard->serverDb()->LastEncryption() : nullptr;
    EXPECT_TRUE(e && e->Encrypted && !e->Version.empty() && !e->Cipher.empty());
    return "\n\nThe connection to the server was encrypted (" + (e ? e->Version : "") + ", " + (e ? e->Cipher : "") +
           ").";
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  static std::string ReadFile(const std::string& path) { return test_support::ReadFile(path); }

  test_support::TempFolder folder_;
};

// With the private MariaDB: a database of the test's own, dropped afterwards.
class ServerEndToEnd : public EndToEnd {
 protected:
  void SetUp() override {
    TABULIFT_REQUIRE_LIVE_SERVER(env_);
    scratch_ = std::make_unique<test_support::ScratchDatabase>(env_, "w_");
    dbName_ = scratch_->Name();
    admin_ = &scratch_->Admin();
    sql_ = &scratch_->Sql();
  }

  void TearDown() override {
    if (!scratch_) return;
    for (const std::string& db : dropAfter_) admin_->Exec("DROP DATABASE IF EXISTS " + Quoted(db));
    scratch_.reset();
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
    std::string output;
    ASSERT_EQ(test_support::LoadThroughClient(
                  env_, file, "--default-character-set=utf8mb4 " + test_support::ShellQuote(dbName_), output),
              0)
        << output;
  }

  test_support::LiveServer env_;
  std::string dbName_;
  std::vector<std::string> dropAfter_;
  std::unique_ptr<test_support::ScratchDatabase> scratch_;
  CheckClient* admin_ = nullptr;
  CheckClient* sql_ = nullptr;
};

}  // namespace tabulift::wizard::fakes
