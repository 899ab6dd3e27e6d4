#include "sources/csv/LineSkipper.h"

#include <cstring>

namespace tabulift {

void LineSkipper::Rewind() {
  text_.Rewind();
  started_ = false;
  pending_.clear();
  pendingAt_ = 0;
}

void LineSkipper::Skip() {
  started_ = true;
  left_ = lines_;
  bool afterCr = false;  // the last line ended with CR: an LF next belongs to it
  char chunk[64 * 1024];
  while (true) {
    const size_t got = text_.Read(chunk, sizeof chunk);
    size_t p = 0;
    if (afterCr && left_ == 0) {
      if (got > 0 && chunk[0] == '\n') p = 1;
      pending_.assign(chunk + p, got - p);
      return;
    }
    for (; p < got && left_ > 0; ++p) {
      if (afterCr) {
        afterCr = false;
        if (chunk[p] == '\n') continue;
      }
      if (chunk[p] == '\n') {
        --left_;
      } else if (chunk[p] == '\r') {
        --left_;
        afterCr = true;
      }
    }
    if (left_ == 0) {
      if (afterCr && p == got && got == sizeof chunk) continue;  // the LF may be in the next chunk
      if (afterCr && p < got && chunk[p] == '\n') ++p;
      pending_.assign(chunk + p, got - p);
      return;
    }
    if (got < sizeof chunk) return;  // fewer lines than asked: nothing is left
  }
}

size_t LineSkipper::Read(char* dst, size_t n) {
  if (lines_ <= 0) return text_.Read(dst, n);
  if (!started_) Skip();
  size_t copied = 0;
  if (pendingAt_ < pending_.size()) {
    copied = std::min(n, pending_.size() - pendingAt_);
    std::memcpy(dst, pending_.data() + pendingAt_, copied);
    pendingAt_ += copied;
    if (copied == n) return n;
  }
  if (left_ > 0) return copied;
  return copied + text_.Read(dst + copied, n - copied);
}

}  // namespace tabulift
