#include "wizard/BusyWindow.h"

#include <atomic>
#include <exception>
#include <thread>

#include <QApplication>
#include <QEventLoop>

namespace tabulift::wizard {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

void BusyWindow::Run(const std::function<void()>& work, Interruption interruption) {
  busy_ = true;
  interruption_ = std::move(interruption);
  qApp->installEventFilter(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);

  std::exception_ptr failure;
  std::atomic<bool> done{false};
  {
    QEventLoop loop;
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Told to quit meanwhile: events are still served until the work ends,
    // since it may be waiting for a message box here.
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
  }

  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(this);
  busy_ = false;
  interruption_ = {};
  if (failure) std::rethrow_exception(failure);
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!busy_ || !IsUserInput(event->type()) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (!window_ || widget->window() != window_) return false;
  QWidget* control = interruption_.control;
  if (control && (widget == control || control->isAncestorOf(widget))) return false;
  event->ignore();  // a close event left accepted would still close the window
  // Called inside the filter: the work goes on while the user answers.
  if (event->type() == QEvent::Close && widget == window_ && interruption_.onClose) interruption_.onClose();
  return true;
}

}  // namespace tabulift::wizard
