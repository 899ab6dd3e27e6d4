/*
 * Tests how ReadOptionFile turns option files into OptionFileSettings: which groups count, how a
 * later setting overrides an earlier one, how include directives pull in more files, how quotes,
 * escapes and comments are read, how several spellings of the TLS options settle on one mode, how
 * errors are reported, and where the user's own file is found. Each test writes its files into a
 * temporary folder and reads them back, so no test depends on files already on the machine.
 */
#include <gtest/gtest.h>

#include "common/Error.h"
#include "mysql/server/OptionFile.h"
#include "support/TempFolder.h"

using namespace tabulift;

namespace {

// The expected values follow from the read order. The [mysqld] lines are ignored. The user set in
// [client] gives way to the later [tabulift] one, and port 3307 comes from [client-server]. The
// socket ends as b.sock because a.cnf and then b.cnf are read from the included folder, and the
// later file wins.
TEST(OptionFile, ReadsTheClientGroupsAsTheMariadbClientDoes) {
  test_support::TempFolder dir;
  std::filesystem::create_directories(dir / "conf.d");
  dir.Write("conf.d/a.cnf", "[client]\nsocket = /run/a.sock\n");
  dir.Write("conf.d/b.cnf", "[client]\nsocket = /run/b.sock\n");
  // Only .cnf files in an included folder are read, so this socket value must never appear.
  dir.Write("conf.d/skipped.txt", "[client]\nsocket = /run/not-a-cnf-file\n");
  dir.Write("included.cnf", "[tabulift]\nssl-cert=/c/client.pem\n");
  // The file also exercises value syntax. Single quotes keep the # and the space in the password,
  // and the comment after them is dropped. A loose_ prefix and underscores are accepted in place
  // of dashes. A bare ssl-verify-server-cert sets VerifyIdentity, and a backslash keeps the space
  // in the key path.
  const std::string file = dir.Write("my.cnf",
                                     "# comment\n"
                                     "; another\n"
                                     "[mysqld]\n"
                                     "user = mysql\n"
                                     "port = 1\n"
                                     "[client]\n"
                                     "user = first\n"
                                     "password = 'p#ss word' # a comment\n"
                                     "host=db.example\n"
                                     "loose_ssl_ca = /c/ca.pem\n"
                                     "ssl-verify-server-cert\n"
                                     "!includedir " +
                                         (dir / "conf.d").string() +
                                         "\n"
                                         "[client-server]\n"
                                         "port = 3307 # the second instance\n"
                                         "[tabulift]\n"
                                         "user = \"second user\"\n"
                                         "ssl_key = /c/key\\ file.pem\n"
                                         "!include " +
                                         dir.Path("included.cnf") + "\n");
  const OptionFileSettings s = ReadOptionFile(file);
  EXPECT_EQ(s.User, "second user");
  EXPECT_EQ(s.Password, "p#ss word");
  EXPECT_EQ(s.Host, "db.example");
  EXPECT_EQ(s.Port, 3307);
  EXPECT_EQ(s.Socket, "/run/b.sock");
  EXPECT_EQ(s.SslCa, "/c/ca.pem");
  EXPECT_EQ(s.SslKey, "/c/key file.pem");
  EXPECT_EQ(s.SslCert, "/c/client.pem");
  EXPECT_EQ(s.SslMode, TlsMode::VerifyIdentity);
}

// A bare ssl line, or ssl-verify-server-cert set to off, leaves the mode unset. ssl-mode values
// are matched without regard to case. The last two cases show that ssl-mode wins over
// ssl-verify-server-cert whichever of them comes first.
TEST(OptionFile, TlsModeFromEachWayOfSayingIt) {
  test_support::TempFolder dir;
  struct Case {
    const char* lines;
    std::optional<TlsMode> mode;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"ssl\n", std::nullopt},
      {"ssl = 0\n", TlsMode::Disabled},
      {"skip-ssl\n", TlsMode::Disabled},
      {"ssl-verify-server-cert = 1\n", TlsMode::VerifyIdentity},
      {"ssl-verify-server-cert = off\n", std::nullopt},
      {"ssl-mode = Required\n", TlsMode::Required},
      {"ssl-verify-server-cert\nssl-mode=VERIFY_CA\n", TlsMode::VerifyCa},
      {"ssl-mode=DISABLED\nssl-verify-server-cert\n", TlsMode::Disabled},
  };
  for (const Case& c : cases) {
    // Each case rewrites the same t.cnf, so no case sees the lines of an earlier one.
    const OptionFileSettings s = ReadOptionFile(dir.Write("t.cnf", std::string("[client]\n") + c.lines));
    EXPECT_EQ(s.SslMode, c.mode) << c.lines;
  }
}

TEST(OptionFile, BadValuesAndMissingFilesFailWithoutShowingValues) {
  test_support::TempFolder dir;
  // 70000 is out of the port range and 33o6 has a letter in it. s3cret sits both in a password
  // next to a bad port and in a bad ssl-mode value, so an error message that quotes either value
  // is caught.
  const char* bad[] = {"port = 70000\npassword = s3cret\n", "port = 33o6\n", "ssl-mode = s3cret\n"};
  for (const char* lines : bad) {
    try {
      ReadOptionFile(dir.Write("bad.cnf", std::string("[tabulift]\n") + lines));
      ADD_FAILURE() << "accepted " << lines;
    } catch (const Error& e) {
      EXPECT_NE(e.Description().find("bad.cnf"), std::string::npos) << e.Description();
      EXPECT_EQ(e.Description().find("s3cret"), std::string::npos) << e.Description();
    }
  }
  EXPECT_THROW(ReadOptionFile(dir.Path("none.cnf")), Error);
  // A file that includes itself must fail instead of being read over and over.
  EXPECT_THROW(ReadOptionFile(dir.Write("loop.cnf", "!include " + dir.Path("loop.cnf") + "\n")), Error);
}

TEST(OptionFile, TheUsersOwnFileIsTheOneInHome) {
  test_support::TempFolder home;
  test_support::ScopedHome scoped(home.Dir());
  // ScopedHome points the home folder at the empty temporary folder, so there is no user file
  // until .my.cnf is written.
  EXPECT_EQ(UserOptionFile(), std::nullopt);
  const std::string file = home.Write(".my.cnf", "[client]\nuser = me\n");
  EXPECT_EQ(UserOptionFile(), file);
}

}  // namespace
