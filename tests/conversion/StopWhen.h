#pragma once

#include <cstdint>

#include "common/Progress.h"
#include "common/StopRequest.h"

namespace tabulift::test {

// Raises the stop request once the table bar, or the overall bar, reaches a
// value (-1: never), as a user pressing Cancel at that moment would.
struct StopWhen : Progress {
  StopRequest& stop;
  int64_t tableValue, overallValue;
  StopWhen(StopRequest& s, int64_t table, int64_t overall) : stop(s), tableValue(table), overallValue(overall) {}
  void SetTableValue(int64_t v) override {
    if (v == tableValue) stop.Raise();
  }
  void SetOverallValue(int64_t v) override {
    if (v == overallValue) stop.Raise();
  }
};

}  // namespace tabulift::test
