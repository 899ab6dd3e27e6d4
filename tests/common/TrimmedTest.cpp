/*
 * Trimmed removes only characters from the given set, and only at the two ends, leaving inner runs
 * untouched. The one-argument form trims spaces, as "  a b " giving "a b" shows.
 */
#include "common/Trimmed.h"

#include <gtest/gtest.h>

using namespace tabulift;

TEST(Trimmed, TakesOnlyTheGivenBlanksAndOnlyAtTheEnds) {
  struct Case {
    std::string_view text, blanks, trimmed;
  };
  const Case cases[] = {
      {"  shop  ", " ", "shop"},     {"my  shop", " ", "my  shop"}, {"   ", " ", ""}, {"", " ", ""},
      {"\tshop\n", " ", "\tshop\n"},  // names lose spaces only
      {" \t1\r\n", " \t\n\r", "1"},  {"\n \t", " \t\n\r", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Trimmed(c.text, c.blanks), c.trimmed) << '"' << c.text << '"';
  EXPECT_EQ(Trimmed("  a b "), "a b");
}
