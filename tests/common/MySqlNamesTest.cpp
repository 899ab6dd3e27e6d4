/*
 * ValidMySqlName turns any text into an acceptable name. It keeps leading blanks, drops trailing
 * blanks and controls, turns inner controls into spaces and characters it cannot keep into '_',
 * and cuts at a character count. Empty results are replaced by the fallback. FoldedMySqlName gives
 * a case-folded form that follows the server's mapping rather than Unicode's own.
 */
#include "common/MySqlNames.h"

#include <gtest/gtest.h>

using namespace tabulift;

TEST(MySqlNames, NamesMySqlRefusesAreMadeValid) {
  struct Case {
    const char* what;
    std::string raw, want;
  };
  // Worked cut: 'Ä' plus 63 'b' is 64 characters but 65 bytes, so only the 'c' is dropped. With 63
  // 'y' and ' z', the cut leaves a trailing blank, which is then removed.
  const Case cases[] = {
      {"kept", "Umsatz 2024 (€)", "Umsatz 2024 (€)"},
      {"leading blanks are allowed", "  Price", "  Price"},
      {"trailing blank", "Data ", "Data"},
      {"control characters at the end", "Name\v\f", "Name"},
      {"control characters inside", "Total\r\nAmount\tnet", "Total  Amount net"},
      {"emoji", "Sales 📈 up", "Sales _ up"},
      {"emoji at the end", "Sales 📈", "Sales _"},
      {"not UTF-8", "caf\xE9", "caf_"},
      {"NUL", std::string("a\0b", 3), "a b"},
      {"empty", "", "F1"},
      {"only blanks and controls", " \t\n", "F1"},
      {"64 characters, not bytes", std::string(70, 'x'), std::string(64, 'x')},
      {"multi-byte kept whole", "Ä" + std::string(63, 'b') + "c", "Ä" + std::string(63, 'b')},
      {"blank at the cut", std::string(63, 'y') + " z", std::string(63, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidMySqlName(c.raw, "F1"), c.want) << c.what;
  // The third argument sets the length limit, so 'abcdef' cut at 3 gives 'abc'.
  EXPECT_EQ(ValidMySqlName("abcdef", "x", 3), "abc");
}

TEST(MySqlNames, FoldingFollowsTheServersTableNotUnicode) {
  EXPECT_EQ(FoldedMySqlName("ÄPFEL"), FoldedMySqlName("äpfel"));
  EXPECT_EQ(FoldedMySqlName("Straße"), "straße");
  EXPECT_NE(FoldedMySqlName("Äpfel"), FoldedMySqlName("Apfel"));  // accents count
  EXPECT_EQ(FoldedMySqlName("Ω"), FoldedMySqlName("ω"));          // the Ohm sign
  EXPECT_EQ(FoldedMySqlName("İ"), "i");
  EXPECT_NE(FoldedMySqlName("ı"), FoldedMySqlName("I"));
  EXPECT_EQ(FoldedMySqlName("Ȁ"), "ȁ");
  // Folding can differ from Unicode's lowercase: these capitals are left as they are.
  EXPECT_EQ(FoldedMySqlName("Ƞ"), "Ƞ");  // Unicode lowers it, the server does not
  EXPECT_EQ(FoldedMySqlName("ẞ"), "ẞ");
  EXPECT_EQ(FoldedMySqlName("a😀B"), "a😀b");
}
