#include "wizard/ProgressBars.h"

#include <algorithm>
#include <limits>

namespace tabulift::wizard {

namespace {

constexpr int kRefreshMs = 50;

// A bar counts in int; larger counts are shown scaled down.
void Put(QProgressBar* bar, int64_t maximum, int64_t value) {
  if (!bar) return;
  if (maximum >= 0) {
    const int64_t scale = maximum / std::numeric_limits<int>::max() + 1;
    bar->setMaximum(static_cast<int>(maximum / scale));
    if (value >= 0) bar->setValue(static_cast<int>(std::clamp<int64_t>(value, 0, maximum) / scale));
  } else if (value >= 0) {
    bar->setValue(static_cast<int>(std::min<int64_t>(value, bar->maximum())));
  }
}

}  // namespace

ProgressBars::ProgressBars(QProgressBar* overall, QProgressBar* table) : overallBar_(overall), tableBar_(table) {
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &ProgressBars::Show);
  timer_.start();
}

void ProgressBars::Show() {
  Put(overallBar_, overallMax_, overall_);
  Put(tableBar_, tableMax_, table_);
}

}  // namespace tabulift::wizard
