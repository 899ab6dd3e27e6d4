#pragma once

#include <array>
#include <memory>
#include <string>

#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "common/SheetMap.h"
#include "conversion/ConversionOutcome.h"
#include "conversion/Settings.h"
#include "conversion/TableSelection.h"
#include "mysql/server/MySqlDatabase.h"
#include "sources/ISource.h"
#include "sources/SourceKind.h"
#include "wizard/BusyWindow.h"
#include "wizard/ClickableLabel.h"
#include "wizard/Dialogs.h"
#include "wizard/DumpPage.h"
#include "wizard/FinishPage.h"
#include "wizard/GuiThreadMessenger.h"
#include "wizard/IntroPage.h"
#include "wizard/Navigation.h"
#include "wizard/ServerPage.h"
#include "wizard/SheetsPage.h"
#include "wizard/SourcePage.h"
#include "wizard/frmHelp.h"

namespace tabulift::wizard {

// The project's web page, opened from the header band.
inline constexpr const char* kProjectWebPage = "https://tabulift.example.org/";
inline constexpr const char* kExitQuestion = "Are yo sure you want to exit?";
inline constexpr const char* kStopQuestion = "Stop the conversion?";
inline constexpr const char* kSettingsSaveTitle = "Save settings";
inline constexpr const char* kSettingsOpenTitle = "Open settings";
inline constexpr const char* kSettingsFilter = "Settings files(*.json)|*.json|All files(*.*)|*.*";
inline constexpr const char* kNotStartedQuestion = "The conversion has not been started. Exit anyway?";

// The wizard window: header band, left step panel, navigation bar and the six
// pages. It owns the current source, the record sets of the last read, the
// table selection (the sheet map with each chosen table's record set) and the
// server object for its whole life. It assembles the pages and navigates:
// each page answers Next for itself and hands its values as one struct; the
// navigation rules live in `Navigation`, the conversion in `ConversionRun`.
class frmWizard : public QWidget, private NavigationHost {
  Q_OBJECT
 public:
  // Runs the window load: the driver registration check, the first entries
  // of the three lists of page 1 (so a source object exists), then page 0.
  frmWizard(Dialogs& dialogs, SourceFactory sourceFactory, QWidget* parent = nullptr);
  ~frmWizard() override;

  Screen currentScreen() const { return navigation_->CurrentScreen(); }
  Screen shownPage() const { return navigation_->ShownPage(); }
  bool finishAllowed() const { return navigation_->FinishAllowed(); }
  Navigation& navigation() { return *navigation_; }

  // The current source, the record sets of the last read, the sheet map.
  ISource* currentSource() const { return currentSource_.get(); }
  const RecordSetArray& rs() const { return rs_; }
  const SheetMap& dicSheets() const { return selection_.Map(); }
  // Made anew by every Connect on the server page; null before the first.
  MySqlDatabase* serverDb() const { return serverDb_.get(); }
  // The question before an overwrite, listing the tables that exist.
  static std::string ReplaceQuestion(const std::vector<std::string>& tables);
  // Whether long work (a server call, the conversion) is under way.
  bool Busy() const { return busy_->IsBusy(); }
  // The record set a map entry is converted from.
  RecordSetPtr RecordSetFor(const std::string& key) const {
    const ChosenTable* chosen = selection_.Find(key);
    return chosen ? chosen->records : nullptr;
  }

  QWidget* fraStep(int index) const;
  IntroPage* introPage() const { return introPage_; }
  SourcePage* sourcePage() const { return sourcePage_; }
  SheetsPage* sheetsPage() const { return sheetsPage_; }
  ServerPage* serverPage() const { return serverPage_; }
  DumpPage* dumpPage() const { return dumpPage_; }
  FinishPage* finishPage() const { return finishPage_; }
  QPushButton* cmdNav(int index) const { return cmdNav_[static_cast<size_t>(index)]; }
  QLabel* lblleft(int index) const { return lblleft_[static_cast<size_t>(index)]; }
  ClickableLabel* Image2() const { return image2_; }
  // The help window once it has been shown.
  frmHelp* helpWindow() const { return help_; }

