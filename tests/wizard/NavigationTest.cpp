/*
 * Drives the wizard's Navigation over a fake host window and six fake pages, checking which page
 * is shown, enabled and lit, which buttons are on, and when pages are asked about Next or told
 * their route. Rig builds a Navigation from the fake host, the scripted dialogs, the page array
 * and a route callback that reads `destination` each time it is called, so a test can switch
 * routes midway. FakeHost logs each call in order and notes the current screen at the first page
 * move, which lets tests check the order of steps inside GoToPage. Every test calls Start before
 * anything else.
 */
#include "wizard/Navigation.h"

#include <array>

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

#include "ScriptedDialogs.h"

using namespace tabulift;
using namespace tabulift::wizard;
using tabulift::wizard::fakes::ScriptedDialogs;
using tabulift::wizard::fakes::ShownMessage;

namespace {

// The window's own controls as the navigation sees them.
class FakeHost : public NavigationHost {
 public:
  // Indexed by page number 0 to 5, Intro to Finish; only the shown page is expected to be enabled
  // and in view.
  std::array<bool, 6> enabled{};
  std::array<bool, 6> inView{};
  // Help, Cancel, Back, Next and Finish, in that order; all start on so a test sees which ones the
  // navigation turns off.
  std::array<bool, 5> buttons{true, true, true, true, true};
  // One lamp per step label; page 6 has six pages but five steps because Server and Dump both
  // light step 3.
  std::array<bool, 5> lit{};
  std::vector<std::string> log;
  const Navigation* nav = nullptr;
  // Captured at the first MovePageIntoView only, so it tells whether CurrentScreen already held
  // the new page before anything moved; tests reset frameMoved to capture it again.
  Screen screenWhenFirstFrameMoved = Screen::Finish;
  bool frameMoved = false;

  void SetPageEnabled(Screen page, bool e) override {
    enabled[Index(page)] = e;
    log.push_back((e ? "enable " : "disable ") + std::to_string(Index(page)));
  }
  void MovePageIntoView(Screen page) override {
    // nav may still be null during Rig's construction, so the read is guarded.
    if (!frameMoved && nav) screenWhenFirstFrameMoved = nav->CurrentScreen();
    frameMoved = true;
    inView[Index(page)] = true;
    log.push_back("show " + std::to_string(Index(page)));
  }
  void MovePageOutOfSight(Screen page) override {
    inView[Index(page)] = false;
    log.push_back("hide " + std::to_string(Index(page)));
  }
  void SetNavButtonEnabled(NavButton b, bool e) override { buttons[static_cast<int>(b)] = e; }
  void SetStepLit(int step, bool l) override { lit[step] = l; }
  void ProcessPendingEvents() override { log.push_back("events"); }

  int PagesInView() const {
    int n = 0;
    for (bool v : inView) n += v;
    return n;
  }
};

// A page whose answer to Next the test sets; it counts the questions and
// remembers the routes it was reached on.
class FakePage : public StepPage {
 public:
  // Defaults to going on, so WalkTo passes every page unless a test changes this.
  Verdict answer = Verdict::GoOn();
  // Counts every MayGoOn call, refused or not; tests compare it to count one question per page
  // passed.
  int asked = 0;
  std::vector<Destination> arrivals;

  Verdict MayGoOn() override {
    ++asked;
    return answer;
  }
  void Arrive(Destination d) override { arrivals.push_back(d); }
};

// A navigation over the fakes, on the route the test sets.
struct Rig {
  // Every field used here is declared before nav, so it is already built when nav's constructor
  // runs; the lambda reads destination on each call rather than copying it, and host.nav is set
  // only once nav exists.
  Rig() : nav(host, dialogs, Steps(), [this] { return destination; }) { host.nav = &nav; }

  Navigation::Pages Steps() {
    Navigation::Pages p{};
    // Hands the navigation pointers into this Rig's own pages, so a Rig must not be copied or
    // moved after construction.
    for (size_t i = 0; i < pages.size(); ++i) p[i] = &pages[i];
    return p;
  }
  FakePage& PageOf(Screen s) { return pages[static_cast<size_t>(Index(s))]; }

  // Walks to `page` along the current route with every page agreeing.
  void WalkTo(Screen page) {
    // The assertion stops the loop on a refused Next instead of spinning forever; in a void
    // function it only leaves WalkTo, so callers go on regardless.
    while (nav.ShownPage() != page) {
      const Screen before = nav.ShownPage();
      nav.Next();
      ASSERT_NE(nav.ShownPage(), before) << "stuck on page " << Index(before);
    }
  }

