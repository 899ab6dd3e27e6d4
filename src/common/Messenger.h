#pragma once

#include <string>

namespace tabulift {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// The one way the core (and the wizard) shows a message to the user. The
// wizard answers with a message box, the command line prints to stderr, tests
// record the message and script the answer.
class Messenger {
 public:
  virtual ~Messenger() = default;
  virtual MessageAnswer Show(const std::string& text, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::Ok) = 0;
};

// Drops every message; answers Ok or Yes.
class SilentMessenger : public Messenger {
 public:
  MessageAnswer Show(const std::string&, MessageIcon, MessageButtons buttons) override {
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
  }
};

}  // namespace tabulift
