#include "wizard/Navigation.h"

#include <array>

#include <gtest/gtest.h>

#include "ScriptedDialogs.h"

using namespace tabulift;
using namespace tabulift::wizard;
using tabulift::wizard::fakes::ScriptedDialogs;
using tabulift::wizard::fakes::ShownMessage;

namespace {

// The window as the navigation sees it, with the page checks set by the test.
class FakeHost : public NavigationHost {
 public:
  std::array<bool, 6> enabled{};
  std::array<bool, 6> inView{};
  std::array<bool, 5> buttons{true, true, true, true, true};
  std::array<bool, 5> lit{};
  std::vector<std::string> log;
  const Navigation* nav = nullptr;
  int screenWhenFirstFrameMoved = -1;

  bool mySql = true;
  bool tableExistsFrame = false;
  bool fileEmpty = false;
  bool loadAnswer = true;
  int loads = 0;
  std::vector<bool> sheets{true};
  mutable std::vector<int> sheetsAsked;
  bool connectEnabled = true;
  bool dumpEmpty = false;
  bool createDb = false;
  std::string dbName;
  std::string focus;

  void SetPageEnabled(int page, bool e) override {
    enabled[page] = e;
    log.push_back((e ? "enable " : "disable ") + std::to_string(page));
  }
  void MovePageIntoView(int page) override {
    if (screenWhenFirstFrameMoved < 0 && nav) screenWhenFirstFrameMoved = nav->CurrentScreen();
    inView[page] = true;
    log.push_back("show " + std::to_string(page));
  }
  void MovePageOutOfSight(int page) override {
    inView[page] = false;
    log.push_back("hide " + std::to_string(page));
  }
  void SetNavButtonEnabled(NavButton b, bool e) override { buttons[static_cast<int>(b)] = e; }
  void SetStepLit(int step, bool l) override { lit[step] = l; }
  void ProcessPendingEvents() override { log.push_back("events"); }
  bool DestinationIsMySql() const override { return mySql; }
  void SetTableExistsFrameVisible(bool v) override { tableExistsFrame = v; }
  bool SourceFileEmpty() const override { return fileEmpty; }
  bool LoadSheetPage() override {
    ++loads;
    return loadAnswer;
  }
  int SheetCount() const override { return static_cast<int>(sheets.size()); }
  bool SheetChecked(int row) const override {
    sheetsAsked.push_back(row);
    return sheets[row];
  }
  bool ConnectEnabled() const override { return connectEnabled; }
  bool DumpFileEmpty() const override { return dumpEmpty; }
  bool CreateDatabaseChecked() const override { return createDb; }
  std::string DumpDatabaseName() const override { return dbName; }
  void FocusDumpFile() override { focus = "dump file"; }
  void FocusCreateDatabaseCheck() override { focus = "create database"; }

  int PagesInView() const {
    int n = 0;
    for (bool v : inView) n += v;
    return n;
  }
};

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() : nav(host, dialogs) { host.nav = &nav; }

  // Walks to `page` along the current route with every check passing.
  void WalkTo(int page) {
    while (nav.ShownPage() != page) {
      const int before = nav.ShownPage();
      nav.Next();
      ASSERT_NE(nav.ShownPage(), before) << "stuck on page " << before;
    }
  }

  ScriptedDialogs dialogs;
  FakeHost host;
  Navigation nav;
};

ShownMessage Warning(const char* text) { return {text, MessageIcon::Warning, MessageButtons::Ok}; }

TEST_F(NavigationTest, StartShowsPageZeroOnly) {
  nav.Start();
  EXPECT_EQ(nav.CurrentScreen(), 0);
  EXPECT_EQ(nav.ShownPage(), 0);
  EXPECT_FALSE(nav.FinishAllowed());
  EXPECT_EQ(host.PagesInView(), 1);
  EXPECT_TRUE(host.inView[0]);
  EXPECT_TRUE(host.enabled[0]);
  EXPECT_EQ(host.buttons, (std::array<bool, 5>{true, true, false, true, false}));
  EXPECT_EQ(host.lit, (std::array<bool, 5>{true, false, false, false, false}));
}

