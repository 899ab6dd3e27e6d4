#pragma once

#include <atomic>

namespace tabulift {

// Asks a running conversion to stop. Raised from any thread, or from a signal
// handler (a lock-free atomic store); the writers look at it between rows or
// batches, so the work ends after the row or batch in hand and says where.
class StopRequest {
 public:
  void Raise() noexcept { raised_.store(true, std::memory_order_relaxed); }
  bool Raised() const noexcept { return raised_.load(std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> raised_{false};
};

}  // namespace tabulift
