// The server page: its two states, its checks and messages, and Connect
// against the private MariaDB.
#include <algorithm>
#include <chrono>

#include "EndToEnd.h"
#include "support/LoopbackPort.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;
using tabulift::test_support::LoopbackPort;

namespace {

// These texts are compared word for word with what the page shows, so they must match it exactly.
const char* kNotFound = "MySQL Sever can not be found at that host, please enter a valid host";
const char* kDenied = "Access denied to this user, please enter valid username and password";

// The server page's errors carry no icon and only an OK button; Shown covers the messages that do
// carry an icon.
ShownMessage Plain(const std::string& text) { return {text, MessageIcon::None, MessageButtons::Ok}; }
ShownMessage Shown(const std::string& text, MessageIcon icon) { return {text, icon, MessageButtons::Ok}; }

class ServerPageTest : public ServerEndToEnd {
 protected:
  void SetUp() override {
    ServerEndToEnd::SetUp();
    // Every test of this fixture starts on the server page, with the connection environment
    // already set up.
    wizard->navigation().GoToPage(Screen::Server);
  }

  // The server's address and credentials: free while editing, locked while
  // connected so that the run goes to the server the page shows.
  void ExpectServerBoxesEnabled(bool enabled) {
    // The four boxes that say where and as whom to connect; the object name in the failure message
    // tells which box failed.
    for (QLineEdit* box :
         {server().txtDestHost, server().txtDestUserName, server().txtDestPassword, server().txtDestPortNumber})
      EXPECT_EQ(box->isEnabled(), enabled) << box->objectName().toStdString();
  }

  // The editing state, with "Existing database" or "New database" chosen.
  void ExpectEditing(bool existing) {
    ExpectServerBoxesEnabled(true);
    EXPECT_TRUE(server().optExistingDb->isEnabled());
    EXPECT_TRUE(server().optNewDb->isEnabled());
    EXPECT_EQ(server().optExistingDb->isChecked(), existing);
    EXPECT_TRUE(server().cmdDestConnect->isEnabled());
    // Connect's caption follows the radio buttons: it connects for an existing database and
    // creates one for a new database.
    EXPECT_EQ(server().cmdDestConnect->text(), existing ? ServerPage::kConnectCaption : ServerPage::kCreateCaption);
    EXPECT_FALSE(server().cmdDestDisconnect->isEnabled());
    EXPECT_EQ(server().cmbDestExistingDatabase->isVisible(), existing);
    // While editing, the database list is disabled and empty; it is filled and enabled only by a
    // connection.
    EXPECT_FALSE(server().cmbDestExistingDatabase->isEnabled());
    EXPECT_EQ(server().cmbDestExistingDatabase->count(), 0);
    EXPECT_EQ(server().txtDestNewDbName->isVisible(), !existing);
    EXPECT_TRUE(server().txtDestNewDbName->isEnabled());
  }

  void ExpectConnected() {
    ExpectServerBoxesEnabled(false);
    EXPECT_FALSE(server().optExistingDb->isEnabled());
    EXPECT_FALSE(server().optNewDb->isEnabled());
    EXPECT_FALSE(server().cmdDestConnect->isEnabled());
    EXPECT_TRUE(server().cmdDestDisconnect->isEnabled());
  }
};

// ServerPageAtStart uses only the plain wizard fixture, so it sees the page's defaults without any
// server.
class ServerPageAtStart : public WizardFixture {};

TEST_F(ServerPageAtStart, ReadyToConnectWithThePasswordMasked) {
  wizard->navigation().GoToPage(Screen::Server);
  EXPECT_EQ(server().txtDestHost->text(), "localhost");
  EXPECT_EQ(server().txtDestUserName->text(), "root");
  EXPECT_EQ(server().txtDestPortNumber->text(), "3306");
  // Five characters are enough for the largest port, 65535.
  EXPECT_EQ(server().txtDestPortNumber->maxLength(), 5);
  EXPECT_EQ(server().txtDestPassword->text(), "");
  EXPECT_TRUE(server().chkFastLoad->isChecked());
  EXPECT_EQ(wizard->serverDb(), nullptr);

  QTest::keyClicks(server().txtDestPassword, "s3cret");
  EXPECT_EQ(server().txtDestPassword->text(), "s3cret");
  // The text holds the password, but the displayed text must not show it.
  EXPECT_EQ(server().txtDestPassword->displayText().indexOf("s3cret"), -1);
  EXPECT_EQ(server().txtDestPassword->echoMode(), QLineEdit::Password);
}

TEST(ServerPagePort, AnyTcpPortIsAcceptedAndNothingElse) {
  // Blanks around the number are allowed; zero, values above 65535, signs, hex, blanks inside,
  // letters, empty text and full-width digits all give no port.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"3306", 3306}, {"1", 1},      {"65535", 65535}, {"40000", 40000}, {" 3307 ", 3307}, {"0", {}},
      {"65536", {}},  {"99999", {}}, {"-1", {}},       {"33o6", {}},     {"3 06", {}},     {"", {}},
      {"  ", {}},     {"+80", {}},   {"0x50", {}},     {"３３０６", {}},
  };
  for (const auto& [text, port] : cases) EXPECT_EQ(ServerPage::PortNumber(QString::fromUtf8(text)), port) << text;
}

