// Packages put together part by part, for what the producers at hand do not
// write: prefixed (strict) element names, absolute relationship targets,
// phonetic runs, ISO date cells, sheet kinds other than worksheets.
#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/Workbook.h"

using namespace tabulift;
using test::Render;
using test::Table;
using Names = std::vector<std::string>;

namespace {

// A zip package from part paths and contents, stored uncompressed.
std::string Zip(const std::map<std::string, std::string>& parts) {
  EnsureGsfInitialised();
  // The zip is written into this memory output. The block below closes every outfile before the
  // bytes are read at the end.
  GsfPtr<GsfOutput> memory(gsf_output_memory_new());
  {
    GsfPtr<GsfOutfile> zip(gsf_outfile_zip_new(memory.get(), nullptr));
    // Folders are keyed by their full path prefix, so parts in the same directory share one child
    // outfile, made the first time the prefix is seen.
    std::map<std::string, GsfPtr<GsfOutfile>> folders;
    for (const auto& [path, text] : parts) {
      GsfOutfile* dir = zip.get();
      std::string prefix;
      size_t start = 0, slash;
      // Walks each slash of the part path. Every directory level becomes a child of the level
      // above it, and the last segment is left for the file itself.
      while ((slash = path.find('/', start)) != std::string::npos) {
        prefix = path.substr(0, slash);
        auto& folder = folders[prefix];
        if (!folder)
          folder.reset(GSF_OUTFILE(gsf_outfile_new_child(dir, path.substr(start, slash - start).c_str(), TRUE)));
        dir = folder.get();
        start = slash + 1;
      }
      // FALSE makes the last segment a plain member, not a folder.
      GsfPtr<GsfOutput> out(gsf_outfile_new_child(dir, path.substr(start).c_str(), FALSE));
      gsf_output_write(out.get(), text.size(), reinterpret_cast<const guint8*>(text.data()));
      gsf_output_close(out.get());
    }
    // Inner folders close before outer ones.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) gsf_output_close(GSF_OUTPUT(it->second.get()));
    // The zip closes last, after all its folders.
    gsf_output_close(GSF_OUTPUT(zip.get()));
  }
  // Read only after the zip is closed, so the memory holds the finished archive. The length comes
  // from gsf_output_size, because the bytes carry no terminator.
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(gsf_output_size(memory.get())));
}

// The transitional relationship type prefix; the strict test uses its own prefix.
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Each triple is Id, Type, Target, pasted in without XML escaping, so none of them may hold quotes
// or ampersands.
std::string Rels(const std::vector<std::array<std::string, 3>>& rels) {
  std::string x =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& r : rels) x += "<Relationship Id=\"" + r[0] + "\" Type=\"" + r[1] + "\" Target=\"" + r[2] + "\"/>";
  return x + "</Relationships>";
}

// Builds the package and opens it through the in-memory entry point, so no file is written.
std::unique_ptr<Workbook> Open(const std::map<std::string, std::string>& parts) {
  std::string zip = Zip(parts);
  return OpenWorkbookFromMemory(zip.data(), zip.size());
}

}  // namespace

