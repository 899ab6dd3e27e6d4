// Saved settings: everything a run needs but the password, read back equal.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "conversion/Settings.h"
#include "support/TempFolder.h"

using namespace tabulift;

namespace {

// Every field is set away from its default, with a quoted path, names holding '=' and an empty
// mapping target, so that any field the JSON drops or garbles makes the parsed copy compare
// unequal.
TEST(Settings, EveryFieldSurvivesTheRoundTripAndNoneIsAPassword) {
  ConversionSettings s;
  s.file = "/data/Preisliste \"2024\".csv";
  s.header = true;
  s.separator = ";";
  s.encoding = "WINDOWS-1252";
  s.reading = {3, NullRule::Marker, "\\N", DateOrder::DMY, true};
  s.tables = {{"Preisliste", "prices"}, {"Sheet=2", "other"}};
  s.tables[1].columns.types = {{"Preis", "int"}};
  s.tables[1].columns.map = {{"Nr", ""}};
  s.plan = {true, true};
  s.columns.types = {{"Preis", "decimal(10,2)"}, {"a=b", "int"}};
  s.columns.skipped = {"Notiz"};
  s.columns.key = {"Nr", "Jahr"};
  s.columns.names = {{"Nr", "number"}};
  s.columns.map = {{"Preis", "price"}, {"Notiz 2", ""}};
  s.toServer = true;
  s.host = "db.example";
  s.port = 3307;
  s.user = "anna";
  s.database = "shop";
  s.newDatabase = true;
  s.update = true;
  s.socket = "/run/mysqld/mysqld.sock";
  s.sslMode = "VERIFY_IDENTITY";
  s.sslCa = "/etc/ssl/ca.pem";
  s.sslCert = "/home/anna/client.pem";
  s.sslKey = "/home/anna/client-key.pem";
  s.rowByRow = true;
  s.jobs = 3;
  const std::string json = SettingsJson(s);
  // Searching for "assword" matches both "password" and "Password" anywhere in the text, as a key
  // or as a value.
  EXPECT_EQ(json.find("assword"), std::string::npos) << json;
  EXPECT_TRUE(ParseSettings(json) == s) << json;

  // The second pass turns the destination into a dump and resets the server fields to their
  // defaults, so the round trip is also checked for the other destination kind.
  s.toServer = false;
  s.output = "/tmp/out.sql";
  s.createTable = true;
  s.layout = {100, 1 << 16, true, 5000, false, true, 1 << 20};
  s.socket.clear();
  s.sslMode = s.sslCa = s.sslCert = s.sslKey = "";
  s.host.clear();
  s.port = 3306;
  s.user.clear();
  s.newDatabase = s.update = s.rowByRow = false;
  // A jobs value of 0 is what the later test shows is left out of the JSON altogether.
  s.jobs = 0;
  EXPECT_TRUE(ParseSettings(SettingsJson(s)) == s);
  // A run of several files, a table of one named with its file.
  s.moreFiles = {"-", "/data/b.csv.gz"};
  s.tables.push_back({"b", "bee"});
  s.tables.back().file = "/data/b.csv.gz";
  EXPECT_TRUE(ParseSettings(SettingsJson(s)) == s) << SettingsJson(s);
  // The copy differs from s only in the file of its last table, so the parsed settings must not
  // equal it; this proves that the file is both written and compared.
  ConversionSettings other = s;
  other.tables.back().file = "/data/other.csv";
  EXPECT_FALSE(ParseSettings(SettingsJson(s)) == other);  // the file is part of the choice
  // Left to detection, the header stays so; the other NULL rules and orders too.
  for (auto [header, rule, order] : {std::tuple{std::optional<bool>(), NullRule::NeverNull, DateOrder::Auto},
                                     std::tuple{std::optional<bool>(false), NullRule::EmptyUnquoted, DateOrder::YMD}}) {
    // An empty optional stands for a header left to detection, and it must come back empty rather
    // than as false.
    s.header = header;
    s.reading = {0, rule, "", order, false};
    EXPECT_TRUE(ParseSettings(SettingsJson(s)) == s) << SettingsJson(s);
  }

  test_support::TempFolder dir;
  const std::string path = (dir.Dir() / "s.json").string();
  // The same settings are taken through a file on disk, so SaveSettings and LoadSettings are
  // checked as a pair, not only the string functions.
  SaveSettings(path, s);
  EXPECT_TRUE(LoadSettings(path) == s);
}

// A file saved before the connections were a setting leaves them to the
// default; one that chose none says nothing of them, so a later default holds.
TEST(Settings, ConnectionsAreKeptWhenChosenAndLeftToTheDefaultOtherwise) {
  // The text has no "jobs" key, so parsing has to fall back to 0.
  const std::string old = R"({"tabulift_settings": 1, "destination": {"kind": "server", "host": "h", "port": 3306,
                              "user": "u", "database": "d", "merge": false, "row_by_row": false}})";
  EXPECT_EQ(ParseSettings(old).jobs, 0);
  ConversionSettings s = ParseSettings(old);
  // Once parsed, a jobs value of 0 writes no "jobs" key, so a default changed later still applies
  // to the file.
  EXPECT_EQ(SettingsJson(s).find("jobs"), std::string::npos) << SettingsJson(s);
  // All three values are kept, while 17 and -1 are refused in the next test.
  for (const int jobs : {1, 4, 16}) {
    s.jobs = jobs;
    EXPECT_EQ(ParseSettings(SettingsJson(s)).jobs, jobs);
  }
}

TEST(Settings, FilesThatAreNotSettingsAreRefusedSayingWhy) {
  // Each case pairs a text with a piece of the expected message; only a substring is looked for,
  // so the message may say more.
  const std::pair<const char*, const char*> cases[] = {
      {"[1, 2]", "it holds no Tabulift settings"},
      {"{\"tabulift_settings\": 9}", "it was saved by a newer Tabulift"},
      {"{\"tabulift_settings\": 1, \"destination\": {\"kind\": \"ftp\"}}",
       "its destination is neither dump nor server"},
      {"{\"tabulift_settings\": 1, \"plan\": {\"key\": \"id\"}}", "it is not a settings file"},
      {"{\"tabulift_settings\": 1, \"db_password\": \"\"}", "it holds a password"},
      {"{\"tabulift_settings\": 1, \"destination\": {\"kind\": \"server\", \"merge\": true, \"update\": true}}",
       "both merge and update"},
      {"{\"tabulift_settings\": 1, \"destination\": {\"layout\": {\"rows_per_insert\": 0}}}", "dump layout"},
      {"{\"tabulift_settings\": 1, \"reading\": {\"date_order\": \"DDMM\"}}", "its date order 'DDMM' is not one of"},
      {"{\"tabulift_settings\": 1, \"reading\": {\"null\": \"sometimes\"}}", "its null rule is not"},
      {"{\"tabulift_settings\": 1, \"destination\": {\"kind\": \"server\", \"jobs\": 17}}", "its jobs are not"},
      {"{\"tabulift_settings\": 1, \"destination\": {\"kind\": \"server\", \"jobs\": -1}}", "its jobs are not"},
  };
  // An accepted text records a failure and the loop goes on; any exception other than
  // SettingsError escapes and fails the test.
  for (const auto& [json, why] : cases) {
    try {
      ParseSettings(json);
      ADD_FAILURE() << json << " accepted";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << json << ": " << e.what();
    }
  }
}

}  // namespace
