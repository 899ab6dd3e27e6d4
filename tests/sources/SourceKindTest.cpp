#include "sources/SourceKind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tabulift;

namespace {

std::string Fixture(const std::string& name) { return std::string(TABULIFT_FIXTURES) + "/" + name; }

}  // namespace

// A workbook's name means the workbook reader, whatever the file holds: read
// as text, a web page or an XML export stores its markup as rows. Without
// such a name the first bytes decide.
TEST(SourceKind, WorkbookNamesAndWorkbookBytes) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "tabulift-kind";
  fs::create_directories(dir);
  fs::copy_file(Fixture("workbook/basic.xlsx"), dir / "export", fs::copy_options::overwrite_existing);
  fs::copy_file(Fixture("workbook/basic.xls"), dir / "export.dat", fs::copy_options::overwrite_existing);
  fs::copy_file(Fixture("workbook/webpage.xls"), dir / "page.XLS", fs::copy_options::overwrite_existing);
  fs::copy_file(Fixture("workbook/lo.ods"), dir / "sheets", fs::copy_options::overwrite_existing);
  // UTF-16 text starting with a tab begins with the byte 09 as BIFF does.
  std::ofstream(dir / "tab16.txt", std::ios::binary) << std::string("\t\0a\0,\0b\0\n\0", 10);
  struct Case {
    std::string path;
    SourceKind want;
  };
  const Case cases[] = {
      {Fixture("workbook/webpage.xls"), SourceKind::Excel}, {Fixture("workbook/xml2003.xls"), SourceKind::Excel},
      {Fixture("workbook/excel4.xls"), SourceKind::Excel},  {Fixture("workbook/notaworkbook.xls"), SourceKind::Excel},
      {(dir / "page.XLS").string(), SourceKind::Excel},     {(dir / "export").string(), SourceKind::Excel},
      {(dir / "export.dat").string(), SourceKind::Excel},   {Fixture("csv/python_all.csv"), SourceKind::Csv},
      {(dir / "tab16.txt").string(), SourceKind::Csv},      {(dir / "missing.csv").string(), SourceKind::Csv},
      {(dir / "sheets").string(), SourceKind::Excel},       {Fixture("workbook/lo.fods"), SourceKind::Excel},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectSourceKind(c.path), c.want) << c.path;
  fs::remove_all(dir);
}
