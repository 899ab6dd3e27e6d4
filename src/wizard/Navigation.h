#pragma once

#include <string>

#include "common/Messenger.h"

namespace tabulift::wizard {

// The five buttons of the navigation bar, by their index in `cmdNav`.
enum class NavButton { Help = 0, Cancel = 1, Back = 2, Next = 3, Finish = 4 };

// What the navigation needs from the window: the page frames, buttons and
// step labels it moves, enables and colours, and what Next checks on the page
// it is leaving. The window implements it over its widgets; tests fake it.
class NavigationHost {
 public:
  virtual ~NavigationHost() = default;

  virtual void SetPageEnabled(int page, bool enabled) = 0;
  // Into the page area, right of the left panel and below the header.
  virtual void MovePageIntoView(int page) = 0;
  virtual void MovePageOutOfSight(int page) = 0;
  virtual void SetNavButtonEnabled(NavButton button, bool enabled) = 0;
  virtual void SetStepLit(int step, bool lit) = 0;
  // Lets the window paint a change at once.
  virtual void ProcessPendingEvents() = 0;

  virtual bool DestinationIsMySql() const = 0;
  virtual void SetTableExistsFrameVisible(bool visible) = 0;

  // Page 1.
  virtual bool SourceFileEmpty() const = 0;
  // Reads the source and fills page 2; false keeps the wizard on page 1.
  virtual bool LoadSheetPage() = 0;
  // Page 2.
  virtual int SheetCount() const = 0;
  virtual bool SheetChecked(int row) const = 0;
  // Page 3: an enabled Connect button means the server page is not done.
  virtual bool ConnectEnabled() const = 0;
  // Page 4.
  virtual bool DumpFileEmpty() const = 0;
  virtual bool CreateDatabaseChecked() const = 0;
  virtual std::string DumpDatabaseName() const = 0;
  virtual void FocusDumpFile() = 0;
  virtual void FocusCreateDatabaseCheck() = 0;
};

// The wizard's page state machine. Two routes: destination "MySQL" walks
// pages 0, 1, 2, 3, 5 and "SQL dump file" walks 0, 1, 2, 4, 5. Next runs the
// checks of the page on screen before it moves; Back checks nothing.
class Navigation {
 public:
  static constexpr int kPageCount = 6;
  static constexpr int kStepCount = 5;

  static constexpr const char* kBrowseForFile = "Please browse for the required file";
  static constexpr const char* kSelectSheet = "Please select at least one sheet";
  static constexpr const char* kConnectFirst = "Please click connect to MySQL server first";
  static constexpr const char* kBrowseForDestination = "Please browse for destination file";
  static constexpr const char* kEnterDatabaseName =
      "Please enter database name which will be included in the 'Create Database' statement";

  Navigation(NavigationHost& host, Messenger& messenger) : host_(host), messenger_(messenger) {}

  // The navigation's share of the window load: Back off, Finish not allowed,
  // every page out of sight, then page 0.
  void Start();
  // Shows `page` and brings the state, the buttons and the step labels in line.
  void GoToPage(int page);
  void UpdateNavButtons(int page);
  void MarkCurrentStep(int page);
  void Back();
  void Next();

  // The page on screen; other windows (help) read it.
  int CurrentScreen() const { return currentScreen_; }
  // The page on screen as Back and Next see it; during a change, the page being left.
  int ShownPage() const { return shownPage_; }
  bool FinishAllowed() const { return finishAllowed_; }

  // The step label lit for a page: page 4 shares step 3 with page 3, page 5 lights step 4.
  static int LitStep(int page);

 private:
  void Warn(const char* text);

  NavigationHost& host_;
  Messenger& messenger_;
  int currentScreen_ = 0;
  int shownPage_ = 0;
  bool finishAllowed_ = false;
};

}  // namespace tabulift::wizard
