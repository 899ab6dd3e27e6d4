/*
 * A string map that keeps insertion order. Set replaces a value in place or appends a new key at
 * the end, Add never replaces an existing key, and Remove reports whether the key was there. Keys
 * compare byte for byte, so case and trailing blanks make different keys.
 */
#include "common/SheetMap.h"

#include <gtest/gtest.h>

using namespace tabulift;
using Entries = std::vector<SheetMap::Entry>;

TEST(SheetMap, KeepsInsertionOrderThroughRemoveAppendAndRename) {
  SheetMap map;
  for (const char* k : {"A", "B", "C"}) map.Set(k, k);
  map.Remove("B");
  EXPECT_EQ(map.Entries(), (Entries{{"A", "A"}, {"C", "C"}}));
  // B was removed, so setting it again appends it after C, while C keeps its place when its value
  // changes.
  map.Set("B", "B");
  map.Set("C", "X");  // in place
  EXPECT_EQ(map.Entries(), (Entries{{"A", "A"}, {"C", "X"}, {"B", "B"}}));
  EXPECT_FALSE(map.Add("A", "again"));  // Add never replaces
  EXPECT_EQ(*map.Find("A"), "A");
  EXPECT_FALSE(map.Remove("missing"));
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
