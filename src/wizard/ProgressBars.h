#pragma once

#include <atomic>
#include <cstdint>

#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include "common/Progress.h"

namespace tabulift::wizard {

// The two bars of the last page as the writers' Progress. The writers may run
// on any thread: they only store the numbers, and the window's thread shows
// the latest ones a few times a second and once more on Show().
class ProgressBars : public QObject, public Progress {
 public:
  ProgressBars(QProgressBar* overall, QProgressBar* table);

  void SetOverallMaximum(int64_t v) override { overallMax_ = v; }
  void SetOverallValue(int64_t v) override { overall_ = v; }
  void SetTableMaximum(int64_t v) override { tableMax_ = v; }
  void SetTableValue(int64_t v) override { table_ = v; }

  // Puts the latest numbers on the bars; on the window's thread only.
  void Show();

 private:
  QPointer<QProgressBar> overallBar_, tableBar_;
  // -1: not set by the writers, the bar keeps what it shows.
  std::atomic<int64_t> overallMax_{-1}, overall_{-1}, tableMax_{-1}, table_{-1};
  QTimer timer_;
};

}  // namespace tabulift::wizard