TEST_F(ServerPageTest, PortChecksComeBeforeAnyConnection) {
  // The window is activated so that the focus set by the page can be checked through focusWidget.
  wizard->activateWindow();
  Type(server().txtDestPortNumber, "");
  server().txtDestHost->setFocus();
  Click(server().cmdDestConnect);
  // An empty port gets its own message, with an information icon, and is caught before the server
  // object is made.
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Shown("Please enter port number!", MessageIcon::Information)});
  EXPECT_EQ(wizard->focusWidget(), server().txtDestPortNumber);
  EXPECT_EQ(wizard->serverDb(), nullptr) << "nothing made yet";

  // Each bad port is refused with kBadPort after the server object is made, leaving its PortNo at
  // 0 and the page in its editing state.
  for (const char* bad : {"0", "65536", "x", "-1"}) {
    dialogs.messages.clear();
    Type(server().txtDestPortNumber, bad);
    server().txtDestHost->setFocus();
    Click(server().cmdDestConnect);
    EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Plain(ServerPage::kBadPort)}) << bad;
    EXPECT_EQ(wizard->focusWidget(), server().txtDestPortNumber) << bad;
    ASSERT_NE(wizard->serverDb(), nullptr);
    EXPECT_EQ(wizard->serverDb()->PortNo, 0) << "made anew, port not set";
    ExpectEditing(true);
  }

  // A port above 32767 is tried (here nothing listens there).
  LoopbackPort closed(false, 40000);
  // The port must be above 32767, so that the PortNo check after Connect shows the full value is
  // passed on.
  ASSERT_GT(closed.Port(), 32767);
  dialogs.messages.clear();
  Type(server().txtDestHost, "127.0.0.1");
  Type(server().txtDestPortNumber, std::to_string(closed.Port()));
  Click(server().cmdDestConnect);
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Plain(kNotFound)});
  EXPECT_EQ(wizard->serverDb()->PortNo, closed.Port());
  ExpectEditing(true);
}

