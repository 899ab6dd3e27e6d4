// The wizard's settings: saved on page 5 and opened on page 2 they give the
// same run; remembered between runs (never the password) in the user's
// configuration folder, which the tests point at a folder of their own.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EndToEnd.h"
#include "wizard/LastSettings.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME pointed at `folder` while it lives.
class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const std::string& folder) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ScopedConfigHome() {
    if (old_)
      ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }

 private:
  std::optional<std::string> old_;
};

fs::perms Mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

// Tables renamed, columns chosen and the dump's options, saved on page 5 and
// opened on page 2 of a fresh window over another file: the same dump.
TEST_F(EndToEnd, SettingsSavedOnPage5AndOpenedOnPage2GiveTheSameDump) {
  ReadSource(1, 1, kFixtures + "/plan/python_shop.csv", true);
  dialogs.inputAnswers.push_back("shop");
  DoubleClick(sheets().lstTables, 0);
  dialogs.columnsSteps.push_back([](ColumnsDialog& d) {
    EXPECT_TRUE(d.ChooseType(2, "decimal(6,2)"));  // price
    d.SetChecked(4, ColumnsDialog::kSkip, true);   // gift
    d.SetChecked(0, ColumnsDialog::kKey, true);    // id
    return ColumnsAnswer::Ok;
  });
  Click(sheets().cmdColumns);
  Next();
  DumpOptions(Path("first.sql"), "store", true);
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Finish);
  dialogs.fileAnswers.push_back(Path("shop.json"));
  Click(finish().cmdSaveSettings);
  EXPECT_EQ(dialogs.fileRequests.back().title, kSettingsSaveTitle);
  StartConversion();
  ASSERT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  const std::string json = ReadFile(Path("shop.json"));
  EXPECT_NE(json.find("\"target\": \"shop\""), std::string::npos) << json;
  EXPECT_EQ(Mode(Path("shop.json")), fs::perms::owner_read | fs::perms::owner_write);

  OpenWindow(ReaderFactory(dialogs));
  ReadSource(1, 0, kFixtures + "/wizard/people.csv", false);
  dialogs.fileAnswers.push_back(Path("shop.json"));
  Click(sheets().cmdOpenSettings);
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  EXPECT_EQ(Texts(sheets().lstTables), std::vector<std::string>{"shop"});
  EXPECT_EQ(source().Settings().fileName, kFixtures + "/plan/python_shop.csv");
  EXPECT_EQ(source().Settings().destination, Destination::DumpFile);
  Next();
  ASSERT_EQ(wizard->shownPage(), Screen::Dump);
  EXPECT_EQ(dump().Settings().fileName, Path("first.sql"));
  dump().txtSqlScriptFileName->setText(QString::fromStdString(Path("again.sql")));
  StartConversion();
  ASSERT_EQ(dialogs.messages, std::vector<ShownMessage>{kCompleted});
  EXPECT_EQ(ReadFile(Path("again.sql")), ReadFile(Path("first.sql")));
  EXPECT_NE(ReadFile(Path("again.sql")).find("`price` decimal(6,2)"), std::string::npos);

  // A file that is not settings is refused, saying why, and the page stays.
  const std::string other = Path("other.json");
  { std::ofstream(other) << "{\"tabulift_settings\": 1, \"password\": \"x\"}"; }
  dialogs.messages.clear();
  Click(wizard->cmdNav(2));
  Click(wizard->cmdNav(2));
  ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  dialogs.fileAnswers.push_back(other);
  Click(sheets().cmdOpenSettings);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("it holds a password"), std::string::npos) << dialogs.messages[0].text;
  EXPECT_EQ(Texts(sheets().lstTables), std::vector<std::string>{"shop"});
}

// A run into the server remembers the host, user, port, database, folder
// and options, never the password, in a file only its owner reads; the next
// window starts with them.
TEST_F(ServerEndToEnd, TheWizardRemembersTheLastServerFolderAndOptionsButNeverThePassword) {
  const ScopedConfigHome config(Path("config"));
  const std::string remembered = LastSettingsPath();
  EXPECT_EQ(remembered, Path("config") + "/tabulift/last.json");
  sql_->Exec("CREATE TABLE people (id int PRIMARY KEY, name varchar(20))");
  // A damaged file, readable by others, is passed over and then replaced by one only its owner reads.
  fs::create_directories(Path("config") + "/tabulift");
  { std::ofstream(remembered) << "{\"tabulift_settings\": 1, \"file\": "; }
  fs::permissions(remembered,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  wizard->RememberIn(remembered);
  EXPECT_EQ(source().cmbSource->currentText().toStdString(), "Excel") << "nothing taken from it";
  ReadSource(1, 0, kFixtures + "/wizard/people.csv", true);
  Click(sheets().optUpdate);
  Next();
  ConnectTo(dbName_);
  server().spnJobs->setValue(3);
  StartConversion();
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information) << dialogs.messages[0].text;

  const std::string text = ReadFile(remembered);
  EXPECT_EQ(Mode(remembered), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(text.find("assword"), std::string::npos) << text;
  if (!env_.password.empty()) EXPECT_EQ(text.find(env_.password), std::string::npos);
  EXPECT_NE(text.find("\"user\": \"" + env_.user + "\""), std::string::npos) << text;

  // The folder is made for its owner only when the wizard makes it.
  const ScopedConfigHome fresh(Path("fresh"));
  LastSettings last;
  last.host = "h";
  ASSERT_TRUE(SaveLastSettings(LastSettingsPath(), last));
  EXPECT_EQ(Mode(Path("fresh") + "/tabulift"), fs::perms::owner_all);

  OpenWindow(ReaderFactory(dialogs));
  dialogs.SetLastFolder("");  // what this window knows, it knows from the file
  wizard->RememberIn(remembered);
  EXPECT_EQ(server().txtDestHost->text().toStdString(), env_.host);
  EXPECT_EQ(server().txtDestUserName->text().toStdString(), env_.user);
  EXPECT_EQ(server().txtDestPortNumber->text().toStdString(), std::to_string(env_.port));
  EXPECT_EQ(server().txtDestPassword->text().toStdString(), "");
  EXPECT_EQ(server().Jobs(), 3);
  EXPECT_EQ(source().cmbSource->currentText().toStdString(), "CSV");
  EXPECT_TRUE(sheets().optUpdate->isChecked());
  // The file dialog opens in the folder of the last file; the file itself is chosen anew.
  EXPECT_EQ(source().Settings().fileName, "");
  Next();
  Browse(kFixtures + "/wizard/people.csv");
  EXPECT_EQ(dialogs.fileRequests.back().folder, kFixtures + "/wizard");
  Next();
  Next();
  Type(server().txtDestPassword, env_.password);
  Click(server().cmdDestConnect);
  EXPECT_EQ(server().cmbDestExistingDatabase->currentText().toStdString(), dbName_) << "the last database chosen";
}

}  // namespace
