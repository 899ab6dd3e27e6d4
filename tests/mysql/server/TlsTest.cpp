/*
 * Runs against the live test server to check how connections are encrypted. The Tls fixture adds
 * to LiveServerTest the paths of two certificate authorities and the port of a server without TLS,
 * all read from the environment. Each test sets the TLS mode, certificate files, host, port or
 * socket on a MySqlDatabase, connects, and then checks LastEncryption, the server's own view of
 * the session, or the error number and the start of the error message.
 */
#include <cstdlib>

#include "ServerFixture.h"
#include "common/Error.h"
#include "mysql/server/MySqlError.h"

using namespace tabulift;
using namespace tabulift::test;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The test server's certificate authorities and accounts (scripts/local-mariadb.sh).
class Tls : public LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    // When the base setup skipped or failed, there is no database to work with, so the TLS
    // settings are not read.
    if (IsSkipped() || HasFatalFailure()) return;
    ca_ = Env("TABULIFT_TEST_MYSQL_TLS_CA");
    otherCa_ = Env("TABULIFT_TEST_MYSQL_TLS_OTHER_CA");
    // atoi gives 0 for an empty or non-numeric value, and the assertion below treats that as
    // missing setup.
    plainPort_ = std::atoi(Env("TABULIFT_TEST_MYSQL_PLAIN_PORT").c_str());
    ASSERT_FALSE(ca_.empty() || otherCa_.empty() || plainPort_ == 0) << "the test script made no TLS setup";
  }

  // What the server itself says protects the session: its cipher, empty for plain text.
  static std::string ServerSideCipher(MySqlConnection& con) {
    const auto v = con.QueryColumn(
        "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'SSL_CIPHER'");
    return v.empty() ? "<none>" : v[0];
  }

  std::string ca_, otherCa_;
  int plainPort_ = 0;
};

}  // namespace

TEST_F(Tls, EachModeConnectsAsItPromisesAndSaysHow) {
  struct Case {
    TlsMode mode;
    std::string ca;
    bool encrypted;
  };
  // Preferred and Required need no CA. The two verifying modes get the test CA so that the check
  // can succeed.
  const Case cases[] = {
      {TlsMode::Disabled, "", false}, {TlsMode::Preferred, "", true},       {TlsMode::Required, "", true},
      {TlsMode::VerifyCa, ca_, true}, {TlsMode::VerifyIdentity, ca_, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TlsModeName(c.mode));
    db_->Tls.Mode = c.mode;
    db_->Tls.Ca = c.ca;
    auto con = db_->OpenConnection(true);
    const Encryption& e = db_->LastEncryption();
    EXPECT_EQ(e.Encrypted, c.encrypted);
    // The cipher the client reports must be the one the server reports for the same session.
    EXPECT_EQ(ServerSideCipher(*con), c.encrypted ? e.Cipher : "");
    if (c.encrypted) {
      // rfind at position 0 returns 0 only when the version starts with TLSv1.
      EXPECT_EQ(e.Version.rfind("TLSv1.", 0), 0u) << e.Version;
      EXPECT_EQ(e.Describe(), "encrypted (" + e.Version + ", " + e.Cipher + ")");
    } else {
      EXPECT_EQ(e.Describe(), "not encrypted");
    }
  }
}

