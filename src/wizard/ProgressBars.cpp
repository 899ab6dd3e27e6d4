/*
 * Turns counts stored by writer threads into two progress bars, a table label and a line of rows
 * and times. The setters write atomics, and BeginTable writes the mutex-guarded table fields. A 50
 * ms timer started in the constructor calls Show, which reads them and paints. Finish stops the
 * timer, freezes the end time and shows the numbers once more without an estimate. RowsAndTime and
 * Duration are pure formatters.
 */
#include "wizard/ProgressBars.h"

#include <algorithm>
#include <limits>

namespace tabulift::wizard {

namespace {

constexpr int kRefreshMs = 50;
// Less than this gone by, a guess of the time left would only jump about.
constexpr auto kSettleTime = std::chrono::seconds(1);

// A bar counts in int; larger counts are shown scaled down.
void Put(QProgressBar* bar, int64_t maximum, int64_t value) {
  if (!bar) return;
  if (maximum >= 0) {
    // The scale is 1 for any maximum up to INT_MAX. A maximum of 5,000,000,000 gives scale 3, so
    // the bar's maximum becomes 1,666,666,666 and every value is divided the same way.
    const int64_t scale = maximum / std::numeric_limits<int>::max() + 1;
    bar->setMaximum(static_cast<int>(maximum / scale));
    // The value is clamped into 0..maximum before scaling, so the bar never overflows.
    if (value >= 0) bar->setValue(static_cast<int>(std::clamp<int64_t>(value, 0, maximum) / scale));
  } else if (value >= 0) {
    // With no maximum set, the value is capped at the bar's own maximum and is not scaled.
    bar->setValue(static_cast<int>(std::min<int64_t>(value, bar->maximum())));
  }
}

// 1234567 as "1,234,567".
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? 0 : n);
  // Commas go in from the right every three digits: 1234567 becomes 1234,567 and then 1,234,567. A
  // negative count prints as 0.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

}  // namespace

ProgressBars::ProgressBars(QProgressBar* overall, QProgressBar* table, QLabel* tableName, QLabel* rowsAndTime, Now now)
    : overallBar_(overall),
      tableBar_(table),
      tableName_(tableName),
      rowsAndTime_(rowsAndTime),
      now_(std::move(now)),
      started_(now_()) {
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &ProgressBars::Show);
  timer_.start();
}

void ProgressBars::BeginTable(const std::string& table, int64_t rows) {
  const std::lock_guard lock(tableMutex_);
  // The rows of the table just finished move into rowsBefore_, so the run's count of rows done
  // spans every table. A table begun with 0 or unknown rows adds nothing.
  if (tableRows_ > 0) rowsBefore_ += tableRows_;
  tableText_ = table;
  tableRows_ = rows;
  // table_ is an atomic that writers also set without the lock; here it restarts at zero for the
  // new table.
  table_ = 0;
}

void ProgressBars::Finish() {
  timer_.stop();
  {
    const std::lock_guard lock(tableMutex_);
    running_ = false;
    ended_ = now_();
  }
  Show();
}

void ProgressBars::Show() {
  Put(overallBar_, overallMax_, overall_);
  Put(tableBar_, tableMax_, table_);
  const std::lock_guard lock(tableMutex_);
  if (tableRows_ < 0) return;  // no table begun yet
  if (tableName_) {
    // A long name is cut in the middle to the label's width; the whole name is the tooltip.
    const QString whole = QString::fromStdString(tableText_);
    tableName_->setText(tableName_->fontMetrics().elidedText(whole, Qt::ElideMiddle, tableName_->width()));
    tableName_->setToolTip(whole);
  }
  if (rowsAndTime_) {
    // The count done is clamped to the table's row count, so a value running ahead of BeginTable's
    // count never shows more rows than the table has.
    const int64_t done = std::clamp<int64_t>(table_, 0, std::max<int64_t>(tableRows_, 0));
    // After Finish, the elapsed time stops at ended_ and no longer grows.
    const auto elapsed = (running_ ? now_() : ended_) - started_;
    rowsAndTime_->setText(
        QString::fromStdString(RowsAndTime(done, tableRows_, rowsBefore_ + done, totalRows_, elapsed, running_)));
  }
}

std::string ProgressBars::Duration(Clock::duration d) {
  const auto total = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // For example, 3725 s gives 1:02:05 and 65 s gives 1:05.
  const auto hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (hours > 0) return std::to_string(hours) + ":" + two(minutes) + ":" + two(seconds);
  return std::to_string(minutes) + ":" + two(seconds);
}

std::string ProgressBars::RowsAndTime(int64_t tableDone, int64_t tableRows, int64_t runDone, int64_t runRows,
                                      Clock::duration elapsed, bool running) {
  std::string line = "Rows " + Grouped(tableDone) + " of " + Grouped(tableRows) + "   Elapsed " + Duration(elapsed);
  if (!running) return line;
  // With no rows done yet, no total, or under a second gone, no figure is given.
  if (runDone <= 0 || runRows <= 0 || elapsed < kSettleTime) return line + "   Estimating time left...";
  // Time left scales the elapsed time by rows remaining over rows done: 14 s after 2,220 of 5,168
  // rows gives 18.6 s, shown as 0:18 because the cast truncates.
  const double left = std::chrono::duration<double>(elapsed).count() * static_cast<double>(runRows - runDone) /
                      static_cast<double>(runDone);
  return line + "   About " +
         Duration(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(left, 0.0)))) +
         " left";
}

}  // namespace tabulift::wizard
