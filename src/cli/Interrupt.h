#pragma once

#include <csignal>

#include "common/StopRequest.h"

namespace tabulift::cli {

// While alive, Ctrl-C (SIGINT) or SIGTERM raises `stop`: the run ends after
// the row or batch in hand and says what it stored. A second signal ends the
// program at once, as if no handler had been set.
class StopOnInterrupt {
 public:
  explicit StopOnInterrupt(StopRequest& stop);
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

}  // namespace tabulift::cli
