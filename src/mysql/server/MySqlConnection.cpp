/*
 * Wraps one client-library connection handle. The constructor initialises the library once per
 * process, sets protocol, timeouts, character set and TLS options on a fresh handle, connects, and
 * then refuses plain text for the stricter TLS modes. Each query method sends its text with
 * mysql_real_query and takes the result with mysql_store_result into a ResultGuard that frees it
 * on every exit, including a throw. Failures go through ThrowLastError, which reads the number and
 * text the handle holds for its last call.
 */
#include "mysql/server/MySqlConnection.h"

#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "mysql/server/MySqlError.h"

namespace tabulift {

namespace {

// mysql_init would initialise the library on first use, which is not safe
// when two threads connect at once.
void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Frees the result when the scope ends, also when ThrowLastError throws; a null result is allowed
// and left alone.
struct ResultGuard {
  MYSQL_RES* res;
  ~ResultGuard() {
    if (res) mysql_free_result(res);
  }
};

// Both TlsModeName and ParseTlsMode scan this one table, so a mode and its name are kept in a
// single place.
constexpr std::pair<TlsMode, const char*> kTlsModeNames[] = {
    {TlsMode::Disabled, "DISABLED"},
    {TlsMode::Preferred, "PREFERRED"},
    {TlsMode::Required, "REQUIRED"},
    {TlsMode::VerifyCa, "VERIFY_CA"},
    {TlsMode::VerifyIdentity, "VERIFY_IDENTITY"},
};

// Where Debian keeps the system's trusted CAs, hashed for OpenSSL.
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

// An empty setting becomes null, which the library reads as none given: no default database, no
// socket file.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

void SetTls(MYSQL* mysql, const TlsSettings& tls) {
  if (tls.Mode == TlsMode::Disabled) return;  // Connector/C 3.3 offers no TLS unless asked
  // Despite its name this only asks for TLS: the library still goes on in
  // plain text when the server offers none, which Preferred wants and the
  // stricter modes refuse once connected (see RefusePlainText).
  const my_bool on = 1;
  mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
  // With a CA file or folder the library checks the certificate's signature.
  if (!tls.Ca.empty())
    mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, tls.Ca.c_str());
  else if (tls.Mode == TlsMode::VerifyCa || tls.Mode == TlsMode::VerifyIdentity)
    mysql_optionsv(mysql, MYSQL_OPT_SSL_CAPATH, kSystemCaPath);
  if (!tls.Cert.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_CERT, tls.Cert.c_str());
  if (!tls.Key.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_KEY, tls.Key.c_str());
  // Only this mode also has the library check that the certificate names the host connected to.
  if (tls.Mode == TlsMode::VerifyIdentity) mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
}

}  // namespace

const char* TlsModeName(TlsMode mode) {
  for (const auto& [m, name] : kTlsModeNames)
    if (m == mode) return name;
  // Reached only for a value outside the table, such as an integer cast to TlsMode.
  return "PREFERRED";
}

std::optional<TlsMode> ParseTlsMode(std::string_view name) {
  for (const auto& [m, known] : kTlsModeNames) {
    const std::string_view k(known);
    // The length check comes first, so std::equal never reads past name; the table's names are all
    // upper case, so "verify_ca" matches VERIFY_CA.
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return a == std::toupper(static_cast<unsigned char>(b));
        }))
      return m;
  }
  return std::nullopt;
}

std::string Encryption::Describe() const {
  if (!Encrypted) return "not encrypted";
  return "encrypted (" + Version + ", " + Cipher + ")";
}

