#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wizard/ColumnsDialog.h"
#include "wizard/Dialogs.h"

namespace tabulift::wizard::fakes {

struct ShownMessage {
  std::string text;
  MessageIcon icon;
  MessageButtons buttons;
  friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const ShownMessage& m) {
  return os << '"' << m.text << "\" icon " << static_cast<int>(m.icon) << " buttons " << static_cast<int>(m.buttons);
}

// Records what the user would see and answers from a script. A question
// (Yes/No) without a scripted answer fails the test.
class ScriptedDialogs : public Dialogs {
 public:
  MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override {
    messages.push_back({text, icon, buttons});
    if (onMessage) onMessage();
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return MessageAnswer::No;
    }
    const MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
  }

  // Takes the scripted answers in turn until one passes the box's check, as
  // a user retypes a refused name; the refused ones are kept with the reason
  // shown. No answer left: the user cancels.
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& initial,
                       const InputCheck& check) override {
    inputs.push_back({prompt, title, initial});
    if (inputAnswers.empty()) ADD_FAILURE() << "unexpected input box: " << prompt;
    while (!inputAnswers.empty()) {
      std::string a = inputAnswers.front();
      inputAnswers.pop_front();
      const std::string why = check ? check(a) : std::string();
      if (why.empty()) return a;
      refusals.push_back({a, why});
    }
    return {};
  }

  void EndProgram() override { ++endProgramCalls; }
  void OpenUrl(const std::string& url) override { urls.push_back(url); }

  // Records the choice the dialog starts with and answers the next scripted
  // one; none left: the user cancels.
  bool ConnectionOptions(ConnectionChoice& choice) override {
    connectionRequests.push_back(choice);
    if (connectionAnswers.empty()) return false;
    choice = connectionAnswers.front();
    connectionAnswers.pop_front();
    return true;
  }
  std::vector<ConnectionChoice> connectionRequests;

  // Builds the real Columns dialog and lets the next scripted step set its
  // controls, as the user would, and answer; none left: the user cancels.
  // OK as the dialog takes it: refused choices keep it open, which here is a
  // cancel with the reason kept in columnsRefusals.
  using ColumnsStep = std::function<ColumnsAnswer(ColumnsDialog&)>;
  ColumnsAnswer Columns(ColumnsRequest& request) override {
    columnsRequests.push_back(request);
    if (columnsSteps.empty()) return ColumnsAnswer::Cancel;
    ColumnsDialog dialog(request);
    const ColumnsStep step = columnsSteps.front();
    columnsSteps.pop_front();
    const ColumnsAnswer answer = step(dialog);
    if (answer == ColumnsAnswer::Cancel) return answer;
    if (answer == ColumnsAnswer::Ok) {
      dialog.accept();
      if (dialog.result() != QDialog::Accepted) {
        columnsRefusals.push_back(dialog.lblProblem->text().toStdString());
        return ColumnsAnswer::Cancel;
      }
    }
    request.choices = dialog.Choices();
    return answer;
  }
  std::vector<ColumnsRequest> columnsRequests;
  std::deque<ColumnsStep> columnsSteps;
  std::vector<std::string> columnsRefusals;
  std::deque<ConnectionChoice> connectionAnswers;

  std::vector<ShownMessage> messages;
  std::deque<MessageAnswer> answers;
  std::function<void()> onMessage;

  struct Input {
    std::string prompt, title, initial;
  };
  std::vector<Input> inputs;
  std::deque<std::string> inputAnswers;
  struct Refusal {
    std::string answer, why;
  };
  std::vector<Refusal> refusals;

  std::vector<FileDialogRequest> fileRequests;
  // nullopt: the user cancels.
  std::deque<std::optional<std::string>> fileAnswers;

  int endProgramCalls = 0;
  std::vector<std::string> urls;

 protected:
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) {
      ADD_FAILURE() << "unexpected file dialog: " << request.title;
      return std::nullopt;
    }
    std::optional<std::string> a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
  }
};

}  // namespace tabulift::wizard::fakes
