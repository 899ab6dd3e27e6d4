/*
 * Tests the ordered map that pairs each source sheet with its target table name, and the function
 * that shortens the names of listed text files. SheetMap keeps entries in the order they were
 * first set: Set on an existing key changes the value in place, Remove of an absent key does
 * nothing, and keys match byte for byte, with no case folding or trimming. TableDisplayName drops
 * the last four characters, counted as characters and not bytes, but only for text sources and
 * only from names longer than four characters.
 */
#include "wizard/SheetMap.h"

#include <gtest/gtest.h>

#include "wizard/SheetsPage.h"

using namespace tabulift::wizard;
using Entries = std::vector<SheetMap::Entry>;

TEST(SheetMap, KeepsInsertionOrderThroughRemoveAppendAndRename) {
  SheetMap map;
  for (const char* k : {"A", "B", "C"}) map.Set(k, k);
  map.Remove("B");
  EXPECT_EQ(map.Entries(), (Entries{{"A", "A"}, {"C", "C"}}));
  // B comes back after C because a removed key loses its place and Set appends it at the end.
  map.Set("B", "B");
  map.Set("C", "X");  // in place
  EXPECT_EQ(map.Entries(), (Entries{{"A", "A"}, {"C", "X"}, {"B", "B"}}));
  map.Remove("missing");
  EXPECT_EQ(map.Count(), 3u);
  map.Clear();
  EXPECT_EQ(map.Count(), 0u);
}

TEST(SheetMap, ComparesKeysExactly) {
  SheetMap map;
  map.Set("Sheet1", "one");
  map.Set("sheet1", "two");
  map.Set("Sheet1 ", "three");
  EXPECT_EQ(map.Count(), 3u);
  ASSERT_NE(map.Find("sheet1"), nullptr);
  EXPECT_EQ(*map.Find("sheet1"), "two");
  EXPECT_EQ(map.Find("SHEET1"), nullptr);
  map.Remove("SHEET1");
  EXPECT_EQ(map.Count(), 3u);
}

TEST(TableDisplayName, CutsFourCharactersFromTextFileNamesOnly) {
  struct Case {
    const char* name;
    bool csv;
    const char* shown;
  };
  const Case cases[] = {
      {"sales.csv", true, "sales"},
      {"sales.2004.txt", true, "sales.2004"},
      {"data.txt", true, "data"},
      {"report", true, "re"},         // whatever the last four characters are
      {"a.csv", true, "a"},
      {"abcd", true, "abcd"},         // four or fewer: the whole name
      {"x.c", true, "x.c"},
      {"", true, ""},
      {"daten_ä.csv", true, "daten_ä"},
      {"Übersicht", true, "Übers"},   // characters, not bytes
      {"données€.txt", true, "données€"},
      {"Sheet1.csv", false, "Sheet1.csv"},
      {"Sales 2004", false, "Sales 2004"},
  };
  for (const Case& c : cases) EXPECT_EQ(TableDisplayName(c.name, c.csv), c.shown) << c.name;
}
