/*
 * Takes a loopback TCP port for a test, either one the kernel picks or the first that binds from
 * lowest up, and may listen on it; the socket is held until destruction.
 */
#include "support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tabulift::test_support {

LoopbackPort::LoopbackPort(bool listening, int lowest) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int port = lowest; port < lowest + 2000; ++port) {
    a.sin_port = htons(static_cast<uint16_t>(port));
    // With lowest 0 the first bind is to port 0, so the kernel chooses and the loop stops after
    // one try; otherwise up to 2000 ports are tried.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || lowest == 0) break;
  }
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  if (listening) listen(fd_, 8);
}

LoopbackPort::~LoopbackPort() { close(fd_); }

}  // namespace tabulift::test_support
