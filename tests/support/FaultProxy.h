#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tabulift::test_support {

// A TCP relay in front of a MySQL server (plain text protocol: connect with
// TLS disabled), for the faults a network or a server gives, but not on cue:
// once armed, the next client packet of the chosen kind meets its fault.
//  LoseAnswer: the server gets the statement and does it; its answer is
//    dropped and the connection broken, as when a node dies right after a
//    commit.
//  RefuseCommits: a COMMIT reaches the server as ROLLBACK and its client gets
//    `error` instead; every later COMMIT on that connection too. Armed for
//    an Execute, the statement goes through and marks its connection, whose
//    COMMITs are refused from then on.
class FaultProxy {
 public:
  enum class Fault { LoseAnswer, RefuseCommits };
  enum class Kind { Commit, Execute };  // COM_QUERY "COMMIT", COM_STMT_(BULK_)EXECUTE

  FaultProxy(const std::string& host, int port);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  int Port() const { return port_; }
  // Safe from any thread, also while a statement is in flight.
  void Arm(Fault fault, Kind kind, unsigned error = 1030,
           std::string message = "Got error 28 \"No space left on device\" from storage engine InnoDB");
  // The same, for the first packet of the kind that holds `bytes`: one
  // connection of several chosen by what it sends.
  void ArmWhereHeld(Fault fault, Kind kind, std::string bytes);
  // Packets that met the fault.
  int Hits() const { return hits_; }
  // Commands clients sent with this command byte (0x17 COM_STMT_EXECUTE,
  // 0xfa COM_STMT_BULK_EXECUTE, ...).
  int Commands(uint8_t command) const { return commands_[command]; }

 private:
  struct Link;
  void Accept();
  void Relay(Link* link);
  void Answer(Link* link);
  static bool Matches(const std::vector<uint8_t>& packet, Kind kind);

  std::string host_;
  int serverPort_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> closing_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<Link*> links_;
  std::atomic<bool> armed_{false};
  Fault fault_ = Fault::LoseAnswer;
  Kind kind_ = Kind::Commit;
  unsigned error_ = 0;
  std::string message_;
  std::string holding_;  // bytes the packet must hold; empty: any
  std::atomic<int> hits_{0};
  std::array<std::atomic<int>, 256> commands_{};
};

}  // namespace tabulift::test_support
