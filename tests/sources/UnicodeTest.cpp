/*
 * Checks that LongerThanVarchar counts UTF-8 characters against a limit of 255: a string is too
 * long at 256 characters, whatever its byte count.
 */
#include "sources/Unicode.h"

#include <gtest/gtest.h>

using namespace tabulift;

TEST(Unicode, VarcharLimitCountsCharactersNotBytes) {
  std::string e255, e256;
  for (int i = 0; i < 255; ++i) e255 += "é";
  e256 = e255 + "é";
  EXPECT_FALSE(LongerThanVarchar(e255));  // 510 bytes
  EXPECT_TRUE(LongerThanVarchar(e256));
  EXPECT_FALSE(LongerThanVarchar(std::string(255, 'x')));
  EXPECT_TRUE(LongerThanVarchar(std::string(256, 'x')));
  EXPECT_FALSE(LongerThanVarchar(std::string(254, 'x') + "€"));  // 257 bytes, 255 characters
  EXPECT_TRUE(LongerThanVarchar(std::string(255, 'x') + "€"));
}
