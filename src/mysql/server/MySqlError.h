#pragma once

#include <string>

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

// A failure that the MySQL client or server reported with its own error
// number (mysql_errno): Number() is that native number. Every reaction to a
// server failure is decided by it; a plain Error is a failure without one.
class MySqlError : public Error {
 public:
  MySqlError(unsigned native, std::string description)
      : Error(static_cast<long>(native), "MySQL", std::move(description)) {}

  unsigned Native() const { return static_cast<unsigned>(Number()); }
};

// Raises what the client last reported: a MySqlError with its native number,
// or a plain Error when the client failed without one.
[[noreturn]] inline void ThrowClientError(unsigned native, const char* text) {
  if (native == 0) throw Error(error_kind::ClientFailed, "MySQL", "The MySQL client failed without an error number.");
  throw MySqlError(native, text);
}

}  // namespace tabulift
