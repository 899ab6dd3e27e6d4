#pragma once

#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <QWidget>

// Readable Qt strings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tabulift::wizard::fakes {

// Runs `act`, which opens a modal window, and `inspect` once that window is
// up; `inspect` must close it. A window left open is closed after a while so
// a failing test cannot hang.
inline void WhileModal(const std::function<void()>& act, const std::function<void(QWidget*)>& inspect) {
  bool inspected = false;
  QObject scope;  // nothing fires once this returns
  QTimer::singleShot(0, &scope, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    EXPECT_NE(modal, nullptr) << "no modal window";
    inspected = true;
    if (modal) inspect(modal);
  });
  QTimer guard;
  guard.setInterval(3000);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "modal window left open";
      modal->hide();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  });
  guard.start();
  act();
  EXPECT_TRUE(inspected);
}

}  // namespace tabulift::wizard::fakes
