/*
 * Records what the core reports: each message with its icon, answered Ok whatever the buttons, and
 * each progress call as a line of text in call order.
 */
#include "support/Recording.h"

namespace tabulift::test_support {

MessageAnswer RecordingMessenger::Show(const std::string& text, MessageIcon icon, MessageButtons) {
  messages.push_back({text, icon});
  return MessageAnswer::Ok;
}

void RecordingProgress::SetOverallMaximum(int64_t v) { calls.push_back("overall max " + std::to_string(v)); }

void RecordingProgress::SetOverallValue(int64_t v) { calls.push_back("overall " + std::to_string(v)); }

void RecordingProgress::SetTableMaximum(int64_t v) {
  calls.push_back("table max " + std::to_string(v));
  maximum = v;
}

void RecordingProgress::SetTableValue(int64_t v) {
  // Under RowSteps::Apart a table step stays out of calls but still updates value and values, so
  // per-row steps do not swamp the log.
  if (rowSteps_ == RowSteps::InCalls) calls.push_back("table " + std::to_string(v));
  value = v;
  values.push_back(v);
}

void RecordingProgress::SetTotalRows(int64_t v) { calls.push_back("total rows " + std::to_string(v)); }

void RecordingProgress::BeginTable(const std::string& table, int64_t rows) {
  calls.push_back("begin `" + table + "` " + std::to_string(rows));
}

}  // namespace tabulift::test_support
