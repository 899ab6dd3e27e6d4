#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include "common/Progress.h"

namespace tabulift::wizard {

// The two bars of the last page as the writers' Progress, with the table
// being written and a line of rows and times beside them. The writers may
// run on any thread: they only store the numbers, and the window's thread
// shows the latest ones a few times a second and once more on Show().
class ProgressBars : public QObject, public Progress {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // `tableName` and `rowsAndTime` may be null; `now` tells the time.
  ProgressBars(QProgressBar* overall, QProgressBar* table, QLabel* tableName, QLabel* rowsAndTime,
               Now now = &Clock::now);

  void SetOverallMaximum(int64_t v) override { overallMax_ = v; }
  void SetOverallValue(int64_t v) override { overall_ = v; }
  void SetTableMaximum(int64_t v) override { tableMax_ = v; }
  void SetTableValue(int64_t v) override { table_ = v; }
  void SetTotalRows(int64_t v) override { totalRows_ = v; }
  void BeginTable(const std::string& table, int64_t rows) override;

  // Puts the latest numbers on the bars; on the window's thread only.
  void Show();
  // The run is over: the times stop, and no estimate is shown any more.
  void Finish();

  // The line under the bars: rows of the table in hand, the time since the
  // run began and, once there is something to go by, the time left at the
  // pace so far over the rows of the whole run.
  static std::string RowsAndTime(int64_t tableDone, int64_t tableRows, int64_t runDone, int64_t runRows,
                                 Clock::duration elapsed, bool running);
  // "m:ss", or "h:mm:ss" from an hour on.
  static std::string Duration(Clock::duration d);

 private:
  QPointer<QProgressBar> overallBar_, tableBar_;
  QPointer<QLabel> tableName_, rowsAndTime_;
  Now now_;
  // -1: not set by the writers, the bar keeps what it shows.
  std::atomic<int64_t> overallMax_{-1}, overall_{-1}, tableMax_{-1}, table_{-1};
  std::atomic<int64_t> totalRows_{-1};
  std::mutex tableMutex_;  // guards the three below
  std::string tableText_;
  int64_t tableRows_ = -1;  // rows of the table in hand; -1 before the first
  int64_t rowsBefore_ = 0;  // rows of the tables before it
  Clock::time_point started_;
  Clock::time_point ended_;
  bool running_ = true;
  QTimer timer_;
};

}  // namespace tabulift::wizard
