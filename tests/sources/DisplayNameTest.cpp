#include "sources/DisplayName.h"

#include <gtest/gtest.h>

using namespace tabulift;

TEST(DisplayName, CutsFourCharactersFromTextFileNamesOnly) {
  struct Case {
    const char* name;
    bool csv;
    const char* shown;
  };
  const Case cases[] = {
      {"sales.csv", true, "sales"},
      {"sales.2004.txt", true, "sales.2004"},
      {"data.txt", true, "data"},
      {"report", true, "re"},  // whatever the last four characters are
      {"a.csv", true, "a"},
      {"abcd", true, "abcd"},  // four or fewer: the whole name
      {"x.c", true, "x.c"},
      {"", true, ""},
      {"daten_ä.csv", true, "daten_ä"},
      {"Übersicht", true, "Übers"},  // characters, not bytes
      {"données€.txt", true, "données€"},
      {"Sheet1.csv", false, "Sheet1.csv"},
      {"Sales 2004", false, "Sales 2004"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayName(c.name, c.csv), c.shown) << c.name;
}