  // From now on the wizard remembers its settings in `path` (see
  // LastSettings): what is there is put on the pages now, and each run's
  // settings are written there as it starts.
  void RememberIn(const std::string& path);
  // The whole request as the pages show it (never the password).
  ConversionSettings CurrentSettings() const;
  // "Open settings..." (page 2): the settings file's file read with its
  // options, its tables, columns and destination on the pages; page 2 shows
  // the tables. False, the user told why, when it cannot be used.
  bool OpenSettings(const std::string& path);

  // Help: the help window, modal; returns when it is hidden or closed.
  void ShowHelp();

  // What the end of a run shows: the outcome's message and, when the run
  // reached the server, whether its connection was encrypted and how.
  static std::string Summary(const ConversionOutcome& outcome, const MySqlDatabase* serverDb);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A file dropped on the window while page 0 or 1 shows becomes the source file.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  void cmdNav_Click(int index);
  // The one local file that `data` carries, when the source page may take it now.
  std::string DroppedFile(const QMimeData* data) const;
  // Enter presses the shown page's default button (Next unless the page names
  // another), or the button that has the focus.
  bool PressDefaultButton(QObject* watched, const QKeyEvent* key);
  // The conversion run starts here.
  void cmdGenerate_Click();
  // Before an overwrite on the server: true when no target table exists, or
  // the user agreed to replace the ones that do.
  bool MayReplaceExistingTables(const std::vector<ChosenTable>& tables);
  // The columns of the existing table `target`, when connected to a server
  // with a database chosen; empty otherwise.
  std::vector<std::string> ExistingColumns(const std::string& target) const;
  // "Convert another file": page 1 with the file and all read from it
  // forgotten; the source options and the server connection stay.
  void StartOver();

  WizardPage* Page(Screen page) const { return pages_[static_cast<size_t>(Index(page))]; }

  // NavigationHost
  void SetPageEnabled(Screen page, bool enabled) override;
  void MovePageIntoView(Screen page) override;
  void MovePageOutOfSight(Screen page) override;
  void SetNavButtonEnabled(NavButton button, bool enabled) override;
  void SetStepLit(int step, bool lit) override;
  void ProcessPendingEvents() override;

  Dialogs& dialogs_;
  // Made once the pages exist.
  std::unique_ptr<Navigation> navigation_;
  std::unique_ptr<ISource> currentSource_;
  RecordSetArray rs_;
  TableSelection selection_;
  // Messages of the server object, which may speak from the work's thread.
  GuiThreadMessenger* serverMessages_ = nullptr;
  std::unique_ptr<MySqlDatabase> serverDb_;
  BusyWindow* busy_ = nullptr;

  IntroPage* introPage_ = nullptr;
  SourcePage* sourcePage_ = nullptr;
  SheetsPage* sheetsPage_ = nullptr;
  ServerPage* serverPage_ = nullptr;
  DumpPage* dumpPage_ = nullptr;
  FinishPage* finishPage_ = nullptr;
  std::array<WizardPage*, kPageCount> pages_{};
  std::array<QPushButton*, 5> cmdNav_{};
  std::array<QLabel*, kStepCount> lblleft_{};
  ClickableLabel* image2_ = nullptr;
  QPointer<frmHelp> help_;
  const QEvent* helpKeyEvent_ = nullptr;  // the F1 press that opened the help
  bool helpShowing_ = false;
  void SaveSettingsClick();
  void OpenSettingsClick();
  // The destination pages as the settings say.
  void ApplyDestination(const ConversionSettings& s, const std::string& host, const std::string& user, int port);
  std::string rememberPath_;
  // A conversion has run since the window load or the last start over.
  bool runDone_ = false;
};

}  // namespace tabulift::wizard
