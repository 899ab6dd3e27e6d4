// The dump route (loaded through the mariadb client) and the server route
// must leave the same tables on a server: the same column types and the same
// values, read from real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "common/Messenger.h"
#include "conversion/ConversionRun.h"
#include "sources/SourceKind.h"
#include "support/LiveServer.h"

using namespace tabulift;
namespace fs = std::filesystem;

namespace {

using test_support::Row;

std::vector<Row> Rows(MYSQL* m, const std::string& sql) { return test_support::QueryRows(m, sql); }

// Any message the conversion tries to show counts as a test failure, but Ok is still answered so
// the run can carry on and report its outcome.
class SilentMessenger : public Messenger {
 public:
  MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override {
    ADD_FAILURE() << "message: " << text;
    return MessageAnswer::Ok;
  }
};

// CSV files as wide exports and long cells make them.
fs::path WriteCsv(const fs::path& dir, const std::string& name, size_t columns, size_t rows, const std::string& cell) {
  // Writes a header of col0 up to col(columns-1), then each cell as the cell text followed by its
  // running index r*columns+c, so no two cells are equal; with columns=2, rows=2 and cell "x" the
  // lines are "col0,col1", "x0,x1" and "x2,x3", each ended by CRLF.
  const fs::path path = dir / name;
  std::ofstream out(path, std::ios::binary);
  for (size_t c = 0; c < columns; ++c) out << (c ? "," : "") << "col" << c;
  out << "\r\n";
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns; ++c) out << (c ? "," : "") << cell << r * columns + c;
    out << "\r\n";
  }
  return path;
}