TEST_F(ServerPageTest, ConnectListsTheUsersDatabasesChoosesNoneAndDisconnectGoesBackToEditing) {
  EnterServer();
  // Tests running beside this one make and drop databases meanwhile: the
  // list is compared on the databases present both before and after it.
  const auto userDatabases = [&] {
    std::vector<std::string> names;
    for (const Row& r : admin_->Rows("SHOW DATABASES"))
      if (*r[0] != "information_schema" && *r[0] != "mysql" && *r[0] != "performance_schema" && *r[0] != "sys")
        names.push_back(*r[0]);
    return names;
  };
  const std::vector<std::string> before = userDatabases();
  Click(server().cmdDestConnect);
  // The message after << is only built when the expectation fails, so back() is only called when a
  // message was shown.
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.back().text;
  ExpectConnected();
  const std::vector<std::string> after = userDatabases();
  const auto among = [](const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  std::vector<std::string> listed, expected;
  for (int i = 0; i < server().cmbDestExistingDatabase->count(); ++i) {
    const std::string name = server().cmbDestExistingDatabase->itemText(i).toStdString();
    // Any name listed must be a user database at some moment of the test; only names present both
    // before and after are compared for order.
    EXPECT_TRUE(among(before, name) || among(after, name)) << name << " is no user database of the server";
    if (among(before, name) && among(after, name)) listed.push_back(name);
  }
  for (const std::string& name : after)
    if (among(before, name)) expected.push_back(name);
  EXPECT_TRUE(among(listed, dbName_));
  EXPECT_EQ(listed, expected) << "in the server's order, without its own schemas";
  EXPECT_TRUE(server().cmbDestExistingDatabase->isEnabled());
  // No database is chosen after connecting, so Next refuses with kChooseDatabase until the user
  // picks one.
  EXPECT_EQ(server().cmbDestExistingDatabase->currentIndex(), -1) << "no database is guessed";
  MySqlDatabase* db = wizard->serverDb();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->DbName, "");
  EXPECT_EQ(db->ServerName, env_.host);
  EXPECT_EQ(db->UserId, env_.user);
  EXPECT_EQ(db->Password, env_.password);
  EXPECT_EQ(db->PortNo, env_.port);
  Next();
  EXPECT_EQ(dialogs.messages.back().text, ServerPage::kChooseDatabase);
  EXPECT_EQ(wizard->currentScreen(), Screen::Server);

  // Choosing from the list sets DbName at once on the same object the wizard holds.
  Choose(server().cmbDestExistingDatabase, server().cmbDestExistingDatabase->findText(QString::fromStdString(dbName_)));
  EXPECT_EQ(db->DbName, dbName_);
  Next();
  EXPECT_EQ(wizard->currentScreen(), Screen::Finish);
  Back();

  Click(server().cmdDestDisconnect);
  ExpectEditing(true);
  // After Disconnect the object and its DbName are kept, yet Next asks for a connection again.
  EXPECT_EQ(wizard->serverDb(), db) << "Disconnect releases nothing";
  EXPECT_EQ(db->DbName, dbName_);
  Next();
  EXPECT_EQ(dialogs.messages.back().text, "Please click connect to MySQL server first");
  EXPECT_EQ(wizard->currentScreen(), Screen::Server);

  // A source file named like a database (in another case, too) chooses it.
  for (const std::string& file :
       {"/in/" + dbName_ + ".csv", "/in/" + QString::fromStdString(dbName_).toUpper().toStdString() + ".xls"}) {
    source().txtSrcFileName->setText(QString::fromStdString(file));
    Click(server().cmdDestConnect);
    ExpectConnected();
    EXPECT_EQ(server().cmbDestExistingDatabase->currentText().toStdString(), dbName_) << file;
    EXPECT_EQ(wizard->serverDb()->DbName, dbName_) << file;
    Click(server().cmdDestDisconnect);
  }
}

TEST_F(ServerPageTest, NewDatabaseIsCreatedUnderItsTrimmedName) {
  EnterServer();
  QTest::keyClicks(server().txtDestNewDbName, "left over");
  // With New database chosen, the source file's name without its folder and extension is proposed
  // as the database name.
  source().txtSrcFileName->setText(QStringLiteral("/in/orders 2024.csv"));
  Click(server().optNewDb);
  ExpectEditing(false);
  EXPECT_EQ(server().txtDestNewDbName->text(), "orders 2024") << "the source's name is proposed";
  server().txtDestNewDbName->clear();

  wizard->activateWindow();
  // A name made only of blanks counts as no name: the warning is shown and the focus goes to the
  // name box.
  QTest::keyClicks(server().txtDestNewDbName, "   ");
  server().txtDestHost->setFocus();
  Click(server().cmdDestConnect);
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Shown("Please enter database name", MessageIcon::Warning)});
  EXPECT_EQ(wizard->focusWidget(), server().txtDestNewDbName);
  ExpectEditing(false);

  const std::string name = dbName_ + "_n";
  // The database is put on the fixture's drop list so that it is removed after the test.
  dropAfter_.push_back(name);
  dialogs.messages.clear();
  // The blanks around the name are trimmed before the database is created.
  Type(server().txtDestNewDbName, "  " + name + "  ");
  Click(server().cmdDestConnect);
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.back().text;
  ExpectConnected();
  EXPECT_EQ(admin_->Rows("SHOW DATABASES LIKE '" + name + "'"), std::vector<Row>{{name}});
  EXPECT_EQ(wizard->serverDb()->DbName, name);
  EXPECT_FALSE(server().txtDestNewDbName->isEnabled());
  EXPECT_TRUE(server().txtDestNewDbName->isVisible());
  EXPECT_FALSE(server().cmbDestExistingDatabase->isVisible());

  // The same name again: the server refuses, the page stays as it was.
  Click(server().cmdDestDisconnect);
  ExpectEditing(false);
  Click(server().cmdDestConnect);
  // Creating the same name again makes the server refuse; the page reports it and stays in its
  // editing state.
  EXPECT_EQ(dialogs.messages,
            std::vector<ShownMessage>{Shown("Database " + name + "already exists.", MessageIcon::Information)});
  ExpectEditing(false);

  Click(server().optExistingDb);
  ExpectEditing(true);
  EXPECT_FALSE(server().txtDestNewDbName->isVisible());
}

