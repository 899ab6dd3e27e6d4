/*
 * Forwards a message to `target_` on this object's thread, blocking the calling thread until the
 * answer comes back; on that thread it calls directly.
 */
#include "wizard/GuiThreadMessenger.h"

#include <QThread>

namespace tabulift::wizard {

MessageAnswer GuiThreadMessenger::Show(const std::string& text, MessageIcon icon, MessageButtons buttons) {
  if (QThread::currentThread() == thread()) return target_.Show(text, icon, buttons);
  MessageAnswer answer = MessageAnswer::Ok;
  // The lambda captures by reference, which works because BlockingQueuedConnection keeps this
  // frame alive until it has run.
  QMetaObject::invokeMethod(
      this, [&] { answer = target_.Show(text, icon, buttons); }, Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace tabulift::wizard
