/*
 * Builds page 3 of the wizard: a white frame of controls placed in twips, with the server's
 * address, a fast-load switch with its connection count, and an "Add to" group that picks an
 * existing database or names a new one. Connect reads the boxes through Settings and makes the
 * shared server object anew. It then either lists the server's databases, leaving out the system
 * schemas, and guesses one, or creates the named database. On success SetConnected locks the
 * address until Disconnect. MayGoOn reads a disabled Connect button as connected, and the list's
 * current entry is written into the server object's DbName.
 */
#include "wizard/ServerPage.h"

#include <filesystem>

#include <QSignalBlocker>

#include "common/Error.h"
#include "common/Trimmed.h"
#include "wizard/Fonts.h"

namespace tabulift::wizard {

namespace {

// Makes a label in `parent` at a twip rectangle and returns it so a caller may restyle it; most
// callers drop the pointer, since the parent owns the label.
QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w, int h) {
  auto* label = new QLabel(text, parent);
  PlaceTwips(label, x, y, w, h);
  return label;
}

// Makes a line edit holding `text`, gives it the object name `name` and places it in twips inside
// `parent`.
QLineEdit* TextBox(const QString& name, const QString& text, QWidget* parent, int x, int y, int w, int h) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  PlaceTwips(box, x, y, w, h);
  return box;
}

}  // namespace

