#pragma once

// Fakes that keep what the core reports, for tests to compare.

#include <cstdint>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "common/Progress.h"

namespace tabulift::test_support {

// Keeps every message shown; answers Ok.
class RecordingMessenger : public Messenger {
 public:
  struct Message {
    std::string text;
    MessageIcon icon;
  };
  MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override;

  std::vector<Message> messages;
};

// Keeps both bars: every call in order as text ("overall max 2", "overall 1",
// "table max 5", "table 3", "total rows 9", "begin `T` 5"), and the table bar's maximum, last value and
// values apart. A run that steps the table bar for every row may leave those
// steps out of calls.
class RecordingProgress : public Progress {
 public:
  enum class RowSteps { InCalls, Apart };
  explicit RecordingProgress(RowSteps rowSteps = RowSteps::InCalls) : rowSteps_(rowSteps) {}

  void SetOverallMaximum(int64_t v) override;
  void SetOverallValue(int64_t v) override;
  void SetTableMaximum(int64_t v) override;
  void SetTableValue(int64_t v) override;
  void SetTotalRows(int64_t v) override;
  void BeginTable(const std::string& table, int64_t rows) override;

  std::vector<std::string> calls;
  int64_t maximum = -1;
  int64_t value = -1;
  std::vector<int64_t> values;

 private:
  RowSteps rowSteps_;
};

}  // namespace tabulift::test_support
