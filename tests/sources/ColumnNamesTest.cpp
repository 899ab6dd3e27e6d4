#include "sources/ColumnNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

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
      // Case folds as the server folds it, beyond ASCII too.
      {{"Äpfel", "äpfel", "Apfel"}, {"Äpfel", "äpfel1", "Apfel"}},
      // Control characters and emoji MySQL refuses in a name.
      {{"Name\v\f", "Sales 📈", "\t"}, {"Name", "Sales _", "F3"}},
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

// A sheet of thousands of equal headers (a wide export with one repeated
// label) must not take quadratic time: 50,000 took minutes before.
TEST(ColumnNames, ManyEqualNamesInLinearTime) {
  const Names raw(50000, "Value");
  const auto start = std::chrono::steady_clock::now();
  const Names names = MakeUniqueColumnNames(raw);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0);
  ASSERT_EQ(names.size(), raw.size());
  EXPECT_EQ(names[0], "Value");
  EXPECT_EQ(names[1], "Value1");
  EXPECT_EQ(names.back(), "Value49999");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}