ServerPage::ServerPage(std::unique_ptr<MySqlDatabase>& serverDb, Messenger& serverMessages, Dialogs& dialogs,
                       BusyWindow& busy, std::function<std::string()> sourcePath, QWidget* parent)
    : WizardPage(Screen::Server, QStringLiteral("MySql"), parent),
      serverDb_(serverDb),
      serverMessages_(serverMessages),
      dialogs_(dialogs),
      busy_(busy),
      sourcePath_(std::move(sourcePath)) {
  // The frame covers the whole page (kWidth by kHeight) and sets Arial 9, which its children
  // inherit unless they set a font of their own; each control below sits inside it.
  fraConnectToDest = new QFrame(this);
  fraConnectToDest->setObjectName(QStringLiteral("fraStep6"));
  fraConnectToDest->setAccessibleName(QStringLiteral("ConnectToDest"));
  SetBackground(fraConnectToDest, Qt::white);
  fraConnectToDest->setGeometry(0, 0, kWidth, kHeight);
  fraConnectToDest->setFont(MakeFont(Face::Arial, 9));
  QWidget* f = fraConnectToDest;

  lblDest = Caption(QStringLiteral("Enter MySQL Server Details "), f, 150, 30, 3030, 345);
  lblDest->setFont(MakeFont(Face::Arial, 9.75, true));
  Caption(QStringLiteral("Host"), f, 1695, 420, 690, 300);
  txtDestHost = TextBox(QStringLiteral("txtDestHost"), QStringLiteral("localhost"), f, 2850, 420, 1750, 330);
  Caption(QStringLiteral("User name"), f, 1695, 795, 1215, 375);
  txtDestUserName = TextBox(QStringLiteral("txtDestUserName"), QStringLiteral("root"), f, 2865, 795, 1750, 330);
  Caption(QStringLiteral("Password"), f, 1695, 1215, 1215, 375);
  txtDestPassword = TextBox(QStringLiteral("txtDestPassword"), QString(), f, 2865, 1200, 1750, 330);
  // Masked; in this mode the box also refuses copy and cut.
  txtDestPassword->setEchoMode(QLineEdit::Password);
  Caption(QStringLiteral("Port no."), f, 1695, 1665, 1215, 375);
  txtDestPortNumber = TextBox(QStringLiteral("txtDestPortNumber"), QStringLiteral("3306"), f, 2850, 1590, 1750, 330);
  // Five characters are enough for 65535; "99999" also fits, so PortNumber still checks the range.
  txtDestPortNumber->setMaxLength(5);
  // Right of the port box, clear of the controls around it.
  chkFastLoad = new QCheckBox(QStringLiteral("Fast load"), f);
  chkFastLoad->setObjectName(QStringLiteral("chkFastLoad"));
  chkFastLoad->setToolTip(
      QStringLiteral("Send the rows in large batches inside transactions. Much faster; the tables end as a "
                     "row-by-row load would leave them."));
  PlaceTwips(chkFastLoad, 4800, 1605, 1650, 300);
  // Ends in the same state as row by row, many times sooner.
  chkFastLoad->setChecked(true);
  // Under the port box, beside Fast load, which it belongs to.
  Caption(QStringLiteral("Connections"), f, 1695, 1980, 1215, 300);
  spnJobs = new QSpinBox(f);
  spnJobs->setObjectName(QStringLiteral("spnJobs"));
  // 0 leaves the number to the load: two on a cluster, else one.
  spnJobs->setRange(0, 16);
  spnJobs->setSpecialValueText(QStringLiteral("Auto"));
  spnJobs->setValue(0);
  spnJobs->setToolTip(
      QStringLiteral("Fast load: connections each table's rows are split over (to a host list's servers in turn). "
                     "Auto: two on a cluster, else one. The tables end as with one."));
  PlaceTwips(spnJobs, 2850, 1930, 900, 360);
  // Unticking Fast load only greys out the count: the value stays and is still returned by
  // Settings and Jobs.
  connect(chkFastLoad, &QCheckBox::toggled, spnJobs, &QSpinBox::setEnabled);

  // Top right, beside the heading and above the host box.
  cmdConnectionOptions = new QPushButton(QStringLiteral("Connection o&ptions..."), f);
  cmdConnectionOptions->setObjectName(QStringLiteral("cmdConnectionOptions"));
  cmdConnectionOptions->setToolTip(QStringLiteral("A local socket file, and TLS: mode, CA file, client certificate"));
  PlaceTwips(cmdConnectionOptions, 4200, 15, 2250, 360);

  fraAddTo = new QGroupBox(QStringLiteral("Add to"), f);
  PlaceTwips(fraAddTo, 360, 2295, 6105, 1860);
  optExistingDb = new QRadioButton(QStringLiteral("Existing database"), fraAddTo);
  optExistingDb->setObjectName(QStringLiteral("optExistingDb"));
  PlaceTwips(optExistingDb, 1035, 255, 2085, 375);
  // The list starts empty and disabled; only Connect fills and enables it.
  optExistingDb->setChecked(true);
  optNewDb = new QRadioButton(QStringLiteral("New database"), fraAddTo);
  optNewDb->setObjectName(QStringLiteral("optNewDb"));
  PlaceTwips(optNewDb, 3435, 270, 1755, 375);
  Caption(QStringLiteral("Target database "), fraAddTo, 495, 750, 1485, 375);
  cmbDestExistingDatabase = new QComboBox(fraAddTo);
  cmbDestExistingDatabase->setObjectName(QStringLiteral("cmbDestExistingDatabase"));
  PlaceTwips(cmbDestExistingDatabase, 2025, 780, 3615, 315);
  cmbDestExistingDatabase->setEnabled(false);
  // Same place as the list: the two radio handlers show one and hide the other, so only one of
  // them is visible at a time.
  txtDestNewDbName = TextBox(QStringLiteral("txtDestNewDbName"), QString(), fraAddTo, 2025, 780, 3615, 330);
  txtDestNewDbName->hide();
  cmdDestConnect = new QPushButton(QString::fromLatin1(kConnectCaption), fraAddTo);
  cmdDestConnect->setObjectName(QStringLiteral("cmdDestConnect"));
  // Wide enough for its other caption, "Create new database", which 1485
  // twips would clip; it grows to the left so Disconnect keeps its place.
  PlaceTwips(cmdDestConnect, 1035, 1365, 1950, 360);
  cmdDestDisconnect = new QPushButton(QStringLiteral("&Disconnect"), fraAddTo);
  cmdDestDisconnect->setObjectName(QStringLiteral("cmdDestDisconnect"));
  PlaceTwips(cmdDestDisconnect, 3135, 1365, 1485, 360);
  cmdDestDisconnect->setEnabled(false);

  // These handlers hang on clicked, not toggled, so setChecked from code does not run them;
  // Prefill uses click() when it wants optNewDb_Click to run.
  connect(optExistingDb, &QRadioButton::clicked, this, [this] { optExistingDb_Click(); });
  connect(optNewDb, &QRadioButton::clicked, this, [this] { optNewDb_Click(); });
  connect(cmdDestConnect, &QPushButton::clicked, this, [this] { cmdDestConnect_Click(); });
  connect(cmdDestDisconnect, &QPushButton::clicked, this, [this] { cmdDestDisconnect_Click(); });
  connect(cmdConnectionOptions, &QPushButton::clicked, this, [this] { cmdConnectionOptions_Click(); });
  // Also raised when the program selects an entry.
  connect(cmbDestExistingDatabase, &QComboBox::currentIndexChanged, this, [this] { cmbDestExistingDatabase_Click(); });
}