TEST_F(NavigationTest, GoToPageWritesTheScreenFirstAndPaintsAfterEveryStepLabel) {
  nav.Start();
  host.log.clear();
  host.screenWhenFirstFrameMoved = -1;
  nav.GoToPage(1);
  EXPECT_EQ(host.screenWhenFirstFrameMoved, 1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"disable 0", "show 1", "hide 0", "enable 1", "events", "events",
                                                "events", "events", "events"}));
  EXPECT_FALSE(host.enabled[0]);
}

struct RouteStep {
  const char* action;  // "next" or "back"
  int page;            // page afterwards
  int litStep;
  bool back, next, finish;
};

struct RouteCase {
  const char* name;
  bool mySql;
  std::vector<RouteStep> steps;
};

class Routes : public NavigationTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, WalkForwardAndBack) {
  const RouteCase& c = GetParam();
  host.mySql = c.mySql;
  host.connectEnabled = false;  // connected
  nav.Start();
  for (const RouteStep& s : c.steps) {
    SCOPED_TRACE(std::string(s.action) + " to page " + std::to_string(s.page));
    if (std::string(s.action) == "next")
      nav.Next();
    else
      nav.Back();
    EXPECT_EQ(nav.CurrentScreen(), s.page);
    EXPECT_EQ(nav.ShownPage(), s.page);
    EXPECT_EQ(host.PagesInView(), 1);
    EXPECT_TRUE(host.inView[s.page]);
    EXPECT_TRUE(host.enabled[s.page]);
    for (int p = 0; p < 6; ++p) {
      if (p != s.page) {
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
    EXPECT_TRUE(host.buttons[0] && host.buttons[1]) << "Help and Cancel stay enabled";
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(BothDestinations, Routes,
                         ::testing::Values(
                             // Finish, once allowed on page 5, stays allowed on the way back over pages 3 to 0.
                             RouteCase{"MySql",
                                       true,
                                       {{"next", 1, 1, true, true, false},
                                        {"next", 2, 2, true, true, false},
                                        {"next", 3, 3, true, true, false},
                                        {"next", 5, 4, true, false, true},
                                        {"back", 3, 3, true, true, true},
                                        {"back", 2, 2, true, true, true},
                                        {"back", 1, 1, true, true, true},
                                        {"back", 0, 0, false, true, true},
                                        {"next", 1, 1, true, true, true}}},
                             // Page 4 lights step 3 and takes Finish away again.
                             RouteCase{"Dump",
                                       false,
                                       {{"next", 1, 1, true, true, false},
                                        {"next", 2, 2, true, true, false},
                                        {"next", 4, 3, true, true, false},
                                        {"next", 5, 4, true, false, true},
                                        {"back", 4, 3, true, true, false},
                                        {"back", 2, 2, true, true, false},
                                        {"next", 4, 3, true, true, false}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, PageOneNeedsAFileAndASuccessfulLoad) {
  nav.Start();
  nav.Next();
  host.fileEmpty = true;
  nav.Next();
  EXPECT_EQ(nav.ShownPage(), 1);
  EXPECT_EQ(host.loads, 0) << "nothing is read without a file";
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Warning(Navigation::kBrowseForFile)});

  host.fileEmpty = false;
  host.loadAnswer = false;
  nav.Next();
  EXPECT_EQ(nav.ShownPage(), 1);
  EXPECT_EQ(host.loads, 1);
  EXPECT_EQ(dialogs.messages.size(), 1u) << "a failed load adds no message of its own";

  host.loadAnswer = true;
  nav.Next();
  EXPECT_EQ(nav.ShownPage(), 2);
  EXPECT_EQ(host.loads, 2);
}

TEST_F(NavigationTest, PageTwoNeedsOneCheckedSheetAnywhereAndLooksAtEveryRow) {
  struct Case {
    std::vector<bool> sheets;
    bool passes;
  };
  for (const Case& c : {Case{{false, false, false}, false}, Case{{}, false}, Case{{false, false, true}, true},
                        Case{{true, false, false}, true}, Case{{false, true, false}, true}}) {
    SCOPED_TRACE(::testing::PrintToString(c.sheets));
    ScriptedDialogs d;
    FakeHost h;
    Navigation n(h, d);
    n.Start();
    n.Next();
    n.Next();
    ASSERT_EQ(n.ShownPage(), 2);
    h.sheets = c.sheets;
    n.Next();
    EXPECT_EQ(n.ShownPage(), c.passes ? 3 : 2);
    EXPECT_EQ(d.messages.size(), c.passes ? 0u : 1u);
    if (!c.passes) {
      EXPECT_EQ(d.messages[0], Warning(Navigation::kSelectSheet));
    }
    EXPECT_EQ(h.sheetsAsked.size(), c.sheets.size()) << "no early stop";
  }
}

TEST_F(NavigationTest, ServerPageNeedsAConnection) {
  nav.Start();
  WalkTo(3);
  host.tableExistsFrame = false;
  nav.Next();
  EXPECT_EQ(nav.ShownPage(), 3);
  EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{Warning(Navigation::kConnectFirst)});
  host.connectEnabled = false;
  nav.Next();
  EXPECT_EQ(nav.ShownPage(), 5);
}

TEST_F(NavigationTest, DumpPageChecksTheFileFirstThenTheDatabaseName) {
  struct Case {
    bool dumpEmpty, createDb;
    std::string dbName;
    const char* message;  // null: goes on to page 5
    std::string focus;
  };
  const Case cases[] = {
      {true, true, "", Navigation::kBrowseForDestination, "dump file"},
      {true, false, "db", Navigation::kBrowseForDestination, "dump file"},
      {false, true, "   ", Navigation::kEnterDatabaseName, "create database"},
      {false, true, "", Navigation::kEnterDatabaseName, "create database"},
      {false, true, "  sales ", nullptr, ""},
      {false, false, "   ", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dumpEmpty) + std::to_string(c.createDb) + "'" + c.dbName + "'");
    ScriptedDialogs d;
    FakeHost h;
    h.mySql = false;
    Navigation n(h, d);
    n.Start();
    for (int i = 0; i < 3; ++i) n.Next();
    ASSERT_EQ(n.ShownPage(), 4);
    h.dumpEmpty = c.dumpEmpty;
    h.createDb = c.createDb;
    h.dbName = c.dbName;
    n.Next();
    if (c.message) {
      EXPECT_EQ(n.ShownPage(), 4);
      EXPECT_EQ(d.messages, std::vector<ShownMessage>{Warning(c.message)});
    } else {
      EXPECT_EQ(n.ShownPage(), 5);
      EXPECT_TRUE(d.messages.empty());
    }
    EXPECT_EQ(h.focus, c.focus);
  }
}

TEST_F(NavigationTest, EverySuccessfulNextSetsTheTableExistsFrameFromTheDestination) {
  nav.Start();
  nav.Next();
  nav.Next();
  EXPECT_TRUE(host.tableExistsFrame);
  nav.Back();
  host.mySql = false;
  nav.Next();
  EXPECT_FALSE(host.tableExistsFrame);
  EXPECT_EQ(nav.ShownPage(), 2);
  // A refused Next leaves it alone.
  host.mySql = true;
  host.sheets = {false};
  nav.Next();
  EXPECT_FALSE(host.tableExistsFrame);
}

TEST_F(NavigationTest, BackAndNextDoNothingWhereTheirButtonsAreDisabled) {
  nav.Start();
  nav.Back();
  EXPECT_EQ(nav.ShownPage(), 0);
  host.connectEnabled = false;
  WalkTo(5);
  nav.Next();
  EXPECT_EQ(nav.ShownPage(), 5);
}

}  // namespace
