// The last page's line of rows and times, and what the bars and labels show
// of a run of several tables.
#include <chrono>

#include <gtest/gtest.h>
#include <QLabel>
#include <QProgressBar>

#include "wizard/ProgressBars.h"

using namespace tabulift::wizard;
using namespace std::chrono_literals;

namespace {

TEST(ProgressLine, RowsElapsedTimeAndTheTimeLeftAtThePaceSoFar) {
  struct Case {
    int64_t tableDone, tableRows, runDone, runRows;
    ProgressBars::Clock::duration elapsed;
    bool running;
    const char* line;
  };
  const Case cases[] = {
      {0, 5000, 0, 5000, 0s, true, "Rows 0 of 5,000   Elapsed 0:00   Estimating time left..."},
      {10, 5000, 10, 5000, 900ms, true, "Rows 10 of 5,000   Elapsed 0:00   Estimating time left..."},
      // 12 s for 1,200 of 10,000 rows: 8,800 to go at 100 a second.
      {1200, 5000, 1200, 10000, 12s, true, "Rows 1,200 of 5,000   Elapsed 0:12   About 1:28 left"},
      // The pace counts the rows of the tables before the one in hand.
      {100, 300, 200, 400, 10s, true, "Rows 100 of 300   Elapsed 0:10   About 0:10 left"},
      {1234567, 9999999, 1234567, 1234567, 3723s, true,
       "Rows 1,234,567 of 9,999,999   Elapsed 1:02:03   About 0:00 left"},
      // Over: the rows and the time taken, no guess.
      {5000, 5000, 5000, 5000, 61s, false, "Rows 5,000 of 5,000   Elapsed 1:01"},
      {3, 5000, 3, 5000, 61s, false, "Rows 3 of 5,000   Elapsed 1:01"},
      // Rows the run could not count give no guess.
      {7, 0, 7, 0, 5s, true, "Rows 7 of 0   Elapsed 0:05   Estimating time left..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressBars::RowsAndTime(c.tableDone, c.tableRows, c.runDone, c.runRows, c.elapsed, c.running), c.line);
}

TEST(ProgressLine, TheLabelsFollowTheTablesOfARun) {
  QProgressBar overall, table;
  QLabel name, line;
  ProgressBars::Clock::time_point now{};
  ProgressBars bars(&overall, &table, &name, &line, [&] { return now; });
  bars.Show();
  EXPECT_TRUE(name.text().isEmpty()) << "nothing before the first table";
  EXPECT_TRUE(line.text().isEmpty());

  bars.SetTotalRows(400);
  bars.SetOverallMaximum(2);
  bars.BeginTable("first", 100);
  bars.SetTableMaximum(100);
  bars.SetTableValue(100);
  bars.SetOverallValue(1);
  bars.BeginTable("second table", 300);
  bars.SetTableMaximum(300);
  now += 10s;
  bars.Show();
  EXPECT_EQ(name.text(), "second table");
  EXPECT_EQ(table.value(), 0) << "a new table starts its bar from empty";
  EXPECT_EQ(line.text(), "Rows 0 of 300   Elapsed 0:10   About 0:30 left");
  bars.SetTableValue(100);
  bars.Show();
  EXPECT_EQ(line.text(), "Rows 100 of 300   Elapsed 0:10   About 0:10 left");
  EXPECT_EQ(std::make_pair(overall.value(), overall.maximum()), std::make_pair(1, 2));

  now += 5s;
  bars.Finish();
  now += 1h;  // the time stops with the run
  bars.Show();
  EXPECT_EQ(line.text(), "Rows 100 of 300   Elapsed 0:15");
}

}  // namespace