class RoutesAgree : public ::testing::Test {
 protected:
  void SetUp() override {
    TABULIFT_REQUIRE_LIVE_SERVER(server_);
    // The process id in the directory and both database names keeps test processes that run at the
    // same time from sharing them.
    dir_ = fs::temp_directory_path() / ("tabulift-routes-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // A separate connection used only to read both databases back and to drop them; it is not part
    // of either route under test.
    check_ = test_support::ConnectForCheck(server_);
    ASSERT_TRUE(check_);
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, so the check connection may be empty here.
    if (check_) {
      test_support::ExecOrFail(check_.get(), "DROP DATABASE IF EXISTS `" + DumpDb() + "`");
      test_support::ExecOrFail(check_.get(), "DROP DATABASE IF EXISTS `" + ServerDb() + "`");
    }
    fs::remove_all(dir_);
  }
  std::string DumpDb() const { return "routes_dump_" + std::to_string(::getpid()); }
  std::string ServerDb() const { return "routes_server_" + std::to_string(::getpid()); }

  // Both routes from the same record sets; then table by table the same
  // columns and values.
  void Compare(const fs::path& file, bool header) {
    SCOPED_TRACE(file.filename().string());
    // Compare is called several times in one test, so both databases are dropped first to make
    // each file start from nothing.
    test_support::ExecOrFail(check_.get(), "DROP DATABASE IF EXISTS `" + DumpDb() + "`");
    test_support::ExecOrFail(check_.get(), "DROP DATABASE IF EXISTS `" + ServerDb() + "`");
    SilentMessenger messenger;
    auto source = MakeSource(DetectSourceKind(file.string()), messenger);
    source->SetFileName(file.string());
    source->SetUseFirstLineForColumnNames(header);
    ConversionRequest request;
    const RecordSetArray rs = source->GetSourceRecordSets();
    const std::vector<std::string> names = source->GetTableNames();
    // Names and record sets are paired by index; a null record set is skipped, and target names
    // t0, t1, ... come from the index so odd source names cannot make the two routes differ.
    ASSERT_EQ(names.size(), rs.size());
    for (size_t i = 0; i < names.size(); ++i)
      if (rs[i]) request.tables.push_back({names[i], "t" + std::to_string(i), rs[i]});
    ASSERT_FALSE(request.tables.empty());
    Progress bars;

    // Dump route: the run only writes a script, which the mariadb client then loads into DumpDb.
    request.toServer = false;
    request.ScriptFileName = (dir_ / "dump.sql").string();
    request.DatabaseName = DumpDb();
    request.CreateDatabaseStatement = true;
    request.CreateTableStatement = true;
    ConversionOutcome dumped = ConversionRun(request).Run(bars);
    ASSERT_TRUE(dumped.Whole()) << dumped.Message();
    std::string output;
    // The client must exit with 0; its captured output is shown when it does not.
    ASSERT_EQ(test_support::LoadThroughClient(server_, request.ScriptFileName, "", output), 0) << output;

    // Server route: the same server and credentials, with the target database created here before
    // DbName is set.
    MySqlDatabase db(messenger);
    db.ServerName = server_.host;
    db.PortNo = server_.port;
    db.UserId = server_.user;
    db.Password = server_.password;
    ASSERT_TRUE(db.CreateDatabase(ServerDb()));
    db.DbName = ServerDb();
    // The request is reused, so both routes get the same tables, record sets and options; only
    // toServer and serverDb change.
    request.toServer = true;
    request.serverDb = &db;
    ConversionOutcome stored = ConversionRun(request).Run(bars);
    ASSERT_TRUE(stored.Whole()) << stored.Message();

    for (const ChosenTable& e : request.tables) {
      SCOPED_TRACE(e.source);
      // Reads name, full column type and character set in column order, so a different type,
      // width, order or charset on either side fails the comparison.
      auto columns = [&](const std::string& database) {
        return Rows(check_.get(),
                    "SELECT COLUMN_NAME, COLUMN_TYPE, CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE "
                    "TABLE_SCHEMA = '" +
                        database + "' AND TABLE_NAME = '" + e.target + "' ORDER BY ORDINAL_POSITION");
      };
      const std::vector<Row> dumpColumns = columns(DumpDb());
      // One column per source field: nothing added or dropped by the dump route.
      EXPECT_EQ(dumpColumns.size(), static_cast<size_t>(e.records->FieldCount()));
      EXPECT_EQ(dumpColumns, columns(ServerDb()));
      const std::vector<Row> dumpRows = Rows(check_.get(), "SELECT * FROM `" + DumpDb() + "`.`" + e.target + "`");
      EXPECT_EQ(dumpRows.size(), static_cast<size_t>(e.records->RecordCount()));
      const std::vector<Row> serverRows = Rows(check_.get(), "SELECT * FROM `" + ServerDb() + "`.`" + e.target + "`");
      // ASSERT rather than EXPECT, so the loop below never indexes past the shorter result.
      ASSERT_EQ(dumpRows.size(), serverRows.size());
      // Rows are compared in the order each SELECT returns them, and the row index is named on a
      // mismatch.
      for (size_t r = 0; r < dumpRows.size(); ++r) EXPECT_EQ(dumpRows[r], serverRows[r]) << "row " << r;
    }
  }

  test_support::LiveServer server_;
  fs::path dir_;
  test_support::MysqlHandle check_;
};

TEST_F(RoutesAgree, OnWorkbooksAndTextFiles) {
  const fs::path fixtures = TABULIFT_FIXTURES;
  // basic.* hold 1/3, which a double keeps to 16 digits and Excel shows to 15.
  for (const char* f : {"workbook/basic.xlsx", "workbook/basic.xls", "workbook/formulas.xlsx", "workbook/biff5.xls"})
    Compare(fixtures / f, true);
  for (const char* f : {"csv/python_all.csv", "csv/libreoffice_comma.csv", "csv/python_cp1252.csv"})
    Compare(fixtures / f, true);
}

TEST_F(RoutesAgree, OnWideTablesAndLongCells) {
  // 65 and 300 columns, three rows each; the same file name is rewritten for each width.
  for (size_t columns : {65u, 300u}) Compare(WriteCsv(dir_, "wide.csv", columns, 3, "some text "), true);
  std::string cjk;
  for (int i = 0; i < 32767; ++i) cjk += "漢";  // a full Excel cell: 98,301 bytes
  // Two columns by two rows of that cell, each cell also carrying its index.
  Compare(WriteCsv(dir_, "long.csv", 2, 2, cjk), true);
}

}  // namespace
