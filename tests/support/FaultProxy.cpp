/*
 * Relays each accepted loopback connection to the MySQL server with two threads per connection:
 * one passes client packets whole, the other passes server packets whole, so a single statement
 * and the answer to it can be altered. Arm or ArmWhereHeld store a fault under the mutex. The
 * client-to-server thread tests each packet against it, disarms on the first match and sets flags
 * on that connection's Link. The server-to-client thread consumes those flags on the next packet
 * the server sends: it either breaks both sides or replaces that packet with an error built from
 * the armed number and text.
 */
#include "support/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tabulift::test_support {

// One client connection and its server connection.
struct FaultProxy::Link {
  // Socket descriptors, -1 until Accept fills them; they are closed only in the destructor, after
  // both threads of the link are joined.
  int client = -1, server = -1;
  // up runs Relay (client to server), down runs Answer (server to client).
  std::thread up, down;
  // Written by Relay and read by Answer without the mutex, hence atomic; swallowNext and
  // answerNext are one-shot and reset by exchange(false) when used, while refusing stays set for
  // the life of the connection.
  std::atomic<bool> refusing{false};     // every COMMIT of this connection is refused
  std::atomic<bool> swallowNext{false};  // the server's next answer is dropped, the link broken
  std::atomic<bool> answerNext{false};   // the server's next answer is replaced by the error
};

namespace {

// Loops because send may write fewer bytes than asked; MSG_NOSIGNAL turns a write to a closed peer
// into an error return instead of SIGPIPE, and an error or a zero return gives false.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Loops until exactly size bytes arrived; a closed peer (0) or an error gives false, which ends
// the relay loops.
bool ReadAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// One protocol packet: 3 bytes of length, the sequence number, the payload.
bool ReadPacket(int fd, std::vector<uint8_t>& packet) {
  packet.resize(4);
  if (!ReadAll(fd, packet.data(), 4)) return false;
  // Little-endian 24-bit length: bytes 2c 01 00 give 0x12c = 300 payload bytes, so the packet
  // grows to 304.
  const size_t length = packet[0] | (packet[1] << 8) | (packet[2] << 16);
  packet.resize(4 + length);
  return ReadAll(fd, packet.data() + 4, length);
}

// The 9-byte payload of COM_QUERY plus ROLLBACK gives the header 09 00 00 and then the sequence
// byte; callers pass the replaced packet's sequence so both ends see the number they expect.
std::vector<uint8_t> Packet(uint8_t sequence, const std::string& payload) {
  std::vector<uint8_t> p{static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8),
                         static_cast<uint8_t>(payload.size() >> 16), sequence};
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

}  // namespace

// Binds loopback port 0 so the kernel picks a free port, read back with getsockname for Port();
// clients connect there instead of to host and port.
FaultProxy::FaultProxy(const std::string& host, int port) : host_(host), serverPort_(port) {
  listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  ::listen(listen_, 16);
  // Started last, once the listening socket and port_ exist, since Accept uses listen_ at once.
  acceptor_ = std::thread([this] { Accept(); });
}

// closing_ is set first so Accept leaves its loop; shutting the listening socket down wakes a
// blocked accept, which then fails, so after the join no new Link is added.
FaultProxy::~FaultProxy() {
  closing_ = true;
  ::shutdown(listen_, SHUT_RDWR);
  ::close(listen_);
  acceptor_.join();
  std::lock_guard lock(mutex_);
  // Shutting both sockets down makes the blocked reads of the link's two threads fail and end
  // their loops; the descriptors are closed only after the joins so neither thread meets a reused
  // descriptor number.
  for (Link* link : links_) {
    ::shutdown(link->client, SHUT_RDWR);
    ::shutdown(link->server, SHUT_RDWR);
    link->up.join();
    link->down.join();
    ::close(link->client);
    ::close(link->server);
    delete link;
  }
}

// Replaces any earlier arming; the cleared holding_ lets any packet of the kind match. armed_ is
// set last, under the mutex that Relay also holds while testing it.
void FaultProxy::Arm(Fault fault, Kind kind, unsigned error, std::string message) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  kind_ = kind;
  error_ = error;
  message_ = std::move(message);
  holding_.clear();
  armed_ = true;
}

// Like Arm with the default error number and text, but a packet matches only when it contains
// bytes somewhere.
void FaultProxy::ArmWhereHeld(Fault fault, Kind kind, std::string bytes) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  kind_ = kind;
  error_ = 1030;
  message_ = "Got error 28 \"No space left on device\" from storage engine InnoDB";
  holding_ = std::move(bytes);
  armed_ = true;
}