  ScriptedDialogs dialogs;
  FakeHost host;
  std::array<FakePage, kPageCount> pages;
  Destination destination = Destination::MySql;
  Navigation nav;
};

// Protected inheritance lets each test use nav, host, pages and destination directly.
class NavigationTest : public ::testing::Test, protected Rig {};

// The message a page's refusal is expected to show: its reason, a warning icon and an Ok button
// only.
ShownMessage Warning(const char* text) { return {text, MessageIcon::Warning, MessageButtons::Ok}; }

TEST_F(NavigationTest, StartShowsPageZeroOnly) {
  nav.Start();
  EXPECT_EQ(nav.CurrentScreen(), Screen::Intro);
  EXPECT_EQ(nav.ShownPage(), Screen::Intro);
  EXPECT_FALSE(nav.FinishAllowed());
  EXPECT_EQ(host.PagesInView(), 1);
  EXPECT_TRUE(host.inView[0]);
  EXPECT_TRUE(host.enabled[0]);
  // Back and Finish off on page 0; Help, Cancel and Next on.
  EXPECT_EQ(host.buttons, (std::array<bool, 5>{true, true, false, true, false}));
  EXPECT_EQ(host.lit, (std::array<bool, 5>{true, false, false, false, false}));
}

TEST_F(NavigationTest, GoToPageWritesTheScreenFirstAndPaintsAfterEveryStepLabel) {
  nav.Start();
  host.log.clear();
  // The Start call already moved a page, so the capture is re-armed for GoToPage alone.
  host.frameMoved = false;
  nav.GoToPage(Screen::Source);
  EXPECT_EQ(host.screenWhenFirstFrameMoved, Screen::Source);
  // Enabling the new page comes after the swap, and the five event passes, one per step label,
  // come last.
  EXPECT_EQ(host.log, (std::vector<std::string>{"disable 0", "show 1", "hide 0", "enable 1", "events", "events",
                                                "events", "events", "events"}));
  EXPECT_FALSE(host.enabled[0]);
}

struct RouteStep {
  // Only the exact string "next" calls Next; any other text calls Back.
  const char* action;  // "next" or "back"
  Screen page;         // page afterwards
  // The one lamp expected lit; every other lamp is expected off.
  int litStep;
  bool back, next, finish;
};

struct RouteCase {
  const char* name;
  Destination destination;
  std::vector<RouteStep> steps;
};

class Routes : public NavigationTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, WalkForwardAndBack) {
  const RouteCase& c = GetParam();
  destination = c.destination;
  nav.Start();
  for (const RouteStep& s : c.steps) {
    SCOPED_TRACE(std::string(s.action) + " to page " + std::to_string(Index(s.page)));
    if (std::string(s.action) == "next")
      nav.Next();
    else
      nav.Back();
    EXPECT_EQ(nav.CurrentScreen(), s.page);
    EXPECT_EQ(nav.ShownPage(), s.page);
    // Exactly one page is in view after each move, and every other page is disabled below.
    EXPECT_EQ(host.PagesInView(), 1);
    EXPECT_TRUE(host.inView[Index(s.page)]);
    EXPECT_TRUE(host.enabled[Index(s.page)]);
    for (int p = 0; p < 6; ++p) {
      if (p != Index(s.page)) {
        EXPECT_FALSE(host.enabled[p]) << "page " << p;
      }
    }
    std::array<bool, 5> lit{};
    lit[s.litStep] = true;
    EXPECT_EQ(host.lit, lit);
    EXPECT_EQ(host.buttons[2], s.back);
    EXPECT_EQ(host.buttons[3], s.next);
    EXPECT_EQ(host.buttons[4], s.finish);
    EXPECT_EQ(nav.FinishAllowed(), s.finish);
    // Help and Cancel are never turned off on any page.
    EXPECT_TRUE(host.buttons[0] && host.buttons[1]) << "Help and Cancel stay enabled";
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(BothDestinations, Routes,
                         ::testing::Values(
                             // Finish, once allowed on page 5, stays allowed on the way back over pages 3 to 0.
                             RouteCase{"MySql",
                                       Destination::MySql,
                                       {{"next", Screen::Source, 1, true, true, false},
                                        {"next", Screen::Sheets, 2, true, true, false},
                                        {"next", Screen::Server, 3, true, true, false},
                                        {"next", Screen::Finish, 4, true, false, true},
                                        {"back", Screen::Server, 3, true, true, true},
                                        {"back", Screen::Sheets, 2, true, true, true},
                                        {"back", Screen::Source, 1, true, true, true},
                                        {"back", Screen::Intro, 0, false, true, true},
                                        {"next", Screen::Source, 1, true, true, true}}},
                             // Page 4 lights step 3 and takes Finish away again.
                             RouteCase{"Dump",
                                       Destination::DumpFile,
                                       {{"next", Screen::Source, 1, true, true, false},
                                        {"next", Screen::Sheets, 2, true, true, false},
                                        {"next", Screen::Dump, 3, true, true, false},
                                        {"next", Screen::Finish, 4, true, false, true},
                                        {"back", Screen::Dump, 3, true, true, false},
                                        {"back", Screen::Sheets, 2, true, true, false},
                                        {"next", Screen::Dump, 3, true, true, false}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each page on either route: a page that says no keeps the wizard there and
// its reason is the one warning; a page that has told the user itself adds
// none; then the control it names takes the focus. Only the page on screen
// is asked.
TEST_F(NavigationTest, APageThatSaysNoKeepsTheWizardAndItsReasonIsTheWarning) {
  // A real shown window is needed so focus can move between the line edits; it must be exposed
  // before focus is set.
  QWidget window;
  auto* elsewhere = new QLineEdit(&window);
  auto* box = new QLineEdit(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  struct Case {
    Destination destination;
    Screen page, next;
    int pagesBefore;  // on the route
  };
  const Case cases[] = {{Destination::MySql, Screen::Source, Screen::Sheets, 1},
                        {Destination::MySql, Screen::Sheets, Screen::Server, 2},
                        {Destination::MySql, Screen::Server, Screen::Finish, 3},
                        {Destination::DumpFile, Screen::Sheets, Screen::Dump, 2},
                        {Destination::DumpFile, Screen::Dump, Screen::Finish, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(Index(c.page)));
    // A fresh Rig per case starts counts, arrivals and messages at zero; the fixture's own nav is
    // left unused here.
    Rig r;
    r.destination = c.destination;
    r.nav.Start();
    r.WalkTo(c.page);
    FakePage& page = r.PageOf(c.page);
    // WalkTo stops on arrival without asking this page, so the count usually starts at zero; it is
    // kept to measure only the three Next calls below.
    const int askedBefore = page.asked;

    page.answer = Verdict::Stay("why not", box);
    // Focus is put elsewhere first, so landing on box shows the refusal moved it.
    elsewhere->setFocus();
    ASSERT_EQ(window.focusWidget(), elsewhere);
    r.nav.Next();
    EXPECT_EQ(r.nav.ShownPage(), c.page);
    EXPECT_EQ(r.dialogs.messages, std::vector<ShownMessage>{Warning("why not")});
    EXPECT_EQ(window.focusWidget(), box);

    // An empty reason means the page already told the user, so the message count must stay at one.
    page.answer = Verdict::Stay({});
    r.nav.Next();
    EXPECT_EQ(r.nav.ShownPage(), c.page);
    EXPECT_EQ(r.dialogs.messages.size(), 1u) << "a page that has told the user adds no message";

    page.answer = Verdict::GoOn();
    r.nav.Next();
    EXPECT_EQ(r.nav.ShownPage(), c.next);
    EXPECT_EQ(page.asked - askedBefore, 3);
    int askedElsewhere = 0;
    for (const FakePage& other : r.pages) askedElsewhere += other.asked;
    // Subtracting the page itself leaves one question for each page WalkTo passed, e.g. 2 for
    // Sheets on either route (Intro and Source).
    EXPECT_EQ(askedElsewhere - page.asked, c.pagesBefore) << "one question per page passed";
  }
}

TEST_F(NavigationTest, EverySuccessfulNextTellsThePageItReachesTheRoute) {
  nav.Start();
  nav.Next();
  nav.Next();
  EXPECT_EQ(PageOf(Screen::Sheets).arrivals, std::vector<Destination>{Destination::MySql});
  nav.Back();
  // Read by the route callback at the next Next, so Sheets is reached again on the dump route.
  destination = Destination::DumpFile;
  nav.Next();
  EXPECT_EQ(PageOf(Screen::Sheets).arrivals, (std::vector<Destination>{Destination::MySql, Destination::DumpFile}));
  EXPECT_EQ(nav.ShownPage(), Screen::Sheets);
  // A refused Next, and Back, tell nobody.
  destination = Destination::MySql;
  PageOf(Screen::Sheets).answer = Verdict::Stay("no");
  nav.Next();
  // Back lands on Source without telling it, so Source keeps its single arrival from the first
  // Next.
  nav.Back();
  for (Screen s : {Screen::Intro, Screen::Server, Screen::Dump, Screen::Finish})
    EXPECT_TRUE(PageOf(s).arrivals.empty()) << Index(s);
  EXPECT_EQ(PageOf(Screen::Source).arrivals, std::vector<Destination>{Destination::MySql});
  EXPECT_EQ(PageOf(Screen::Sheets).arrivals.size(), 2u);
}

TEST_F(NavigationTest, BackAndNextDoNothingWhereTheirButtonsAreDisabled) {
  nav.Start();
  nav.Back();
  EXPECT_EQ(nav.ShownPage(), Screen::Intro);
  WalkTo(Screen::Finish);
  // Next is ignored on the last page, and the Finish page is never even asked.
  nav.Next();
  EXPECT_EQ(nav.ShownPage(), Screen::Finish);
  EXPECT_EQ(PageOf(Screen::Finish).asked, 0);
}

}  // namespace
