#pragma once

#include <string>
#include <vector>

#include "common/Messenger.h"

namespace tabulift::test {

// Keeps every message shown and answers Ok.
class RecordingMessenger : public Messenger {
 public:
  struct Message {
    std::string text;
    MessageIcon icon;
  };
  MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons) override {
    messages.push_back({text, icon});
    return MessageAnswer::Ok;
  }
  std::vector<Message> messages;
};

}  // namespace tabulift::test
