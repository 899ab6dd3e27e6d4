#pragma once

#include <string>

#include "common/Error.h"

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

}  // namespace tabulift