TEST(XlsxPackage, StrictPrefixesAbsoluteTargetsAndSheetKinds) {
  const std::string strictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
  // Element names carry an "x:" prefix under the strict namespace. The workbook part is reached by
  // an absolute target, and the worksheet target has "." and ".." segments that must resolve to
  // book/sheets/w.xml. The sheet "Gone" points at a relationship id that does not exist.
  auto book = Open({
      {"_rels/.rels", Rels({{"rId1", strictRel + "officeDocument", "/book/main.xml"}})},
      {"book/main.xml",
       R"(<x:workbook xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main" xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships">)"
       R"(<x:workbookPr date1904="true"/><x:sheets>)"
       R"(<x:sheet name="Dialog" sheetId="1" r:id="d"/><x:sheet name="Data" sheetId="2" r:id="w"/>)"
       R"(<x:sheet name="Macro" sheetId="3" r:id="m"/><x:sheet name="Chart" sheetId="4" r:id="c"/>)"
       R"(<x:sheet name="Gone" sheetId="5" r:id="missing"/></x:sheets></x:workbook>)"},
      {"book/_rels/main.xml.rels",
       Rels({{"d", strictRel + "dialogsheet", "sheets/d.xml"},
             {"w", strictRel + "worksheet", "/book/sheets/../sheets/./w.xml"},
             {"m", "http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet", "sheets/m.xml"},
             {"c", strictRel + "chartsheet", "sheets/c.xml"},
             {"s", strictRel + "sharedStrings", "strings.xml"},
             {"st", strictRel + "styles", "STYLES.xml"}})},
      {"book/strings.xml",
       R"(<x:sst xmlns:x="m"><x:si><x:t>plain</x:t></x:si>)"
       R"(<x:si><x:r><x:t>ri</x:t></x:r><x:r><x:t xml:space="preserve">ch </x:t></x:r><x:rPh sb="0" eb="1"><x:t>フリガナ</x:t></x:rPh></x:si>)"
       R"(<x:si><x:t>a_x000D_b</x:t></x:si></x:sst>)"},
      // The relationship says STYLES.xml; the package has styles.xml.
      {"book/styles.xml",
       R"(<x:styleSheet xmlns:x="m"><x:numFmts count="1"><x:numFmt numFmtId="170" formatCode="d/m/yyyy\ h:mm"/></x:numFmts>)"
       R"(<x:cellStyleXfs><x:xf numFmtId="14"/></x:cellStyleXfs>)"
       R"(<x:cellXfs><x:xf numFmtId="0"/><x:xf numFmtId="170"/><x:xf numFmtId="2"/></x:cellXfs>)"
       R"(<x:dxfs><x:dxf><x:numFmt numFmtId="0" formatCode="yyyy"/></x:dxf></x:dxfs></x:styleSheet>)"},
      {"book/sheets/w.xml",
       R"(<x:worksheet xmlns:x="m"><x:dimension ref="A1:D4"/><x:sheetData>)"
       R"(<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c>)"
       R"(<x:c r="C1" t="inlineStr"><x:is><x:r><x:t>in</x:t></x:r><x:r><x:t>line</x:t></x:r><x:rPh><x:t>x</x:t></x:rPh></x:is></x:c>)"
       R"(<x:c r="D1" t="s"><x:v> 2 </x:v></x:c></x:row>)"
       R"(<x:row r="3"><x:c r="A3" s="1"><x:v>43894.5</x:v></x:c><x:c r="B3" t="d"><x:v>2024-03-05T14:07:09</x:v></x:c>)"
       R"(<x:c r="C3" t="b"><x:v>TRUE</x:v></x:c><x:c r="D3" s="2"><x:v>1.5E+3</x:v></x:c></x:row>)"
       R"(<x:row r="2"><x:c r="A2" s="0"><x:v>0</x:v></x:c><x:c r="B2" t="d"><x:v>1904-01-01</x:v></x:c>)"
       R"(<x:c r="C2" t="b"><x:v>0</x:v></x:c><x:c r="D2" t="e"><x:v>#N/A</x:v></x:c></x:row>)"
       R"(</x:sheetData><x:mergeCells count="1"><x:mergeCell ref="A1:B1"/></x:mergeCells></x:worksheet>)"},
  });
  // Dialog, macro and chart sheets are left out, and so is the sheet whose relationship is
  // missing.
  EXPECT_EQ(book->SheetNames(), (Names{"Data"}));
  // Row 2 comes after row 3 in the file. A2 keeps the General format (the
  // differential format with id 0 does not count), so column A mixes a
  // number and a date and is text. The header's carriage return is a blank
  // in the column name, as MySQL names take no control characters.
  EXPECT_EQ(Render(*book->ReadSheet(0, true)), (Table{{"plain:202", "rich:7", "inline:11", "a b:3"},
                                                      {"0", "1904-01-01 00:00:00", "false", "NULL"},
                                                      {"2024-03-05 12:00:00", "2024-03-05 14:07:09", "true", "1500"}}));
}

TEST(XlsxPackage, RefusesPackagesThatHoldNoWorkbook) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> parts;
    const char* reason;
  };
  const std::string sheetRel = Rels({{"w", kRel + "worksheet", "worksheets/sheet1.xml"}});
  const std::string book =
      R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="w"/></sheets></workbook>)";
  // Each case fails for a different reason, and the test expects that reason in the error text.
  const Case cases[] = {
      {"binary workbook", {{"_rels/.rels", Rels({{"r", kRel + "officeDocument", "xl/workbook.bin"}})}}, "(.xlsb)"},
      {"OpenDocument spreadsheet without content",
       {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}},
       "holds no content.xml"},
      {"OpenDocument text",
       {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}},
       "OpenDocument file of another kind (application/vnd.oasis.opendocument.text)"},
      {"other zip", {{"readme.txt", "hello"}}, "holds no Excel workbook"},
      {"broken XML", {{"xl/workbook.xml", "<workbook><sheets>"}}, "not well-formed XML"},
      {"missing sheet part",
       {{"xl/workbook.xml", book}, {"xl/_rels/workbook.xml.rels", sheetRel}},
       "missing from the package"},
      {"bad shared string",
       {{"xl/workbook.xml", book},
        {"xl/_rels/workbook.xml.rels", sheetRel},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData><row><c t="s"><v>5</v></c></row></sheetData></worksheet>)"}},
       "shared string that does not exist"},
      {"bad number",
       {{"xl/workbook.xml", book},
        {"xl/_rels/workbook.xml.rels", sheetRel},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData><row><c><v>12abc</v></c></row></sheetData></worksheet>)"}},
       "is not a number"},
  };
  // Every sheet is read, because a missing sheet part, a bad string index and a bad number show up
  // only then; a package that gets through without an error fails the test.
  for (const Case& c : cases) {
    try {
      auto wb = Open(c.parts);
      for (size_t i = 0; i < wb->SheetNames().size(); ++i) wb->ReadSheet(i, false);
      ADD_FAILURE() << c.what << " was read";
    } catch (const Error& e) {
      EXPECT_NE(e.Description().find(c.reason), std::string::npos) << c.what << ": " << e.Description();
    }
  }
}