// A mode that cannot be met fails with the reason, and nothing is sent in
// plain text instead.
TEST_F(Tls, AModeThatCannotBeMetFailsWithTheReason) {
  struct Case {
    const char* what;
    std::string host;
    int port;
    TlsMode mode;
    std::string ca;
    const char* says;
  };
  const Case cases[] = {
      {"CA that signed nothing of the server", env_.host, env_.port, TlsMode::VerifyCa, otherCa_,
       "The server's certificate is not trusted"},
      {"no CA given: the system's do not know the test CA", env_.host, env_.port, TlsMode::VerifyIdentity, "",
       "The server's certificate is not trusted"},
      {"certificate issued for 127.0.0.1 only", "localhost", env_.port, TlsMode::VerifyIdentity, ca_,
       "The server's certificate is not issued for the host name localhost"},
      {"server without TLS, required", "127.0.0.1", plainPort_, TlsMode::Required, "",
       "The server offers no encrypted connection and the TLS mode requires one"},
      {"server without TLS, verify CA", "127.0.0.1", plainPort_, TlsMode::VerifyCa, ca_,
       "The server offers no encrypted connection and the TLS mode requires one"},
      {"server without TLS, verify identity", "127.0.0.1", plainPort_, TlsMode::VerifyIdentity, ca_,
       "The server offers no encrypted connection and the TLS mode requires one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db_->ServerName = c.host;
    db_->PortNo = c.port;
    // Host, port and the whole TLS block are reset for each case, so no setting leaks from the
    // case before.
    db_->Tls = {c.mode, c.ca, "", ""};
    try {
      db_->GetDatabases();
      ADD_FAILURE() << "connected";
    } catch (const MySqlError& e) {
      // A MySqlError reaching this point fails the test. Each failure must arrive as an Error with
      // number 14 and the message given in the case.
      ADD_FAILURE() << "native " << e.Number() << " passed on: " << e.Description();
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), 14);
      EXPECT_EQ(e.Source(), "My SQL Sever");
      // The description must start with the expected reason; text after it may vary.
      EXPECT_EQ(e.Description().rfind(c.says, 0), 0u) << e.Description();
    }
    // A failed attempt must not leave an encrypted result from an earlier connection behind.
    EXPECT_FALSE(db_->LastEncryption().Encrypted);
  }

  // Preferred takes the plain server as it is.
  db_->ServerName = "127.0.0.1";
  db_->PortNo = plainPort_;
  // Default TLS settings accept the plain server and report the session as unencrypted.
  db_->Tls = {};
  EXPECT_FALSE(db_->GetDatabases().empty());
  EXPECT_FALSE(db_->LastEncryption().Encrypted);
}

TEST_F(Tls, AccountsThatRequireTlsOrACertificate) {
  const std::string cert = Env("TABULIFT_TEST_MYSQL_TLS_CLIENT_CERT"), key = Env("TABULIFT_TEST_MYSQL_TLS_CLIENT_KEY");
  auto x509 = MakeDatabase(Env("TABULIFT_TEST_MYSQL_X509_USER"), Env("TABULIFT_TEST_MYSQL_X509_PASSWORD"));
  auto ssl = MakeDatabase(Env("TABULIFT_TEST_MYSQL_SSL_USER"), Env("TABULIFT_TEST_MYSQL_SSL_PASSWORD"));
  ASSERT_FALSE(cert.empty() || key.empty() || x509->UserId.empty() || ssl->UserId.empty());
  // Counts as denied only when the attempt fails with error number 12. A success, or any other
  // error number, is not a denial.
  auto denied = [](MySqlDatabase& db) {
    try {
      db.GetDatabases();
      return false;
    } catch (const Error& e) {
      return e.Number() == 12;
    }
  };

  EXPECT_TRUE(denied(*x509)) << "no client certificate";
  // The certificate account is refused without a client certificate and accepted once the CA, the
  // certificate and the key are all set.
  x509->Tls = {TlsMode::VerifyIdentity, ca_, cert, key};
  EXPECT_FALSE(x509->GetDatabases().empty());
  EXPECT_TRUE(x509->LastEncryption().Encrypted);

  // The TLS-only account is refused over plain text and accepted in Required mode.
  ssl->Tls.Mode = TlsMode::Disabled;
  EXPECT_TRUE(denied(*ssl)) << "plain text";
  ssl->Tls.Mode = TlsMode::Required;
  EXPECT_FALSE(ssl->GetDatabases().empty());

  // A file that cannot be read is named, not hidden behind a TLS error.
  x509->Tls.Key = dbName_ + "-no-such-key.pem";
  try {
    x509->GetDatabases();
    ADD_FAILURE() << "connected";
  } catch (const Error& e) {
    // A missing key file fails with number 2, and the message must name the file.
    EXPECT_EQ(e.Number(), 2);
    EXPECT_NE(e.Description().find("client key file " + x509->Tls.Key), std::string::npos) << e.Description();
  }
}

TEST_F(Tls, ASocketIsUsedInsteadOfHostAndPort) {
  ASSERT_FALSE(env_.socket.empty());
  // The host cannot be resolved and the port is 0, so a working connection can only have come
  // through the socket.
  db_->ServerName = "nonexistent.invalid";
  db_->PortNo = 0;
  db_->Socket = env_.socket;
  auto con = db_->OpenConnection(true);
  // The server sees a local connection, not one from 127.0.0.1.
  EXPECT_EQ(con->QueryColumn("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()"),
            std::vector<std::string>{"localhost"});

  // A socket path that does not exist must fail with error number 11.
  db_->Socket = env_.socket + ".missing";
  try {
    db_->GetDatabases();
    ADD_FAILURE() << "connected";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 11);
  }
}
