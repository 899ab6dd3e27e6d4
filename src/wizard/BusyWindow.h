#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tabulift::wizard {

// Runs long work (a server call, a conversion) off the window's thread while
// the window stays alive but out of the user's reach: it keeps painting, its
// timers and the work's queued calls run, and every click, key, wheel turn
// and close request aimed at it is dropped until the work ends. Windows the
// work opens itself (message boxes) take input as usual.
class BusyWindow : public QObject {
 public:
  explicit BusyWindow(QWidget* window) : QObject(window), window_(window) {}

  // Runs `work` on a thread of its own and returns when it has ended;
  // what it threw is thrown here, on the window's thread. Not re-entrant.
  void Run(const std::function<void()>& work);
  bool IsBusy() const { return busy_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool busy_ = false;
};

}  // namespace tabulift::wizard
