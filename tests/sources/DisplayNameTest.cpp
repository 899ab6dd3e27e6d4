#include "sources/DisplayName.h"

#include <gtest/gtest.h>

using namespace tabulift;

TEST(DisplayName, CutsTheExtensionFromTextFileNamesOnly) {
  struct Case {
    const char* name;
    bool csv;
    const char* shown;
  };
  const Case cases[] = {
      {"sales.csv", true, "sales"},
      {"sales.2004.txt", true, "sales.2004"},
      {"data.txt", true, "data"},
      {"a.csv", true, "a"},
      {"daten_ä.csv", true, "daten_ä"},
      {"données€.txt", true, "données€"},
      // No extension: the whole name, not the name less four characters.
      {"export_20240115", true, "export_20240115"},
      {"report", true, "report"},
      {"Übersicht", true, "Übersicht"},
      {"abcd", true, "abcd"},
      {"", true, ""},
      // Other extensions up to four characters go from the last dot on.
      {"data.json", true, "data"},
      {"x.c", true, "x"},
      {"archive.tar.gz", true, "archive.tar"},
      {"lieferung.äöü", true, "lieferung"},  // characters, not bytes
      // A dot further from the end is part of the name.
      {"report.final_v2", true, "report.final_v2"},
      {"v1.2_export", true, "v1.2_export"},
      // A name that is all extension is kept whole rather than left empty.
      {".csv", true, ".csv"},
      {".c", true, ".c"},
      {"Sheet1.csv", false, "Sheet1.csv"},
      {"Sales 2004", false, "Sales 2004"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayName(c.name, c.csv), c.shown) << c.name;
}