TEST_F(ServerPageTest, RefusedLoginsAndSilentHostsAreToldWithinSecondsWhileTheWindowPaints) {
  // A wrong password reaches the server and is refused with kDenied, not with kNotFound.
  EnterServer(env_.password + "-wrong");
  Click(server().cmdDestConnect);
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Plain(kDenied)});
  ExpectEditing(true);

  // Named silent: used here as a host that takes the connection and never answers.
  LoopbackPort silent(true);
  Type(server().txtDestPassword, env_.password);
  Type(server().txtDestPortNumber, std::to_string(silent.Port()));
  dialogs.messages.clear();
  int ticks = 0;
  QTimer poll;
  poll.setInterval(20);
  // The timer ticks every 20 ms while Connect waits; on the fifth tick it clicks navigation button
  // 1, and that click must bring up no question.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (++ticks == 5) Click(wizard->cmdNav(1));  // dropped: no exit question while it waits
  });
  poll.start();
  const auto start = std::chrono::steady_clock::now();
  Click(server().cmdDestConnect);
  const auto waited = std::chrono::steady_clock::now() - start;
  poll.stop();
  // The wait must end within eight seconds with kNotFound, and more than five ticks show that the
  // event loop ran all along.
  EXPECT_LT(waited, std::chrono::seconds(8));
  EXPECT_GT(ticks, 5) << "the window's timers ran while it waited";
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Plain(kNotFound)});
  ExpectEditing(true);
}

}  // namespace

namespace {

// "Connection options..." sets how Connect reaches the server: its choice
// goes to the server object, a mode that cannot be met is told as the page's
// other connection failures are, and the options lock while connected.
TEST_F(ServerPageTest, ConnectionOptionsDecideHowConnectReachesTheServer) {
  // The two CA files come from the environment: one the server's certificate is signed by, and one
  // it is not.
  const char* ca = std::getenv("TABULIFT_TEST_MYSQL_TLS_CA");
  const char* otherCa = std::getenv("TABULIFT_TEST_MYSQL_TLS_OTHER_CA");
  ASSERT_TRUE(ca && otherCa);
  EnterServer();

  // Verifying the identity against the other CA must fail; the failure is shown without an icon,
  // like the page's other connection errors.
  dialogs.connectionAnswers.push_back({"", {TlsMode::VerifyIdentity, otherCa, "", ""}});
  Click(server().cmdConnectionOptions);
  Click(server().cmdDestConnect);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text.rfind("The server's certificate is not trusted", 0), 0u)
      << dialogs.messages[0].text;
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
  ExpectEditing(true);

  // The dialog starts from the last choice; through the socket, TLS verified.
  dialogs.connectionAnswers.push_back({env_.socket, {TlsMode::VerifyCa, ca, "", ""}});
  Click(server().cmdConnectionOptions);
  // The second request holds the first answer, so the dialog starts from the last choice and not
  // from the defaults.
  ASSERT_EQ(dialogs.connectionRequests.size(), 2u);
  EXPECT_EQ(dialogs.connectionRequests[1].tls.Ca, otherCa);
  // The host is set to a name that cannot resolve, so the connection that follows can only have
  // gone through the socket.
  Type(server().txtDestHost, "nonexistent.invalid");
  Click(server().cmdDestConnect);
  // Only the earlier failure message is still there, so this connection added none.
  ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.messages.back().text;
  ExpectConnected();
  EXPECT_FALSE(server().cmdConnectionOptions->isEnabled());
  EXPECT_EQ(wizard->serverDb()->Socket, env_.socket);
  EXPECT_EQ(wizard->serverDb()->Tls.Mode, TlsMode::VerifyCa);
  EXPECT_TRUE(wizard->serverDb()->LastEncryption().Encrypted);

  Click(server().cmdDestDisconnect);
  EXPECT_TRUE(server().cmdConnectionOptions->isEnabled());
  // Cancel keeps the choice.
  Click(server().cmdConnectionOptions);
  EXPECT_EQ(server().Settings().connection, (ConnectionChoice{env_.socket, {TlsMode::VerifyCa, ca, "", ""}}));
}

}  // namespace
