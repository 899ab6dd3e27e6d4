#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The client library's handle, declared as <mysql.h> does, so that users of
// this header need not see the client headers.
typedef struct st_mysql MYSQL;

namespace tabulift {

class MySqlStatement;

// How much of TLS a connection asks for, as the mysql client's --ssl-mode.
enum class TlsMode {
  Disabled,        // plain text
  Preferred,       // TLS when the server offers it, else plain text
  Required,        // TLS or no connection; the certificate is checked only when a CA is given
  VerifyCa,        // TLS with a certificate signed by the CA (or a system CA)
  VerifyIdentity,  // as VerifyCa, and the certificate names the host connected to
};

// The mode's name on the command line and in option files ("VERIFY_CA"), and
// back, in any letter case; nullopt for a name that is none of them.
const char* TlsModeName(TlsMode mode);
std::optional<TlsMode> ParseTlsMode(std::string_view name);

struct TlsSettings {
  TlsMode Mode = TlsMode::Preferred;
  std::string Ca;    // file of trusted CA certificates; empty: the system's, for the verifying modes
  std::string Cert;  // client certificate file, for accounts that require one
  std::string Key;   // its private key file

  friend bool operator==(const TlsSettings&, const TlsSettings&) = default;
};

// The native number (CR_SSL_CONNECTION_ERROR) of a connection refused because
// TLS could not be set up as its mode asks.
constexpr unsigned kTlsFailed = 2026;

// What protected a connection once it was open.
struct Encryption {
  bool Encrypted = false;
  std::string Version;  // "TLSv1.3"
  std::string Cipher;   // "TLS_AES_256_GCM_SHA384"

  // "encrypted (TLSv1.3, TLS_AES_256_GCM_SHA384)" or "not encrypted".
  std::string Describe() const;
};

// Where and as whom to connect. Every value goes to the client library as its
// own argument, so none of them can change what another one means.
struct ConnectionSettings {
  std::string Host;
  int Port = 3306;
  std::string User;
  std::string Password;
  std::string Database;  // empty: connect without a default database
  // A local socket file: when set, the connection goes through it and Host
  // and Port are not used. Else TCP, also for the host "localhost".
  std::string Socket;
  TlsSettings Tls;
  unsigned ConnectTimeoutSeconds = 5;
  // Long enough for a drop or a commit of a big table, short enough that a
  // server that stops answering does not hang the run for good.
  unsigned ReadWriteTimeoutSeconds = 60;
};

// One open connection to a MySQL or MariaDB server over TCP or a local
// socket, with the connection character set utf8mb4. A TLS mode that cannot
// be met fails the connection; it never falls back to plain text. Closed when destroyed. Every failure is a
// MySqlError carrying the client's or server's own number and text.
class MySqlConnection {
 public:
  explicit MySqlConnection(const ConnectionSettings& settings);
  ~MySqlConnection();
  MySqlConnection(const MySqlConnection&) = delete;
  MySqlConnection& operator=(const MySqlConnection&) = delete;

  // Runs one statement and discards any result.
  void Execute(std::string_view sql);
  // Runs one statement and returns the first column of every row (a NULL
  // comes back as an empty string).
  std::vector<std::string> QueryColumn(std::string_view sql);
  // The first two columns of every row, as name and value.
  std::vector<std::pair<std::string, std::string>> QueryPairs(std::string_view sql);
  // The column names of a query's result, in order, without reading rows.
  std::vector<std::string> ResultColumnNames(std::string_view sql);

  void SetAutocommit(bool on);
  void Commit();
  void Rollback();

  // Warnings of the last statement.
  unsigned WarningCount();
  // The text of the first warning of the last statement; empty when there is
  // none or it cannot be read.
  std::string FirstWarning();

  // The server's note on the last statement ("Records: 5  Duplicates: 2
  // Warnings: 0" after a multi-row INSERT); empty when there is none.
  std::string Info();
  // Whether and how the connection is encrypted.
  Encryption EncryptionInUse() const;

  MYSQL* Handle() { return mysql_; }
  [[noreturn]] void ThrowLastError();

 private:
  MYSQL* mysql_ = nullptr;
};

}  // namespace tabulift