// One Link per accepted client, each with a new server connection; a client whose server connect
// fails is closed at once and the loop goes on.
void FaultProxy::Accept() {
  while (!closing_) {
    const int client = ::accept(listen_, nullptr, nullptr);
    // accept fails once the destructor shuts the listening socket down, which ends this thread.
    if (client < 0) return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(serverPort_));
    ::inet_pton(AF_INET, host_ == "localhost" ? "127.0.0.1" : host_.c_str(), &a.sin_addr);
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(client);
      ::close(server);
      continue;
    }
    auto* link = new Link;
    link->client = client;
    link->server = server;
    // Registered and started under the mutex, so the destructor, walking links_ under it, never
    // sees a Link whose threads are not yet assigned.
    std::lock_guard lock(mutex_);
    links_.push_back(link);
    link->up = std::thread([this, link] { Relay(link); });
    link->down = std::thread([this, link] { Answer(link); });
  }
}

// p[4] is the command byte after the 4-byte header. COMMIT matches only as COM_QUERY (0x03) with
// exactly those six letters, 11 bytes in all, so commit in lowercase or with trailing text does
// not match.
bool FaultProxy::Matches(const std::vector<uint8_t>& p, Kind kind) {
  if (p.size() < 5) return false;
  if (kind == Kind::Execute) return p[4] == 0x17 || p[4] == 0xfa;  // also COM_STMT_BULK_EXECUTE
  static const std::string kCommit = "COMMIT";
  return p[4] == 0x03 && p.size() == 5 + kCommit.size() && std::memcmp(&p[5], kCommit.data(), kCommit.size()) == 0;
}

// Client to server: packets one by one, so that a statement can be told.
void FaultProxy::Relay(Link* link) {
  std::vector<uint8_t> packet;
  while (ReadPacket(link->client, packet)) {
    // A command opens a sequence of its own; the handshake's answer does not.
    if (packet.size() > 4 && packet[3] == 0) ++commands_[packet[4]];
    // refuse rewrites this packet; lose lets it through and breaks the link on its answer.
    bool refuse = false, lose = false;
    {
      std::lock_guard lock(mutex_);
      // Once a link refuses, each COMMIT on it is rewritten whatever is armed, and other packets
      // pass unchanged.
      if (link->refusing) {
        refuse = Matches(packet, Kind::Commit);
      } else if (armed_ && Matches(packet, kind_) &&
                 std::search(packet.begin(), packet.end(), holding_.begin(), holding_.end()) != packet.end()) {
        // Disarmed at the first match, so one arming hits one packet on one connection, whichever
        // link's Relay thread gets there first.
        armed_ = false;
        if (fault_ == Fault::RefuseCommits) {
          link->refusing = true;
          // Armed for Execute, the execute packet is not COMMIT, so refuse stays false and it
          // passes; only later COMMITs on the link are refused.
          refuse = Matches(packet, Kind::Commit);
        } else {
          lose = true;
        }
      }
    }
    if (refuse) {
      ++hits_;
      // The server gets ROLLBACK with the same sequence number and answers it; Answer replaces
      // that answer with the error, so the client sees a failed COMMIT while the server rolled
      // back.
      link->answerNext = true;
      packet = Packet(packet[3], std::string(1, '\x03') + "ROLLBACK");
    } else if (lose) {
      ++hits_;
      // The statement still reaches the server unchanged; only its answer is lost.
      link->swallowNext = true;
    }
    if (!WriteAll(link->server, packet.data(), packet.size())) break;
  }
  ::shutdown(link->server, SHUT_RDWR);
}

// Server to client: after the handshake every answer is a run of packets;
// a fault acts on the first packet of the next answer.
void FaultProxy::Answer(Link* link) {
  std::vector<uint8_t> packet;
  while (ReadPacket(link->server, packet)) {
    // exchange consumes the flag so only the first packet after it acts; the answer is dropped and
    // both sides shut down, which ends Relay too.
    if (link->swallowNext.exchange(false)) {
      ::shutdown(link->client, SHUT_RDWR);
      ::shutdown(link->server, SHUT_RDWR);
      return;
    }
    if (link->answerNext.exchange(false)) {
      // Error payload: 0xff, the error number as two little-endian bytes, then # and SQL state
      // HY000, then the text; 1030 gives the bytes ff 06 04.
      std::string payload = "\xff";
      unsigned error;
      std::string message;
      {
        // Copied under the mutex since Arm may change them from a test thread meanwhile.
        std::lock_guard lock(mutex_);
        error = error_;
        message = message_;
      }
      payload += static_cast<char>(error & 0xff);
      payload += static_cast<char>(error >> 8);
      payload += "#HY000" + message;
      // The replacement keeps the sequence number of the server packet it stands for.
      packet = Packet(packet[3], payload);
    }
    if (!WriteAll(link->client, packet.data(), packet.size())) break;
  }
  ::shutdown(link->client, SHUT_RDWR);
}

}  // namespace tabulift::test_support
