// Work off the window's thread: what it throws and what it says come back to
// the window's thread.
#include <QThread>

#include "WizardFixture.h"
#include "wizard/BusyWindow.h"
#include "wizard/GuiThreadMessenger.h"

using namespace tabulift;
using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

TEST(BusyWindow, MessagesAndFailuresOfTheWorkArriveOnTheWindowsThread) {
  QWidget window;
  window.show();
  BusyWindow busy(&window);
  ScriptedDialogs dialogs;
  GuiThreadMessenger messenger(dialogs);
  QThread* shownOn = nullptr;
  // Notes the thread each dialog appears on, to compare with the test's own thread, where the
  // window lives.
  dialogs.onMessage = [&] { shownOn = QThread::currentThread(); };
  // The scripted Yes must travel back to the worker as the return value of Show.
  dialogs.answers = {MessageAnswer::Yes};

  QThread* workedOn = nullptr;
  MessageAnswer answer = MessageAnswer::Ok;
  try {
    // The Error thrown inside the work is expected to come out of Run here, on the test's thread.
    busy.Run([&] {
      workedOn = QThread::currentThread();
      answer = messenger.Show(" Invalid Separator ", MessageIcon::None, MessageButtons::YesNo);
      throw Error(11, "My SQL Sever", "MySQL Sever can not be found at that host, please enter a valid host");
    });
    // Reached only when Run returned without throwing.
    ADD_FAILURE() << "nothing thrown";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 11);
    EXPECT_EQ(e.Source(), "My SQL Sever");
  }
  EXPECT_NE(workedOn, QThread::currentThread());
  EXPECT_EQ(shownOn, QThread::currentThread());
  EXPECT_EQ(answer, MessageAnswer::Yes);
  EXPECT_EQ(dialogs.messages,
            (std::vector<ShownMessage>{{" Invalid Separator ", MessageIcon::None, MessageButtons::YesNo}}));
  // A run that ended in an exception must still leave the window not busy.
  EXPECT_FALSE(busy.IsBusy());

  // On the window's thread itself it shows at once.
  dialogs.onMessage = nullptr;
  // Without the hook, the direct call only has to land in messages.
  messenger.Show("direct", MessageIcon::Information);
  EXPECT_EQ(dialogs.messages.back().text, "direct");
}

}  // namespace
