/*
 * Builds and runs the conversion wizard window: a header, a step panel, a navigation bar and six
 * page frames, placed in twips through Px and PlaceTwips. The constructor wires the pages through
 * lambdas to state the window owns: the current source, the record sets, the selection and the
 * server object. It then hands page switching to Navigation, which calls back into the
 * NavigationHost methods at the end of the file. The Finish page's Start leads to
 * cmdGenerate_Click, which gathers every page's values into one ConversionRequest, runs it under
 * the busy window and reports a summary. Settings flow the other way through CurrentSettings,
 * RememberIn, OpenSettings and ApplyDestination, and one application-wide event filter turns Enter
 * into a button press and F1 into help.
 */
#include "wizard/frmWizard.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "conversion/ConversionRun.h"
#include "mysql/dialect/SqlName.h"
#include "wizard/Artwork.h"
#include "wizard/DriverRegistration.h"
#include "wizard/Fonts.h"
#include "wizard/Geometry.h"
#include "wizard/LastSettings.h"
#include "wizard/frmHelp.h"

namespace tabulift::wizard {

namespace {

// Sizes are in twips and are turned into pixels by Px. kPageOutOfSight is passed to move() as is,
// so it is an x in pixels.
constexpr int kWindowWidth = 9060;
constexpr int kWindowHeight = 6090;
constexpr int kNavBarHeight = 600;
constexpr int kPageOutOfSight = -10000;

// The left panel's right edge and the header's bottom edge.
const QPoint kPageArea(Px(0 + 2460), Px(-30 + 1125));

struct StepLabel {
  const char* caption;
  int x, y, width, height;
};
// These are window twips. Labels reach into the page area: step 1 spans -75 to 2580, past the page
// area's left edge at 2460. This overlap is why the constructor raises the pages over the labels.
constexpr StepLabel kSteps[kStepCount] = {
    {"  1. Introduction", -75, 1320, 2655, 345},  {"  2. Select Direction", -60, 1845, 2580, 375},
    {"  3. Select Sheets", -60, 2310, 2625, 375}, {"  4. Connect To Target", -60, 2790, 2595, 375},
    {"  5. Finished !! ", -60, 3225, 2625, 375},
};

struct NavButtonLayout {
  const char* caption;
  int x, y, width, height;
};
// cmdNav_Click casts the button index to NavButton, and cmdNav_ is indexed by NavButton, so this
// order must follow the enum: Help, Cancel, Back, Next, Finish.
constexpr NavButtonLayout kNavButtons[5] = {
    {"&Help", 390, 5595, 1170, 405},     {"&Cancel", 2550, 5610, 1215, 405}, {"<< &Back", 4455, 5610, 1215, 405},
    {"&Next >>", 5715, 5610, 1215, 405}, {"&Finish", 7635, 5610, 1050, 405},
};

}  // namespace

frmWizard::frmWizard(Dialogs& dialogs, SourceFactory sourceFactory, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmWizard"));
  setWindowTitle(QStringLiteral("Tabulift"));
  setWindowIcon(AppIcon());
  setFont(MakeFont(Face::Tahoma, 8.25));
  setFixedSize(Px(kWindowWidth), Px(kWindowHeight));

  busy_ = new BusyWindow(this);
  serverMessages_ = new GuiThreadMessenger(dialogs_, this);
  introPage_ = new IntroPage(this);
  // The loader lambda reads sheetsPage_ only when it is called. sheetsPage_ is assigned on the
  // next line, so the source page must not load sheets while it is being constructed.
  sourcePage_ = new SourcePage(
      currentSource_, std::move(sourceFactory),
      [this](ISource& source, bool csvNames) { return sheetsPage_->LoadSheets(source, csvNames); }, dialogs_, this);
  sheetsPage_ = new SheetsPage(rs_, selection_, dialogs_, this);
  // This lambda is read at call time, so the server page sees the file chosen at that moment, not
  // the one chosen at construction.
  const auto sourcePath = [this] { return sourcePage_->Settings().fileName; };
  serverPage_ = new ServerPage(serverDb_, *serverMessages_, dialogs_, *busy_, sourcePath, this);
  // The first helper rereads the file after asking for reading options. It yields false if the
  // user declines the options or no source exists. The second helper looks up an existing target
  // table's columns.
  sheetsPage_->SetColumnsHelpers(
      [this] {
        return sourcePage_->AskReadingOptions() && currentSource_ &&
               sheetsPage_->LoadSheets(*currentSource_, sourcePage_->Settings().kind == SourceKind::Csv);
      },
      [this](const std::string& target) { return ExistingColumns(target); });
  dumpPage_ = new DumpPage(
      dialogs_,
      [this] {
        SourceSettings s = sourcePage_->Settings();
        s.moreFiles.insert(s.moreFiles.begin(), s.fileName);
        return s.moreFiles;
      },
      this);
  finishPage_ = new FinishPage(this);
  // This array is in screen order, because Page() indexes it by Index(screen).
  pages_ = {introPage_, sourcePage_, sheetsPage_, serverPage_, dumpPage_, finishPage_};
  Navigation::Pages steps{};
  std::copy(pages_.begin(), pages_.end(), steps.begin());
  NavigationHost& host = *this;
  navigation_ =
      std::make_unique<Navigation>(host, dialogs_, steps, [this] { return sourcePage_->Settings().destination; });
  // Height is the window less the nav bar, less the header's bottom edge: in twips 6090 - 600 -
  // 1095. Each term is converted on its own, so the result meets the nav bar exactly.
  for (WizardPage* page : pages_) page->resize(WizardPage::kWidth, Px(kWindowHeight - kNavBarHeight) - kPageArea.y());
  BuildFrame();
  // Page frames lie above the step labels, which reach into the page area: a
  // lit label joins the page it names.
  for (WizardPage* page : pages_) page->raise();
  connect(finishPage_, &FinishPage::StartRequested, this, [this] { cmdGenerate_Click(); });
  connect(finishPage_, &FinishPage::ConvertAnotherRequested, this, [this] { StartOver(); });
  connect(finishPage_, &FinishPage::SaveSettingsRequested, this, [this] { SaveSettingsClick(); });
  connect(sheetsPage_->cmdOpenSettings, &QPushButton::clicked, this, [this] { OpenSettingsClick(); });
  setAcceptDrops(true);
  // The window sees every key before the control with the focus.
  qApp->installEventFilter(this);

  // The window load.
  CheckDriverRegistration(OdbcInstIniPath(), DefaultDriverLibrary());
  // Navigation starts only after every page, label and button exists, since it moves the pages,
  // lights the labels and enables the buttons.
  sourcePage_->SelectFirstEntries();
  navigation_->Start();

  // The window is centred on the primary screen's free area. Centring is skipped when no screen is
  // reported.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

// The filter sits on the whole application and outlives this window, so it must be removed here.
// Otherwise later events would reach a destroyed object.
frmWizard::~frmWizard() { qApp->removeEventFilter(this); }

// Creates the fixed parts in stacking order: header, left panel, header raised over the panel's
// top, step labels over both, then the nav bar with its buttons raised above it.
void frmWizard::BuildFrame() {
  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("picHeader"));
  SetBackground(header, PanelColour());
  PlaceTwips(header, -15, -30, 9075, 1125);
  // Children of the header are placed in window twips less the header's origin.
  auto* title = new QLabel(QStringLiteral("Tabulift"), header);
  title->setFont(MakeFont(Face::Tahoma, 15.75, true));
  SetTextColour(title, QColor(255, 255, 128));
  // The window point (765, 75), less the header origin (-15, -30), gives (780, 105) inside the
  // header.
  title->move(Px(765 + 15), Px(75 + 30));
  title->adjustSize();
  auto* picture = new QLabel(header);
  PlaceTwips(picture, 15 + 15, 255 + 30, 780, 810);
  picture->setPixmap(AppPicture(picture->size()));
  image2_ = new ClickableLabel(QStringLiteral("Tabulift on the web"), header);
  image2_->setObjectName(QStringLiteral("Image2"));
  QFont linkFont = MakeFont(Face::Tahoma, 8.25, true);
  linkFont.setUnderline(true);
  image2_->setFont(linkFont);
  SetTextColour(image2_, QColor(255, 255, 128));
  image2_->setAlignment(Qt::AlignCenter);
  image2_->setCursor(Qt::PointingHandCursor);
  image2_->setToolTip(QStringLiteral("Visit the Tabulift web site"));
  PlaceTwips(image2_, 7110 + 15, 120 + 30, 1860, 570);
  connect(image2_, &ClickableLabel::clicked, this, [this] { dialogs_.OpenUrl(kProjectWebPage); });

  auto* leftPanel = new QFrame(this);
  leftPanel->setObjectName(QStringLiteral("lbLeftPanel"));
  SetBackground(leftPanel, PanelColour());
  PlaceTwips(leftPanel, 0, 1080, 2460, 4710);
  // The left panel starts at y 1080 while the header ends at -30 + 1125 = 1095, so the header is
  // raised to cover that 15-twip overlap.
  header->raise();
  for (int i = 0; i < kStepCount; ++i) {
    const StepLabel& s = kSteps[i];
    // Labels are children of the window, not the panel, so they can extend past the panel into the
    // page area.
    auto* label = new QLabel(QString::fromLatin1(s.caption), this);
    label->setObjectName(QStringLiteral("lblleft%1").arg(i));
    label->setFont(MakeFont(Face::Tahoma, 9.75, true));
    SetTextColour(label, QColor(192, 0, 192));
    SetBackground(label, PanelColour());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PlaceTwips(label, s.x, s.y, s.width, s.height);
    lblleft_[static_cast<size_t>(i)] = label;
  }

  auto* navBar = new QFrame(this);
  navBar->setObjectName(QStringLiteral("picNav"));
  SetBackground(navBar, PanelColour());
  // Height is taken as a difference of converted values, so the bar ends exactly on the window's
  // bottom pixel however Px rounds.
  navBar->setGeometry(0, Px(kWindowHeight - kNavBarHeight), Px(kWindowWidth),
                      Px(kWindowHeight) - Px(kWindowHeight - kNavBarHeight));
  for (int i = 0; i < 5; ++i) {
    const NavButtonLayout& b = kNavButtons[i];
    // Buttons are children of the window, not of navBar, so kNavButtons holds window twips.
    // raise() keeps each button above the bar.
    auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
    button->setObjectName(QStringLiteral("cmdNav%1").arg(i));
    button->setFont(MakeFont(Face::TimesNewRoman, 9));
    // Without auto-default, Enter is left entirely to PressDefaultButton.
    button->setAutoDefault(false);
    PlaceTwips(button, b.x, b.y, b.width, b.height);
    button->raise();
    connect(button, &QPushButton::clicked, this, [this, i] { cmdNav_Click(i); });
    cmdNav_[static_cast<size_t>(i)] = button;
  }
}

QWidget* frmWizard::fraStep(int index) const {
  // Index 6 names no page frame but the server page's connect frame. Indexes 0 to 5 are the pages
  // in pages_ order.
  if (index == 6) return serverPage_->fraConnectToDest;
  return pages_[static_cast<size_t>(index)];
}

void frmWizard::cmdNav_Click(int index) {
  switch (static_cast<NavButton>(index)) {
    case NavButton::Help:
      ShowHelp();
      break;
    case NavButton::Cancel:
      // close() goes through closeEvent, so Cancel asks the same exit question as the close box.
      close();
      break;
    case NavButton::Back:
      navigation_->Back();
      break;
    case NavButton::Next:
      navigation_->Next();
      break;
    case NavButton::Finish:
      // Finishing before any run is more likely a slip than a wish.
      if (!runDone_ &&
          dialogs_.Show(kNotStartedQuestion, MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
        break;
      // This is reached after a run, or when the user answers Yes to the not-started question.
      dialogs_.EndProgram();
      break;
  }
}

// Gathers the request from the pages, remembers the settings and checks for overwrites. It then
// runs the conversion under the busy window, with the Finish page's progress bars passed to the
// run.
void frmWizard::cmdGenerate_Click() {
  ConversionRequest request;
  request.tables = selection_.Chosen();
  request.toServer = sourcePage_->Settings().destination == Destination::MySql;
  request.serverDb = serverDb_.get();
  request.options.IfExists = sheetsPage_->IfExists();
  request.options.Fast = serverPage_->FastLoad();
  // Jobs are set only for fast load. Otherwise the request keeps its default.
  if (request.options.Fast) request.options.Jobs = serverPage_->Jobs();
  const DumpSettings dump = dumpPage_->Settings();
  request.sourceFile = sourcePage_->Settings().fileName;
  request.ScriptFileName = dump.fileName;
  request.DatabaseName = dump.databaseName;
  request.CreateDatabaseStatement = dump.createDatabaseStatement;
  request.CreateTableStatement = dump.createTableStatement;
  request.Layout = dump.Layout();

  // Settings are remembered before the overwrite question, so a run the user then declines still
  // updates them.
  if (!rememberPath_.empty()) {
    LastSettings last;
    last.settings = CurrentSettings();
    last.settings.tables.clear();  // another file's tables next time
    last.settings.columns = {};
    const ServerSettings server = serverPage_->Settings();
    last.host = server.host;
    last.user = server.user;
    // A port that does not parse is stored as 0 here, while CurrentSettings falls back to 3306.
    last.port = ServerPage::PortNumber(QString::fromStdString(server.port)).value_or(0);
    last.database = server.database;
    SaveLastSettings(rememberPath_, last);  // a failure only costs typing next time
  }
  if (request.toServer && request.options.IfExists == ExistingTable::Overwrite &&
      !MayReplaceExistingTables(request.tables)) {
    // Returning here skips disabling Back. Start is enabled again so the user can change the
    // choice and retry.
    finishPage_->cmdGenerate->setEnabled(true);
    return;
  }
  cmdNav_[static_cast<size_t>(NavButton::Back)]->setEnabled(false);

  // Cancel and the close box stop the run after the row or batch in hand;
  // Finish stays out of reach.
  StopRequest stop;
  // stop lives on this stack frame. outcome is read right after busy_->Run returns, so the run has
  // ended before stop goes out of scope.
  request.stop = &stop;
  BusyWindow::Interruption interruption{
      cmdNav_[static_cast<size_t>(NavButton::Cancel)], [this, &stop] {
        // Once a stop is raised, further Cancel clicks ask nothing.
        if (stop.Raised()) return;
        if (dialogs_.Show(kStopQuestion, MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes)
          stop.Raise();
      }};

  ConversionRun run(std::move(request));
  ConversionOutcome outcome;
  finishPage_->ShowProgressOf(
      [&](Progress& bars) { busy_->Run([&] { outcome = run.Run(bars); }, std::move(interruption)); });
  runDone_ = true;
  // Whatever the outcome, the user may change settings and run again, or
  // go on with another file. Start waits until page 5 is shown anew, so a
  // second click cannot merge the same rows twice by accident.
  cmdNav_[static_cast<size_t>(NavButton::Back)]->setEnabled(true);
  finishPage_->cmdConvertAnother->show();
  // Summary adds the encryption and dump-part lines to the outcome's message.
  dialogs_.Show(Summary(outcome, serverDb_.get()), outcome.Icon());
}

// Yields empty without a server object, for a dump destination, or when the server page does not
// allow going on. A failed lookup also yields empty.
std::vector<std::string> frmWizard::ExistingColumns(const std::string& target) const {
  if (!serverDb_ || sourcePage_->Settings().destination != Destination::MySql || !serverPage_->MayGoOn().goOn)
    return {};
  std::optional<std::vector<std::string>> columns;
  try {
    busy_->Run([&] { columns = serverDb_->TableColumns(target); });
  } catch (const std::exception&) {
    // The mapping is offered where the table can be seen; the run says what went wrong.
  }
  return columns.value_or(std::vector<std::string>{});
}

// Reads each page's current values. CSV-only fields are filled only for CSV sources, and either
// the server fields or the dump fields are filled, depending on the destination.
ConversionSettings frmWizard::CurrentSettings() const {
  const SourceSettings source = sourcePage_->Settings();
  ConversionSettings s;
  s.file = source.fileName;
  s.moreFiles = source.moreFiles;
  s.header = source.firstRowHasNames;
  if (source.kind == SourceKind::Csv) {
    s.separator = source.separator;
    s.encoding = source.encoding;
    s.reading = source.reading;
    // Of several files, what the first one's lines showed is not the others':
    // left out, each file's lines decide again when the settings are used.
    if (!source.moreFiles.empty()) {
      // For example, with a.csv plus b.csv and a separator that was detected, the saved separator
      // is empty. A separator chosen by hand is kept.
      if (!source.separatorByHand) s.separator.clear();
      if (!source.headerByHand) s.header.reset();
    }
  }
  for (const ChosenTable& t : selection_.Chosen()) s.tables.push_back({t.source, t.target, t.choices});
  s.toServer = source.destination == Destination::MySql;
  if (s.toServer) {
    const ServerSettings server = serverPage_->Settings();
    s.host = server.host;
    s.user = server.user;
    s.port = ServerPage::PortNumber(QString::fromStdString(server.port)).value_or(3306);
    s.database = server.database;
    s.newDatabase = server.newDatabase;
    // Overwrite sets neither merge nor update.
    s.merge = sheetsPage_->IfExists() == ExistingTable::Merge;
    s.update = sheetsPage_->IfExists() == ExistingTable::Update;
    s.rowByRow = !server.fastLoad;
    s.jobs = server.jobs;
  } else {
    const DumpSettings dump = dumpPage_->Settings();
    s.output = dump.fileName;
    // The database name is kept only when the dump writes a create-database line.
    s.database = dump.createDatabaseStatement ? dump.databaseName : std::string();
    s.createTable = dump.createTableStatement;
    s.layout = dump.Layout();
  }
  return s;
}

// The server page is filled when the settings target the server, or else when a remembered host
// exists; in that case host, user and port come from the parameters. The new-database flag is set
// only for a server target. The dump page is filled only for a dump target.
void frmWizard::ApplyDestination(const ConversionSettings& s, const std::string& host, const std::string& user,
                                 int port) {
  if (s.toServer || !host.empty())
    serverPage_->Prefill(s.toServer ? s.host : host, s.toServer ? s.user : user, s.toServer ? s.port : port, s.database,
                         s.toServer && s.newDatabase, !s.rowByRow, s.jobs);
  if (!s.toServer) dumpPage_->Prefill(s.output, s.database, s.createTable, s.layout);
}

void frmWizard::RememberIn(const std::string& path) {
  rememberPath_ = path;
  // Nothing is applied when no remembered settings load. The path is still kept for saving at the
  // next run.
  const std::optional<LastSettings> last = LoadLastSettings(path);
  if (!last) return;
  sourcePage_->Apply(last->settings, false);
  if (!last->settings.file.empty())
    dialogs_.SetLastFolder(std::filesystem::path(last->settings.file).parent_path().string());
  sheetsPage_->Apply(last->settings);
  ConversionSettings s = last->settings;
  if (!s.toServer) {
    // The dump's own database line is for this dump only; the server keeps its last database.
    s.database = last->database;
  }
  // s is a copy, so the database swap above leaves last->settings unchanged.
  ApplyDestination(s, last->host, last->user, last->port);
}

bool frmWizard::OpenSettings(const std::string& path) {
  ConversionSettings s;
  try {
    s = LoadSettings(path);
  } catch (const SettingsError& e) {
    dialogs_.Show(e.what(), MessageIcon::Warning);
    return false;
  }
  if (s.file.empty()) {
    dialogs_.Show("The settings file '" + path + "' names no source file.", MessageIcon::Warning);
    return false;
  }
  sourcePage_->Apply(s, true);
  const SourceSettings source = sourcePage_->Settings();
  // Nothing further is applied when there is no source or its tables cannot be read.
  if (!currentSource_ || !sheetsPage_->LoadSheets(*currentSource_, source.kind == SourceKind::Csv)) return false;
  const std::vector<std::string> missing = sheetsPage_->Apply(s);
  ApplyDestination(s, s.host, s.user, s.port);
  // The pages are filled before the jump, so page 2 shows the chosen tables at once, and the
  // warning comes over that page.
  navigation_->GoToPage(Screen::Sheets);
  if (!missing.empty()) {
    std::string names;
    // For example, missing {"A", "B"} gives 'A', 'B'.
    for (const std::string& m : missing) names += (names.empty() ? "'" : ", '") + m + "'";
    dialogs_.Show("The file '" + s.file + "' has no table named " + names + "; the other tables are chosen.",
                  MessageIcon::Warning);
  }
  return true;
}

void frmWizard::SaveSettingsClick() {
  const std::string path = dialogs_.ShowSaveDialog(kSettingsSaveTitle, kSettingsFilter, "");
  // An empty path means the dialog was cancelled.
  if (path.empty()) return;
  try {
    SaveSettings(path, CurrentSettings());
  } catch (const SettingsError& e) {
    dialogs_.Show(e.what(), MessageIcon::Warning);
  }
}

void frmWizard::OpenSettingsClick() {
  const std::string path = dialogs_.ShowOpenDialog(kSettingsOpenTitle, kSettingsFilter);
  if (!path.empty()) OpenSettings(path);
}

std::string frmWizard::Summary(const ConversionOutcome& outcome, const MySqlDatabase* serverDb) {
  std::string text = outcome.Message();
  // Only a run that reached the server knows how its connection was protected.
  const bool reached = std::any_of(outcome.tables.begin(), outcome.tables.end(),
                                   [](const TableResult& t) { return t.report.has_value(); });
  // A dump run never adds the encryption line, nor does a server run in which no table got a
  // report.
  if (outcome.toServer && serverDb && reached)
    text += "\n\nThe connection to the server was " + serverDb->LastEncryption().Describe() + ".";
  // For example, three dump files add "in 3 parts" and then each file name on its own line, in the
  // outcome's order.
  if (!outcome.toServer && outcome.dumpFiles.size() > 1) {
    text += "\n\nThe dump is in " + std::to_string(outcome.dumpFiles.size()) + " parts; load them in this order:";
    for (const std::string& f : outcome.dumpFiles) text += "\n" + f;
  }
  return text;
}

std::string frmWizard::ReplaceQuestion(const std::vector<std::string>& tables) {
  std::string list;
  // Names are quoted one by one and joined with ", ".
  for (const std::string& t : tables) list += (list.empty() ? "" : ", ") + QuotedName(t);
  return "These tables exist and will be replaced: " + list + ". Continue?";
}

// Asks only about targets that already exist. A missing connection, a failed lookup or no existing
// tables all let the run go on without a question.
bool frmWizard::MayReplaceExistingTables(const std::vector<ChosenTable>& tables) {
  if (!serverDb_) return true;  // the run says there is no connection
  std::vector<std::string> targets;
  for (const ChosenTable& t : tables) targets.push_back(t.target);
  std::vector<std::string> existing;
  try {
    busy_->Run([&] { existing = serverDb_->ExistingTables(targets); });
  } catch (const std::exception&) {
    // The server is out of reach: the run meets the same failure and says so
    // before it writes anything.
    return true;
  }
  if (existing.empty()) return true;
  return dialogs_.Show(ReplaceQuestion(existing), MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes;
}

// Forgets the read tables, clears the source file and the dump file, and resets the Finish page
// for the current destination. Navigation then shows the first page of a new round.
void frmWizard::StartOver() {
  sheetsPage_->Forget();
  sourcePage_->UseFile("");
  dumpPage_->ForgetFile();
  finishPage_->Arrive(sourcePage_->Settings().destination);
  finishPage_->cmdConvertAnother->hide();
  runDone_ = false;
  navigation_->StartOver();
}

void frmWizard::ShowHelp() {
  // The window is made once and held in a QPointer, which becomes null if the window is destroyed,
  // so it is then made again.
  if (!help_) {
    help_ = new frmHelp(
        [this] {
          return BuildHelpContent(Index(navigation_->CurrentScreen()),
                                  sourcePage_->Settings().destination == Destination::MySql);
        },
        this);
  }
  // helpShowing_ stays true for the whole modal loop, so the wizard's filter leaves the help
  // window's keys alone.
  helpShowing_ = true;
  help_->exec();
  helpShowing_ = false;
}

void frmWizard::closeEvent(QCloseEvent* event) {
  // Closing goes ahead only on Yes, and it then ends the program through Dialogs.
  if (dialogs_.Show(kExitQuestion, MessageIcon::None, MessageButtons::YesNo) == MessageAnswer::Yes) {
    event->accept();
    dialogs_.EndProgram();
  } else {
    event->ignore();
  }
}

std::string frmWizard::DroppedFile(const QMimeData* data) const {
  // Later pages stand on the file read; it changes only on page 1.
  const Screen shown = navigation_->ShownPage();
  if (!data || Busy() || (shown != Screen::Intro && shown != Screen::Source)) return {};
  const QList<QUrl> urls = data->urls();
  // Several files, or a URL that is not a local file, give empty, so the drag is refused.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return urls.front().toLocalFile().toStdString();
}

void frmWizard::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void frmWizard::dropEvent(QDropEvent* event) {
  const std::string file = DroppedFile(event->mimeData());
  if (file.empty()) return;
  // A file dropped on page 0 first moves the wizard to page 1, so it lands on the page that shows
  // it.
  if (navigation_->ShownPage() == Screen::Intro) navigation_->Next();
  sourcePage_->UseFile(file);
  event->acceptProposedAction();
}

// This filter sees every event of the application. Enter may be taken by PressDefaultButton, and
// F1 opens help once per press. Every other event passes on.
bool frmWizard::eventFilter(QObject* watched, QEvent* event) {
  if (helpShowing_) return false;
  // A key release ends the press that opened help, so the stored pointer cannot match a later
  // press.
  if (event->type() == QEvent::KeyRelease) helpKeyEvent_ = nullptr;
  if (event->type() != QEvent::KeyPress) return false;
  if (PressDefaultButton(watched, static_cast<QKeyEvent*>(event))) return true;
  // A key the control ignores travels on to its parents and passes here
  // again: one press opens the help once.
  if (event == helpKeyEvent_) return false;
  helpKeyEvent_ = nullptr;
  if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only keys aimed at this window open help. Keys in other windows, such as dialogs, pass on.
    if (widget && widget->window() == this) {
      helpKeyEvent_ = event;
      ShowHelp();
    }
  }
  return false;  // the key goes on to the control
}

bool frmWizard::PressDefaultButton(QObject* watched, const QKeyEvent* key) {
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // Any modifier other than the keypad flag, such as Shift+Enter, leaves the key to the control.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Dialogs and drop-down lists are windows of their own and answer Enter themselves.
  if (!widget || widget->window() != this || Busy()) return false;
  // A button with the focus is the one Enter means.
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->click();
    return true;
  }
  QPushButton* target = Page(navigation_->ShownPage())->DefaultButton();
  if (!target) target = cmdNav_[static_cast<size_t>(NavButton::Next)];
  // True is returned even when the target is disabled or hidden, so Enter does not reach the
  // focused control then.
  if (target->isEnabled() && target->isVisible()) target->click();
  return true;
}

void frmWizard::SetPageEnabled(Screen page, bool enabled) { Page(page)->setEnabled(enabled); }

void frmWizard::MovePageIntoView(Screen page) {
  WizardPage* frame = Page(page);
  frame->move(kPageArea);
  frame->show();
}

void frmWizard::MovePageOutOfSight(Screen page) {
  WizardPage* frame = Page(page);
  // The page is both hidden and moved far to the left, so it cannot cover the page in view.
  frame->move(kPageOutOfSight, kPageArea.y());
  frame->hide();
}

void frmWizard::SetNavButtonEnabled(NavButton button, bool enabled) {
  cmdNav_[static_cast<size_t>(button)]->setEnabled(enabled);
}

void frmWizard::SetStepLit(int step, bool lit) {
  // A lit label takes its page's background, the highlighted-text colour each WizardPage sets, so
  // it blends into the page beside it. Step i uses pages_[i].
  const QColor colour = lit ? pages_[static_cast<size_t>(step)]->palette().color(QPalette::Window) : PanelColour();
  SetBackground(lblleft_[static_cast<size_t>(step)], colour);
}

void frmWizard::ProcessPendingEvents() {
  // Paints the change now; input waits until the page change is complete.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tabulift::wizard
