#pragma once

namespace tabulift::test_support {

// A loopback port held for the test: closed (bound, not listening) or silent
// (listening: the kernel accepts connections that never hear a word); from
// `lowest` up when given, else any free one.
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening, int lowest = 0);
  ~LoopbackPort();
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace tabulift::test_support
