#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "mysql/server/MySqlDatabase.h"
#include "wizard/BusyWindow.h"
#include "wizard/Dialogs.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// What page 3 hands on.
struct ServerSettings {
  std::string host;
  std::string user;
  std::string password;
  std::string port;  // as typed; see ServerPage::PortNumber
  bool newDatabase = false;
  // The database chosen from the list, or the new one's name less the spaces around it.
  std::string database;
  bool fastLoad = false;        // rows go in batches inside transactions
  int jobs = 0;                 // fast load: connections one table's rows are split over; 0: the load's default
  ConnectionChoice connection;  // socket and TLS, from "Connection options..."

  friend bool operator==(const ServerSettings&, const ServerSettings&) = default;
};

// Page 3, "MySql": the server's address and credentials and the target
// database, on the inner frame `fraStep(6)` ("ConnectToDest"). Connect makes
// the wizard's server object anew and lists or creates the database; a
// disabled Connect button means that the page is done. Two states: editing (at start and after Disconnect) and
// connected, in which the server's address and credentials are locked.
class ServerPage : public WizardPage {
  Q_OBJECT
 public:
  // Captions of Connect, with their mnemonics (Alt+O, Alt+W).
  static constexpr const char* kConnectCaption = "C&onnect";
  static constexpr const char* kCreateCaption = "Create ne&w database";
  static constexpr const char* kEnterPort = "Please enter port number!";
  static constexpr const char* kEnterDatabaseName = "Please enter database name";
  static constexpr const char* kBadPort = "The port number must be a whole number from 1 to 65535.";
  static constexpr const char* kConnectFirst = "Please click connect to MySQL server first";
  static constexpr const char* kChooseDatabase = "Please choose the target database";

  // `serverDb` is the wizard's server object, made anew here on every
  // Connect and reporting through `serverMessages`; server calls run through
  // `busy`, so the window keeps painting while a host is slow to answer.
  // `sourcePath` gives the source file, whose name the target database is
  // proposed under.
  ServerPage(std::unique_ptr<MySqlDatabase>& serverDb, Messenger& serverMessages, Dialogs& dialogs, BusyWindow& busy,
             std::function<std::string()> sourcePath, QWidget* parent = nullptr);

  // The server's own schemas, which take no user tables.
  static bool IsSystemSchema(const std::string& name);
  // The source file's name less its folder and extension.
  static std::string SourceName(const std::string& path);

  // The port box's text as a TCP port: digits only (blanks around them
  // allowed), 1 to 65535.
  static std::optional<int> PortNumber(const QString& text);

  ServerSettings Settings() const;
  // Fills the boxes (not the password) while not connected; `database` is
  // chosen from the list once connected when the server has it, or is the new
  // database's name.
  void Prefill(const std::string& host, const std::string& user, int port, const std::string& database,
               bool newDatabase, bool fastLoad, int jobs = 0);
  // Whether "Fast load" is ticked: rows go in batches inside transactions.
  bool FastLoad() const { return chkFastLoad->isChecked(); }
  // "Connections": how many fast load splits a table's rows over.
  int Jobs() const { return spnJobs->value(); }
  // Connected, or the database created.
  Verdict MayGoOn() override;
  // Connect until connected, then Next.
  QPushButton* DefaultButton() const override;

  QFrame* fraConnectToDest = nullptr;  // fraStep(6): travels with this page
  QLabel* lblDest = nullptr;
  QLineEdit* txtDestHost = nullptr;
  QLineEdit* txtDestUserName = nullptr;
  QLineEdit* txtDestPassword = nullptr;
  QLineEdit* txtDestPortNumber = nullptr;
  QGroupBox* fraAddTo = nullptr;
  QRadioButton* optExistingDb = nullptr;
  QRadioButton* optNewDb = nullptr;
  QComboBox* cmbDestExistingDatabase = nullptr;
  QLineEdit* txtDestNewDbName = nullptr;
  QPushButton* cmdDestConnect = nullptr;
  QPushButton* cmdDestDisconnect = nullptr;
  QCheckBox* chkFastLoad = nullptr;
  QSpinBox* spnJobs = nullptr;  // only for fast load
  QPushButton* cmdConnectionOptions = nullptr;

 private:
  std::string preferredDatabase_;
  void optExistingDb_Click();
  void optNewDb_Click();
  void cmdDestConnect_Click();
  void cmdDestDisconnect_Click();
  // Connected: the server boxes, the options and Connect locked, Disconnect free.
  void SetConnected(bool connected);
  void cmbDestExistingDatabase_Click();
  void cmdConnectionOptions_Click();

  std::unique_ptr<MySqlDatabase>& serverDb_;
  Messenger& serverMessages_;
  Dialogs& dialogs_;
  BusyWindow& busy_;
  std::function<std::string()> sourcePath_;
  ConnectionChoice connection_;
};

}  // namespace tabulift::wizard
