#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using tabulift::test_support::ReadFile;

class CliTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& content) { return dir.Write(name, content); }
  int Cli(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return tabulift::cli::Run(args, out, err);
  }

  tabulift::test_support::TempFolder dir;
  std::ostringstream out, err;
};

}  // namespace

TEST_F(CliTest, DumpsACsvWithHeaderRenameAndStatements) {
  auto csv = Write("orders.2024.csv", "id;name;price\r\n1;\"O'Brien; Sons\";12.5\r\n2;Grüße;\r\n");
  auto sql = dir / "out.sql";
  ASSERT_EQ(Cli({"tables", csv.string(), "--separator", "semicolon"}), 0) << err.str();
  EXPECT_EQ(out.str(), "orders.2024\n");
  ASSERT_EQ(Cli({"dump", csv.string(), "-o", sql.string(), "--header", "--separator", "semicolon", "--table",
                 "orders.2024=sales", "--database", "shop", "--create-table"}),
            0)
      << err.str();
  EXPECT_EQ(ReadFile(sql),
            "Create Database `shop`;\r\n"
            "use `shop`;\r\n"
            "Create Table `sales`(`id` int,`name` varchar(255),`price` double);\r\n"
            "INSERT INTO `sales` (`id`, `name`, `price`)  VALUES(1, 'O\\'Brien; Sons',  12.5);\r\n"
            "INSERT INTO `sales` (`id`, `name`, `price`)  VALUES(2, 'Grüße', NULL);\r\n");
  EXPECT_EQ(err.str(), "");  // no progress bar when stderr is not a terminal
}

TEST_F(CliTest, WithoutOptionsEveryRowIsDataInGeneratedColumns) {
  auto csv = Write("t.csv", "a,b\n1,2\n");
  auto sql = dir / "t.sql";
  ASSERT_EQ(Cli({"dump", csv.string(), "--output=" + sql.string()}), 0) << err.str();
  EXPECT_EQ(ReadFile(sql),
            "INSERT INTO `t` (`F1`, `F2`)  VALUES('a', 'b');\r\n"
            "INSERT INTO `t` (`F1`, `F2`)  VALUES('1', '2');\r\n");
}

TEST_F(CliTest, BadUsageExitsWithTwoAndSaysWhy) {
  auto csv = Write("t.csv", "a\n1\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{}, "usage"},
      {{"frobnicate"}, "unknown command"},
      {{"dump", csv.string()}, "-o OUT.sql"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--separator", "ab"}, "--separator"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--table", "nope"}, "no table named 'nope'"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--colour"}, "unknown option --colour"},
      {{"dump", csv.string(), "-o", (dir / "x.sql").string(), "--database", "  "}, "--database"},
      {{"tables"}, "exactly one FILE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cli(c.args), 2) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST_F(CliTest, FailuresExitWithOneAndNeverLookLikeSuccess) {
  auto csv = Write("t.csv", "a\n1\n");
  EXPECT_EQ(Cli({"dump", (dir / "missing.csv").string(), "-o", (dir / "x.sql").string()}), 1);
  EXPECT_NE(err.str().find("Unexpected error occured while trying to open the CSV file."), std::string::npos)
      << err.str();
  EXPECT_EQ(Cli({"dump", csv.string(), "-o", (dir / "no-folder" / "x.sql").string()}), 1);
  EXPECT_NE(err.str().find("no-folder"), std::string::npos) << err.str();
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(Cli({"dump", csv.string(), "-o", "/dev/full"}), 1);
  }
}

TEST_F(CliTest, HelpForEachCommand) {
  EXPECT_EQ(Cli({"--help"}), 0);
  EXPECT_NE(out.str().find("dump"), std::string::npos);
  EXPECT_EQ(Cli({"dump", "--help"}), 0);
  EXPECT_NE(out.str().find("--create-table"), std::string::npos);
  EXPECT_EQ(Cli({"tables", "-h"}), 0);
  EXPECT_NE(out.str().find("--separator"), std::string::npos);
}