// Trims the text, then accepts at most five ASCII digits, so the sum cannot overflow an int (at
// most 99999) before the range check. Examples: " 8080 " gives 8080; "0" and "65536" fail the
// range check; "+80" and "80.0" fail the digit check; "" fails at once.
std::optional<int> ServerPage::PortNumber(const QString& text) {
  const QString digits = text.trimmed();
  if (digits.isEmpty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    port = port * 10 + (c.unicode() - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Compared without regard to case, so "MySQL" or "SYS" count as system schemas too; only these
// four names do.
bool ServerPage::IsSystemSchema(const std::string& name) {
  const QString n = QString::fromStdString(name);
  for (const char* schema : {"information_schema", "mysql", "performance_schema", "sys"})
    if (n.compare(QLatin1String(schema), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Only the last extension is dropped: "/data/report.v2.csv" gives "report.v2". An empty path gives
// an empty name.
std::string ServerPage::SourceName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Fast load and the connection count are always taken. The address is taken only while Connect is
// enabled, and an empty host or user, or a port of 0 or less, leaves its box as it is. The
// password box is never touched.
void ServerPage::Prefill(const std::string& host, const std::string& user, int port, const std::string& database,
                         bool newDatabase, bool fastLoad, int jobs) {
  chkFastLoad->setChecked(fastLoad);
  spnJobs->setValue(jobs);                   // 0: Auto
  if (!cmdDestConnect->isEnabled()) return;  // connected: the address stays
  if (!host.empty()) txtDestHost->setText(QString::fromStdString(host));
  if (!user.empty()) txtDestUserName->setText(QString::fromStdString(user));
  if (port > 0) txtDestPortNumber->setText(QString::number(port));
  // An existing database is remembered for the guess after Connect. A new one goes straight into
  // the name box instead: the name is set after click(), because optNewDb_Click overwrites the box
  // with the source file's name.
  preferredDatabase_ = newDatabase ? std::string() : database;
  if (newDatabase && !database.empty()) {
    optNewDb->click();
    txtDestNewDbName->setText(QString::fromStdString(database));
  }
}

// The port goes out as typed and is parsed only on Connect. A new database's name is trimmed. For
// an existing database this is the list's current text, which is empty while no entry is selected.
// `connection_` holds the last accepted Connection options.
ServerSettings ServerPage::Settings() const {
  ServerSettings s;
  s.host = txtDestHost->text().toStdString();
  s.user = txtDestUserName->text().toStdString();
  s.password = txtDestPassword->text().toStdString();
  s.port = txtDestPortNumber->text().toStdString();
  s.newDatabase = optNewDb->isChecked();
  s.database = s.newDatabase ? std::string(Trimmed(txtDestNewDbName->text().toStdString()))
                             : cmbDestExistingDatabase->currentText().toStdString();
  s.fastLoad = chkFastLoad->isChecked();
  s.jobs = spnJobs->value();
  s.connection = connection_;
  return s;
}

// isEnabledTo(this) asks whether Connect would be enabled if the page itself were, so the verdict
// does not depend on the page's ancestors. For a new database Connect is disabled only once the
// database is made, so that case always passes the second test.
Verdict ServerPage::MayGoOn() {
  if (cmdDestConnect->isEnabledTo(this)) return Verdict::Stay(kConnectFirst);
  // Nothing is preselected, so that no table lands in a database by chance.
  if (!optNewDb->isChecked() && cmbDestExistingDatabase->currentIndex() < 0) return Verdict::Stay(kChooseDatabase);
  return Verdict::GoOn();
}

// Null once Connect is disabled, leaving the wizard's own default button in charge.
QPushButton* ServerPage::DefaultButton() const { return cmdDestConnect->isEnabledTo(this) ? cmdDestConnect : nullptr; }

// The list is emptied and disabled, so a database can only be chosen after a fresh Connect lists
// them. The radios are disabled while connected, so this runs only in the editing state.
void ServerPage::optExistingDb_Click() {
  cmbDestExistingDatabase->show();
  cmbDestExistingDatabase->setEnabled(false);
  cmbDestExistingDatabase->clear();
  txtDestNewDbName->hide();
  cmdDestConnect->setText(QString::fromLatin1(kConnectCaption));
}

// Proposes the source file's name without folder or extension, replacing anything typed before; it
// is empty when no source path callback was given.
void ServerPage::optNewDb_Click() {
  cmbDestExistingDatabase->hide();
  txtDestNewDbName->setText(QString::fromStdString(SourceName(sourcePath_ ? sourcePath_() : std::string())));
  txtDestNewDbName->show();
  cmdDestConnect->setText(QString::fromLatin1(kCreateCaption));
}

// Runs in this order: check that a port or socket is given, make the server object, parse the
// port, then list or create the database. Any early return or exception leaves the page in the
// editing state.
void ServerPage::cmdDestConnect_Click() {
  const ServerSettings settings = Settings();
  // An empty port box is accepted only when a socket file is chosen in Connection options.
  if (settings.port.empty() && settings.connection.socket.empty()) {
    dialogs_.Show(kEnterPort, MessageIcon::Information);
    txtDestPortNumber->setFocus();
    return;
  }
  try {
    // The previous server object, if any, is released when the unique_ptr takes the new one; the
    // new one reports through serverMessages_.
    serverDb_ = std::make_unique<MySqlDatabase>(serverMessages_);
    MySqlDatabase& db = *serverDb_;
    db.UserId = settings.user;
    db.Password = settings.password;
    db.ServerName = settings.host;
    db.Socket = settings.connection.socket;
    db.Tls = settings.connection.tls;
    const std::optional<int> port = PortNumber(QString::fromStdString(settings.port));
    if (!port && settings.connection.socket.empty()) {
      dialogs_.Show(kBadPort, MessageIcon::None);
      txtDestPortNumber->setFocus();
      return;
    }
    // With a socket, a port box that is empty or does not parse becomes 0. For example, a socket
    // file with port "abc" gives PortNo 0.
    db.PortNo = port.value_or(0);

    if (!settings.newDatabase) {
      std::vector<std::string> names;
      // busy_ runs the call so the window keeps painting while the server answers.
      busy_.Run([&] { names = db.GetDatabases(); });
      {
        // Filling the list selects its first entry; only the choice below counts.
        const QSignalBlocker quiet(cmbDestExistingDatabase);
        cmbDestExistingDatabase->clear();
        // The server's own schemas refuse user tables.
        for (const std::string& name : names)
          if (!IsSystemSchema(name)) cmbDestExistingDatabase->addItem(QString::fromStdString(name));
        // Still inside the blocker, so clearing the selection does not set DbName.
        cmbDestExistingDatabase->setCurrentIndex(-1);
      }
      cmbDestExistingDatabase->setEnabled(true);
      // Disabling Connect here is what MayGoOn and DefaultButton take as "connected".
      cmdDestConnect->setEnabled(false);
      // Only the database chosen last time and the one named like the source are safe guesses.
      const QString guess = QString::fromStdString(SourceName(sourcePath_ ? sourcePath_() : std::string()));
      // Guesses in order: the remembered database with exact case; then, if none was remembered or
      // it is not listed, the source file's name with exact case; then that name with case
      // ignored. For example, source "Sales.xlsx" and server list {"sales"}: the first two tries
      // fail and the third picks "sales".
      int match = cmbDestExistingDatabase->findText(QString::fromStdString(preferredDatabase_),
                                                    Qt::MatchFixedString | Qt::MatchCaseSensitive);
      if (preferredDatabase_.empty() || match < 0)
        match = guess.isEmpty()
                    ? -1
                    : cmbDestExistingDatabase->findText(guess, Qt::MatchFixedString | Qt::MatchCaseSensitive);
      if (match < 0 && !guess.isEmpty()) match = cmbDestExistingDatabase->findText(guess, Qt::MatchFixedString);
      // Not blocked, so a match fires cmbDestExistingDatabase_Click and sets DbName. With -1
      // nothing is selected, and MayGoOn asks for a choice.
      cmbDestExistingDatabase->setCurrentIndex(match);
    } else {
      const std::string& name = settings.database;
      // Settings has already trimmed the name, so a name made only of blanks counts as empty here.
      if (name.empty()) {
        dialogs_.Show(kEnterDatabaseName, MessageIcon::Warning);
        txtDestNewDbName->setFocus();
        return;
      }
      bool created = false;
      busy_.Run([&] { created = db.CreateDatabase(name); });
      // The server object is kept but stays without a DbName, and the page stays in the editing
      // state.
      if (!created) return;  // it has said why
      db.DbName = name;
      // SetConnected does not cover this box; Disconnect is what enables it again.
      txtDestNewDbName->setEnabled(false);
    }

    SetConnected(true);
  } catch (const Error& e) {
    dialogs_.Show(e.Description(), MessageIcon::None);
  } catch (const std::exception& e) {
    dialogs_.Show(e.what(), MessageIcon::None);
  }
}

// Fast load, Connections, the database list and the new-name box are left out of this lock, so
// they stay as they are.
void ServerPage::SetConnected(bool connected) {
  // The run goes to the server connected, so its address cannot change under it.
  for (QWidget* w : {static_cast<QWidget*>(txtDestHost), static_cast<QWidget*>(txtDestUserName),
                     static_cast<QWidget*>(txtDestPassword), static_cast<QWidget*>(txtDestPortNumber),
                     static_cast<QWidget*>(optExistingDb), static_cast<QWidget*>(optNewDb),
                     static_cast<QWidget*>(cmdDestConnect), static_cast<QWidget*>(cmdConnectionOptions)})
    w->setEnabled(!connected);
  cmdDestDisconnect->setEnabled(connected);
}

// serverDb_ is left as it is; the next Connect replaces it. Clearing the list fires the index
// handler with -1, which ignores it, so DbName keeps its last value.
void ServerPage::cmdDestDisconnect_Click() {
  SetConnected(false);
  txtDestNewDbName->setEnabled(true);
  cmbDestExistingDatabase->setEnabled(false);
  cmbDestExistingDatabase->clear();
}

// The dialog edits a copy, and connection_ changes only when it returns true. The button is locked
// while connected, so new options take effect at the next Connect.
void ServerPage::cmdConnectionOptions_Click() {
  ConnectionChoice choice = connection_;
  if (dialogs_.ConnectionOptions(choice)) connection_ = choice;
}

// Runs on the user's choice and on the guess that Connect selects. Nothing is set while no entry
// is selected or before any Connect has made a server object.
void ServerPage::cmbDestExistingDatabase_Click() {
  if (serverDb_ && cmbDestExistingDatabase->currentIndex() >= 0)
    serverDb_->DbName = cmbDestExistingDatabase->currentText().toStdString();
}

}  // namespace tabulift::wizard
