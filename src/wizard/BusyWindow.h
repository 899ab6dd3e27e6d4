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
  // Work the user may interrupt: `control` (a Cancel button) keeps taking
  // input, and a close request aimed at the window, which is still dropped,
  // calls `onClose` first.
  struct Interruption {
    QWidget* control = nullptr;
    std::function<void()> onClose;
  };

  explicit BusyWindow(QWidget* window) : QObject(window), window_(window) {}

  // Runs `work` on a thread of its own and returns when it has ended;
  // what it threw is thrown here, on the window's thread. Not re-entrant.
  void Run(const std::function<void()>& work, Interruption interruption);
  void Run(const std::function<void()>& work) { Run(work, Interruption()); }
  bool IsBusy() const { return busy_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool busy_ = false;
  Interruption interruption_;
};

}  // namespace tabulift::wizard
