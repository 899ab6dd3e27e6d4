#include "sources/ColumnNames.h"

#include <gtest/gtest.h>

using namespace tabulift;
using Names = std::vector<std::string>;

TEST(ColumnNames, BlankAndRepeatedNamesBecomeUnique) {
  struct Case {
    Names raw, want;
  };
  const Case cases[] = {
      {{"id", "name"}, {"id", "name"}},
      {{"", "name", "  "}, {"F1", "name", "F3"}},
      {{"Amount", "Amount", "amount"}, {"Amount", "Amount1", "amount2"}},
      // A generated name must not collide with a real one, wherever it stands.
      {{"", "F1"}, {"F11", "F1"}},
      {{"a", "a1", "a"}, {"a", "a1", "a2"}},
      // MySQL takes no trailing blank and at most 64 characters (not bytes).
      {{"Amount ", "Amount"}, {"Amount", "Amount1"}},
      {{std::string(70, 'x'), std::string(64, 'x')}, {std::string(64, 'x'), std::string(63, 'x') + "1"}},
      {{R"(Ä)" + std::string(63, 'b') + "c"}, {R"(Ä)" + std::string(63, 'b')}},
      {{std::string(63, 'y') + R"(Ü)" + "z", std::string(63, 'y') + R"(Ü)"},
       {std::string(63, 'y') + R"(Ü)", std::string(63, 'y') + "1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeUniqueColumnNames(c.raw), c.want);
}

TEST(ColumnNames, GeneratedNamesCountFromOne) {
  EXPECT_EQ(GeneratedColumnNames(3), (Names{"F1", "F2", "F3"}));
  EXPECT_TRUE(GeneratedColumnNames(0).empty());
}
