#pragma once

#include <QObject>

#include "common/Messenger.h"

namespace tabulift::wizard {

// Shows messages of work running off the window's thread: each one is handed
// to `target` on the thread this object was made on, and the caller waits for
// the answer. On that thread itself it calls `target` directly.
class GuiThreadMessenger : public QObject, public Messenger {
 public:
  explicit GuiThreadMessenger(Messenger& target, QObject* parent = nullptr) : QObject(parent), target_(target) {}

  MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons = MessageButtons::Ok) override;

 private:
  Messenger& target_;
};

}  // namespace tabulift::wizard
