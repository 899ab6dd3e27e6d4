#include "sources/ColumnNames.h"

#include <gtest/gtest.h>

using namespace tabulift;
using Names = std::vector<std::string>;

TEST(ColumnNames, BlankAndRepeatedNamesBecomeUnique) {
  struct Case { Names raw, want; };
  const Case cases[] = {
      {{"id", "name"}, {"id", "name"}},
      {{"", "name", "  "}, {"F1", "name", "F3"}},
      {{"Amount", "Amount", "amount"}, {"Amount", "Amount1", "amount2"}},
      // A generated name must not collide with a real one, wherever it stands.
      {{"", "F1"}, {"F11", "F1"}},
      {{"a", "a1", "a"}, {"a", "a1", "a2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeUniqueColumnNames(c.raw), c.want);
}

TEST(ColumnNames, GeneratedNamesCountFromOne) {
  EXPECT_EQ(GeneratedColumnNames(3), (Names{"F1", "F2", "F3"}));
  EXPECT_TRUE(GeneratedColumnNames(0).empty());
}