TEST(XlsxPackage, CellsWithoutReferencesFollowOneAnother) {
  const std::string sheetRel = Rels({{"w", kRel + "worksheet", "worksheets/sheet1.xml"}});
  // A row without r follows the row before it, and a cell without r follows the cell before it. So
  // the first row is 1, rows 2 and 3 come out all NULL, the cell after D4 is E4, and the last row
  // is 5.
  auto book = Open({
      {"xl/workbook.xml",
       R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="w"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", sheetRel},
      {"xl/worksheets/sheet1.xml", R"(<worksheet><sheetData><row><c t="str"><v>a</v></c><c t="str"><v>b</v></c></row>)"
                                   R"(<row r="4"><c><v>1</v></c><c r="D4"><v>2</v></c><c><v>3</v></c></row>)"
                                   R"(<row><c t="inlineStr"><is><t>next</t></is></c></row></sheetData></worksheet>)"},
  });
  // Column A mixes "a", 1 and "next" and so is text; D and E hold only numbers.
  EXPECT_EQ(Render(*book->ReadSheet(0, false)), (Table{{"F1:202", "F2:202", "F3:202", "F4:3", "F5:3"},
                                                       {"a", "b", "NULL", "NULL", "NULL"},
                                                       {"NULL", "NULL", "NULL", "NULL", "NULL"},
                                                       {"NULL", "NULL", "NULL", "NULL", "NULL"},
                                                       {"1", "NULL", "NULL", "2", "3"},
                                                       {"next", "NULL", "NULL", "NULL", "NULL"}}));
}

// A zip bomb: sheets that are each within reach but together expand past
// what a workbook may, and a shared string table that inflates past its
// share. Each refuses with the limit named instead of taking the memory.
TEST(XlsxPackage, AllSheetsTogetherStayWithinTheBudget) {
  std::string rows;
  // 600 rows of one shared-string cell each: one sheet is 600 cells, both together 1200.
  for (int r = 1; r <= 600; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c></row>";
  const std::string sheet = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
  const std::map<std::string, std::string> parts = {
      {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="A" sheetId="1" r:id="a"/>)"
                          R"(<sheet name="B" sheetId="2" r:id="b"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", Rels({{"a", kRel + "worksheet", "worksheets/a.xml"},
                                           {"b", kRel + "worksheet", "worksheets/b.xml"},
                                           {"s", kRel + "sharedStrings", "sharedStrings.xml"}})},
      {"xl/sharedStrings.xml", "<sst><si><t>" + std::string(5000, 'x') + "</t></si></sst>"},
      {"xl/worksheets/a.xml", sheet},
      {"xl/worksheets/b.xml", sheet},
  };
  auto book = Open(parts);
  // The first limit counts cells and the second bytes of text; both are kept for the whole
  // workbook object across ReadSheet calls.
  book->SetExpansionLimits(1000, 1 << 20);
  EXPECT_EQ(book->ReadSheet(0, false)->RecordCount(), 600);
  try {
    book->ReadSheet(1, false);
    ADD_FAILURE() << "the second sheet was read past the budget";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("more than 1000 cells"), std::string::npos) << e.Description();
  }
  // Each sheet alone fits.
  book = Open(parts);
  book->SetExpansionLimits(1000, 1 << 20);
  EXPECT_EQ(book->ReadSheet(1, false)->RecordCount(), 600);

  book = Open(parts);
  // The single 5000-character shared string exceeds 4000 bytes, and the error comes from the first
  // ReadSheet, before any cell is counted.
  book->SetExpansionLimits(1000, 4000);
  try {
    book->ReadSheet(0, false);
    ADD_FAILURE() << "the shared strings were read past the budget";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("more than 4000 bytes of text"), std::string::npos) << e.Description();
  }
}
