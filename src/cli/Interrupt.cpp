#include "cli/Interrupt.h"

#include <atomic>

namespace tabulift::cli {

namespace {

std::atomic<StopRequest*> interrupted{nullptr};
static_assert(std::atomic<StopRequest*>::is_always_lock_free);

void OnInterrupt(int) {
  // Both back to their defaults (signal() is safe here): a second one kills.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (StopRequest* stop = interrupted.load()) stop->Raise();
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(StopRequest& stop) {
  interrupted = &stop;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // A server call under way goes on; the run looks at the request after it.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
}

StopOnInterrupt::~StopOnInterrupt() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  interrupted = nullptr;
}

}  // namespace tabulift::cli
