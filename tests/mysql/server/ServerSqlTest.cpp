/*
 * Checks the statement text built by server_sql. CreateTable maps each field type to a server type
 * and adds the utf8mb4 character set. Every name is wrapped in backquotes with inner backquotes
 * doubled, and Insert writes one group of placeholders per row.
 */
#include "mysql/server/ServerSql.h"

#include <gtest/gtest.h>

#include "records/AdoType.h"

using namespace tabulift;

TEST(ServerSql, TableStatementJoinsNamesAndServerTypes) {
  EXPECT_EQ(server_sql::CreateTable("T", {{"a", ado::Integer, {}}, {"b", ado::LongVarWChar, {}}}),
            "Create Table `T` (`a` int, `b` text) CHARACTER SET utf8mb4");
  EXPECT_EQ(server_sql::CreateTable("One", {{"x", ado::Double, {}}}),
            "Create Table `One` (`x` double) CHARACTER SET utf8mb4");
  // Currency becomes double and VarWChar becomes varchar(255).
  EXPECT_EQ(server_sql::CreateTable("T", {{"c", ado::Currency, {}}, {"v", ado::VarWChar, {}}}),
            "Create Table `T` (`c` double, `v` varchar(255)) CHARACTER SET utf8mb4");
}

TEST(ServerSql, NamesCannotLeaveTheirBackquotes) {
  // Doubling the backquote keeps all of the injected text inside one name.
  EXPECT_EQ(server_sql::DropTable("x`; drop database y; -- "), "drop table `x``; drop database y; -- `");
  EXPECT_EQ(server_sql::CreateDatabase("d`"), "Create Database `d``` CHARACTER SET utf8mb4");
  EXPECT_EQ(server_sql::CreateTable("t`", {{"f`", ado::Integer, {}}}),
            "Create Table `t``` (`f``` int) CHARACTER SET utf8mb4");
}

TEST(ServerSql, InsertHasOnePlaceholderPerValue) {
  EXPECT_EQ(server_sql::Insert("T", {"a", "b"}, 1), "INSERT INTO `T` (`a`, `b`) VALUES (?, ?)");
  // The last argument is the row count: 3 gives three (?) groups.
  EXPECT_EQ(server_sql::Insert("T", {"a"}, 3), "INSERT INTO `T` (`a`) VALUES (?), (?), (?)");
  EXPECT_EQ(server_sql::Insert("T`", {"a`"}, 1), "INSERT INTO `T``` (`a```) VALUES (?)");
}
