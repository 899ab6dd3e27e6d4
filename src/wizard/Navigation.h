#pragma once

#include <array>
#include <functional>
#include <string>

#include "common/Messenger.h"

class QWidget;

namespace tabulift::wizard {

// The pages by their index in `fraStep`.
enum class Screen { Intro = 0, Source = 1, Sheets = 2, Server = 3, Dump = 4, Finish = 5 };
inline constexpr int kPageCount = 6;
// The step labels of the left panel (`lblleft`).
inline constexpr int kStepCount = 5;

constexpr int Index(Screen page) { return static_cast<int>(page); }

// Where the rows go. Page 1 chooses it; the route through the pages follows.
enum class Destination { MySql, DumpFile };

// The five buttons of the navigation bar, by their index in `cmdNav`.
enum class NavButton { Help = 0, Cancel = 1, Back = 2, Next = 3, Finish = 4 };

// A page's answer to Next: go on, or stay and say why.
struct Verdict {
  bool goOn = true;
  // The warning to show; empty when the page has told the user already.
  std::string why;
  // Where the user puts it right; it takes the focus after the warning.
  QWidget* focus = nullptr;

  static Verdict GoOn() { return {}; }
  static Verdict Stay(std::string why, QWidget* focus = nullptr) { return {false, std::move(why), focus}; }
};

// What the navigation asks of a page; each page answers for itself.
class StepPage {
 public:
  virtual ~StepPage() = default;
  // Next was pressed on this page: may the wizard go on, and if not, why.
  virtual Verdict MayGoOn() { return Verdict::GoOn(); }
  // Next has brought the wizard here, on the route to `destination`.
  virtual void Arrive(Destination /*destination*/) {}
};

// The window's own controls that the navigation moves, enables and colours:
// the page frames in the page area, the navigation buttons and the step
// labels of the left panel. The window implements it; tests fake it.
class NavigationHost {
 public:
  virtual ~NavigationHost() = default;

  virtual void SetPageEnabled(Screen page, bool enabled) = 0;
  // Into the page area, right of the left panel and below the header.
  virtual void MovePageIntoView(Screen page) = 0;
  virtual void MovePageOutOfSight(Screen page) = 0;
  virtual void SetNavButtonEnabled(NavButton button, bool enabled) = 0;
  virtual void SetStepLit(int step, bool lit) = 0;
  // Lets the window paint a change at once.
  virtual void ProcessPendingEvents() = 0;
};

// The wizard's page state machine. Two routes: destination "MySQL" walks
// pages 0, 1, 2, 3, 5 and "SQL dump file" walks 0, 1, 2, 4, 5. Next asks the
// page on screen whether the wizard may leave it; Back asks nothing.
class Navigation {
 public:
  using Pages = std::array<StepPage*, kPageCount>;

  // `destination` tells the route chosen on page 1.
  Navigation(NavigationHost& host, Messenger& messenger, Pages pages, std::function<Destination()> destination)
      : host_(host), messenger_(messenger), pages_(pages), destination_(std::move(destination)) {}

  // The navigation's share of the window load: Back off, Finish not allowed,
  // every page out of sight, then page 0.
  void Start();
  // Shows `page` and brings the state, the buttons and the step labels in line.
  void GoToPage(Screen page);
  void UpdateNavButtons(Screen page);
  void MarkCurrentStep(Screen page);
  void Back();
  void Next();
  // Page 1 as after the window load: Finish not allowed until page 5 shows again.
  void StartOver();

  // The page on screen; other windows (help) read it.
  Screen CurrentScreen() const { return currentScreen_; }
  // The page on screen as Back and Next see it; during a change, the page being left.
  Screen ShownPage() const { return shownPage_; }
  bool FinishAllowed() const { return finishAllowed_; }

  // The step label lit for a page: page 4 shares step 3 with page 3, page 5 lights step 4.
  static int LitStep(Screen page);

 private:
  NavigationHost& host_;
  Messenger& messenger_;
  Pages pages_;
  std::function<Destination()> destination_;
  Screen currentScreen_ = Screen::Intro;
  Screen shownPage_ = Screen::Intro;
  bool finishAllowed_ = false;
};

}  // namespace tabulift::wizard
