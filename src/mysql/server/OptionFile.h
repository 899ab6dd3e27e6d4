#pragma once

#include <optional>
#include <string>

#include "mysql/server/MySqlConnection.h"

namespace tabulift {

// Connection settings from a MySQL option file, each set only when the file
// gives it.
struct OptionFileSettings {
  std::optional<std::string> Host, User, Password, Socket, SslCa, SslCert, SslKey;
  std::optional<int> Port;
  std::optional<TlsMode> SslMode;
};

// Reads the [client], [client-server] and [tabulift] groups of an option
// file as the mariadb client does (later groups and lines win; !include and
// !includedir followed), and of the files it includes. Keys may be written
// with '-' or '_' and a "loose-" prefix; other keys are ignored. ssl-mode
// takes the mysql client's names; without it, ssl-verify-server-cert means
// VERIFY_IDENTITY and skip-ssl or ssl=0 DISABLED. Throws Error when the file
// cannot be read or a port or ssl-mode value is not one. Values are never put
// into the errors, so a password cannot show through them.
OptionFileSettings ReadOptionFile(const std::string& path);

// The user's own option file, ~/.my.cnf, when there is one.
std::optional<std::string> UserOptionFile();

}  // namespace tabulift