MySqlConnection::MySqlConnection(const ConnectionSettings& s) {
  InitLibraryOnce();
  mysql_ = mysql_init(nullptr);
  // A null handle from mysql_init means it could not allocate one.
  if (!mysql_) throw Error(error_kind::OutOfMemory, "MySQL", "Out of memory");

  // TCP is forced without a socket because the library would otherwise take the host "localhost"
  // as a request for its default socket.
  const unsigned protocol = s.Socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  const unsigned connectTimeout = s.ConnectTimeoutSeconds;
  const unsigned ioTimeout = s.ReadWriteTimeoutSeconds;
  // A server may ask the client for any local file after any statement when
  // the client allows LOAD DATA LOCAL; nothing here needs it.
  const unsigned localInfile = 0;
  mysql_optionsv(mysql_, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_optionsv(mysql_, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
  mysql_optionsv(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
  mysql_optionsv(mysql_, MYSQL_OPT_LOCAL_INFILE, &localInfile);
  // Set before connecting, so the session starts in utf8mb4 from the handshake on.
  mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  SetTls(mysql_, s.Tls);

  // Through a socket the host must be "localhost" or null for the library
  // to take the socket.
  const char* host = s.Socket.empty() ? s.Host.c_str() : "localhost";
  if (!mysql_real_connect(mysql_, host, s.User.c_str(), s.Password.c_str(), OrNull(s.Database),
                          static_cast<unsigned>(s.Port), OrNull(s.Socket), 0)) {
    // The number and text are read before mysql_close frees the handle they live in; the
    // destructor does not run for a throwing constructor, so the handle is closed here.
    MySqlError e(mysql_errno(mysql_), mysql_error(mysql_));
    mysql_close(mysql_);
    mysql_ = nullptr;
    throw e;
  }
  // Relies on the enum order: Required, VerifyCa and VerifyIdentity follow Preferred. Because
  // MYSQL_OPT_SSL_ENFORCE still lets a plain connection through, a null cipher here means no TLS.
  if (s.Tls.Mode >= TlsMode::Required && !mysql_get_ssl_cipher(mysql_)) {
    mysql_close(mysql_);
    mysql_ = nullptr;
    throw MySqlError(kTlsFailed, "TLS/SSL error: the server offers no encrypted connection");
  }
}

MySqlConnection::~MySqlConnection() {
  if (mysql_) mysql_close(mysql_);
}

Encryption MySqlConnection::EncryptionInUse() const {
  Encryption e;
  const char* cipher = mysql_get_ssl_cipher(mysql_);
  // No cipher means plain text, which is the default Encryption.
  if (!cipher) return e;
  e.Encrypted = true;
  e.Cipher = cipher;
  const char* version = nullptr;
  // When the library does not report a version, Version stays empty.
  if (mariadb_get_infov(mysql_, MARIADB_CONNECTION_TLS_VERSION, &version) == 0 && version) e.Version = version;
  return e;
}

void MySqlConnection::ThrowLastError() { ThrowClientError(mysql_errno(mysql_), mysql_error(mysql_)); }

void MySqlConnection::Execute(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) ThrowLastError();
  // Drain every result so the connection is ready for the next statement.
  do {
    // A null result with a field count of 0 is a statement without rows, such as an INSERT; a
    // nonzero count means the rows could not be read.
    ResultGuard r{mysql_store_result(mysql_)};
    if (!r.res && mysql_field_count(mysql_) != 0) ThrowLastError();
  } while (mysql_next_result(mysql_) == 0);
  if (mysql_errno(mysql_) != 0) ThrowLastError();
}

std::vector<std::string> MySqlConnection::QueryColumn(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) ThrowLastError();
  ResultGuard r{mysql_store_result(mysql_)};
  if (!r.res) {
    if (mysql_field_count(mysql_) != 0) ThrowLastError();
    return {};
  }
  std::vector<std::string> values;
  // mysql_store_result has already fetched every row, so the count is exact.
  values.reserve(mysql_num_rows(r.res));
  while (MYSQL_ROW row = mysql_fetch_row(r.res)) {
    const unsigned long* lengths = mysql_fetch_lengths(r.res);
    // The lengths keep values with zero bytes whole; a NULL and an empty string both come back
    // empty.
    values.emplace_back(row[0] ? std::string(row[0], lengths[0]) : std::string());
  }
  return values;
}

std::vector<std::pair<std::string, std::string>> MySqlConnection::QueryPairs(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) ThrowLastError();
  ResultGuard r{mysql_store_result(mysql_)};
  if (!r.res) {
    if (mysql_field_count(mysql_) != 0) ThrowLastError();
    return {};
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  // With fewer than two columns row[1] does not exist, so no row is read.
  if (mysql_num_fields(r.res) < 2) return pairs;
  while (MYSQL_ROW row = mysql_fetch_row(r.res)) {
    const unsigned long* lengths = mysql_fetch_lengths(r.res);
    pairs.emplace_back(row[0] ? std::string(row[0], lengths[0]) : std::string(),
                       row[1] ? std::string(row[1], lengths[1]) : std::string());
  }
  return pairs;
}

std::vector<std::string> MySqlConnection::ResultColumnNames(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) ThrowLastError();
  ResultGuard r{mysql_store_result(mysql_)};
  if (!r.res) {
    if (mysql_field_count(mysql_) != 0) ThrowLastError();
    return {};
  }
  std::vector<std::string> names;
  const unsigned n = mysql_num_fields(r.res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(r.res);
  // name_length is used rather than searching for a terminating zero.
  for (unsigned i = 0; i < n; ++i) names.emplace_back(fields[i].name, fields[i].name_length);
  return names;
}

void MySqlConnection::SetAutocommit(bool on) {
  if (mysql_autocommit(mysql_, on ? 1 : 0) != 0) ThrowLastError();
}

std::string MySqlConnection::Info() {
  const char* info = mysql_info(mysql_);
  // mysql_info gives null after statements it has no note for.
  return info ? info : "";
}

void MySqlConnection::Commit() {
  if (mysql_commit(mysql_) != 0) ThrowLastError();
}

void MySqlConnection::Rollback() {
  if (mysql_rollback(mysql_) != 0) ThrowLastError();
}

unsigned MySqlConnection::WarningCount() { return mysql_warning_count(mysql_); }

std::string MySqlConnection::FirstWarning() {
  // Level, Code, Message: the message is what the user needs.
  constexpr std::string_view kShow = "SHOW WARNINGS LIMIT 1";
  // Failures here return empty rather than throwing, so reading a warning never raises an error of
  // its own.
  if (mysql_real_query(mysql_, kShow.data(), kShow.size()) != 0) return {};
  ResultGuard r{mysql_store_result(mysql_)};
  if (!r.res || mysql_num_fields(r.res) < 3) return {};
  MYSQL_ROW row = mysql_fetch_row(r.res);
  // No row, or a NULL message, also gives empty.
  if (!row || !row[2]) return {};
  return std::string(row[2], mysql_fetch_lengths(r.res)[2]);
}

}  // namespace tabulift
