/*
 * Tests the dump header's ColumnTypeFor over a table of type codes, checking the Dump and Server
 * flavours for each one. Codes missing from the mapping, such as 0, 128 and -1, must give text.
 */
#include "mysql/dump/ColumnType.h"

#include <gtest/gtest.h>

using namespace tabulift;

TEST(ColumnType, BothFlavoursForEveryCode) {
  struct Case {
    int code;
    const char* dump;
    const char* server;
  };
  // Only code 6 differs between the flavours: Dump writes text and Server writes double.
  const Case cases[] = {
      {2, "smallint", "smallint"},   {3, "int", "int"},
      {4, "real", "real"},           {5, "double", "double"},
      {6, "text", "double"},         {7, "datetime", "datetime"},
      {11, "text", "text"},          {14, "text", "text"},
      {16, "Tinyint", "Tinyint"},    {17, "text", "text"},
      {18, "text", "text"},          {19, "text", "text"},
      {20, "BigInt", "BigInt"},      {21, "text", "text"},
      {129, "text", "text"},         {130, "text", "text"},
      {131, "numeric", "numeric"},   {133, "datetime", "datetime"},
      {134, "datetime", "datetime"}, {135, "datetime", "datetime"},
      {139, "text", "text"},         {200, "varchar(255)", "varchar(255)"},
      {201, "text", "text"},         {202, "varchar(255)", "varchar(255)"},
      {203, "text", "text"},         {0, "text", "text"},
      {128, "text", "text"},         {-1, "text", "text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnTypeFor(c.code, ColumnFlavour::Dump), c.dump) << c.code;
    EXPECT_EQ(ColumnTypeFor(c.code, ColumnFlavour::Server), c.server) << c.code;
  }
}
