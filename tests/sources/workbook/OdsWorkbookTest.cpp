// OpenDocument spreadsheets. LibreOffice wrote lo.ods, lo.fods and lo.xlsx
// from odfpy.ods (tests/fixtures/make_fixtures_workbook.py), so our .xlsx
// reader on lo.xlsx is the oracle for the .ods reader, cell by cell.
#include "sources/workbook/OdsWorkbook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "sources/workbook/Excell.h"
#include "sources/workbook/Workbook.h"
#include "support/TempFolder.h"

using namespace tabulift;
using test::Render;
using test::Table;
using test::WorkbookFixture;
using Names = std::vector<std::string>;

namespace {

// The kind's number, then the shown value, so that a failure message also tells apart values that
// show alike but differ in kind.
std::string Describe(const Value& v) { return std::to_string(static_cast<int>(v.kind)) + " " + test::Show(v); }

// Field names and types, then every value: same kind and exactly the same
// number (or, with digits15, the same to 15 significant digits), text or date.
void ExpectSameCells(RecordSet& ours, RecordSet& oracle, const std::string& where, bool digits15) {
  // Counts are ASSERTed so that the loops below never index past either record set.
  ASSERT_EQ(ours.FieldCount(), oracle.FieldCount()) << where;
  for (int i = 0; i < ours.FieldCount(); ++i) {
    EXPECT_EQ(ours.Fields(i).Name, oracle.Fields(i).Name) << where;
    EXPECT_EQ(ours.Fields(i).Type, oracle.Fields(i).Type) << where << " column " << ours.Fields(i).Name;
  }
  ASSERT_EQ(ours.RecordCount(), oracle.RecordCount()) << where;
  ours.MoveFirst();
  oracle.MoveFirst();
  for (int64_t row = 1; !ours.Eof(); ours.MoveNext(), oracle.MoveNext(), ++row) {
    for (int i = 0; i < ours.FieldCount(); ++i) {
      const Value& a = ours.Fields(i).Value;
      const Value& b = oracle.Fields(i).Value;
      // Without digits15, numbers are compared bit by bit with memcmp, so that 0.0 and -0.0 differ
      // and a 17th-digit difference fails. With digits15, the shown texts are compared instead.
      const bool sameNumber =
          digits15 ? test::Show(a) == test::Show(b) : std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
      const bool same =
          a.kind == b.kind && a.integer == b.integer && sameNumber && a.text == b.text && a.date == b.date;
      EXPECT_TRUE(same) << where << " row " << row << " column " << i + 1 << ": " << Describe(a) << " vs "
                        << Describe(b);
    }
  }
}

// Reads both files and compares every sheet but those in skip, with and
// without a header row.
void ExpectSameWorkbook(const std::string& ours, const std::string& oracle, const Names& skip = {},
                        bool digits15 = false) {
  // Both workbooks are opened afresh for each header setting, so the second pass does not depend
  // on what the first pass read.
  for (bool header : {true, false}) {
    auto a = OpenWorkbook(WorkbookFixture(ours));
    auto b = OpenWorkbook(WorkbookFixture(oracle));
    const Names names = a->SheetNames();
    ASSERT_EQ(names, b->SheetNames()) << ours;
    for (size_t i = 0; i < names.size(); ++i) {
      // Sheets named in skip are left out, but they still count in the sheet-name comparison
      // above.
      if (std::find(skip.begin(), skip.end(), names[i]) != skip.end()) continue;
      ExpectSameCells(*a->ReadSheet(i, header), *b->ReadSheet(i, header),
                      ours + " / " + oracle + " sheet \"" + names[i] + "\"" + (header ? " with header" : ""), digits15);
    }
  }
}

// Finds the sheet by its name among SheetNames and renders it. The sheet is expected to exist in
// the file.
Table ReadSheet(const std::string& file, const std::string& sheet, bool header = true) {
  auto book = OpenWorkbook(WorkbookFixture(file));
  const Names names = book->SheetNames();
  const size_t index = static_cast<size_t>(std::find(names.begin(), names.end(), sheet) - names.begin());
  return Render(*book->ReadSheet(index, header));
}

// A flat OpenDocument spreadsheet of these sheets.
std::string Flat(const std::string& sheets) {
  // The root carries every namespace that the test cases use, so each case supplies only
  // table:table elements.
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
         R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
         R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
         R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
         R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")"
         R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">)"
         R"(<office:body><office:spreadsheet>)" +
         sheets + "</office:spreadsheet></office:body></office:document>";
}

// attributes are pasted right after the tag name, so callers start them with a space.
std::string Row(const std::string& cells, const std::string& attributes = "") {
  return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// Empty text gives a cell with no paragraph, as a void or untyped cell is written.
std::string Cell(const std::string& attributes, const std::string& text = "") {
  return "<table:table-cell " + attributes + ">" + (text.empty() ? "" : "<text:p>" + text + "</text:p>") +
         "</table:table-cell>";
}

std::unique_ptr<Workbook> OpenFlat(const std::string& xml) { return OpenWorkbookFromMemory(xml.data(), xml.size()); }

}  // namespace

// LibreOffice's own .ods and flat .fods, and a calc.ods with formula results, are each compared
// sheet by sheet with the .xlsx reading of the same data.
TEST(Ods, ReadsWhatTheXlsxReaderReadsOfTheSameData) {
  // LibreOffice's own package, its flat document and its cached formula
  // results (errors included) against the .xlsx it wrote of each.
  ExpectSameWorkbook("lo.ods", "lo.xlsx", {"Early"});
  ExpectSameWorkbook("lo.fods", "lo.xlsx", {"Early"});
  // Here the expected values, errors included, come from the cached formula results of calc.ods
  // against those in formulas.xlsx.
  ExpectSameWorkbook("calc.ods", "formulas.xlsx");
  // odfpy's file reads as LibreOffice's save of it, which keeps 15
  // significant digits of a number (odfpy writes 17), but for one cell:
  // LibreOffice 7.4 drops text:tab and text:line-break when it loads a cell.
  ExpectSameWorkbook("odfpy.ods", "lo.ods", {"Text & <more>"}, true);

  // Dates before March 1900: the .xlsx has no serial for 1850 (LibreOffice
  // writes -18109) and LibreOffice's serials of early 1900 are a day off
  // Excel's; the .ods holds the calendar dates, which arrive as they are.
  const Table early = {{"when:202"}, {"1850-06-01"}, {"1900-01-15 06:00:00"}, {"1899-12-30 08:30:00"}, {"1900-02-28"}};
  // Both .ods fixtures must give these calendar dates unchanged, the 1850 one included.
  EXPECT_EQ(ReadSheet("lo.ods", "Early"), early);
  EXPECT_EQ(ReadSheet("odfpy.ods", "Early"), early);
}

TEST(Ods, SheetsTextMarkupMergedAndRepeatedCells) {
  // The hidden sheet named "Hidden ✓" appears in place, between Repeats and Early.
  auto book = OpenWorkbook(WorkbookFixture("odfpy.ods"));
  // The hidden sheet is listed like the others.
  EXPECT_EQ(book->SheetNames(), (Names{"Types", "Text & <more>", "Merged", "Repeats", "Hidden ✓", "Early"}));
  // Each row is one cell's text, with spaces from text:s, tabs and line breaks kept, and an
  // annotation left out.
  EXPECT_EQ(ReadSheet("odfpy.ods", "Text & <more>"), (Table{{"text:202"},
                                                            {"plain bold end"},
                                                            {"a   b c"},
                                                            {"x\ty\nz"},
                                                            {"first\nsecond"},
                                                            {"  lead  and \n  runs  "},
                                                            {"value"},  // not the note
                                                            {"see the link"},
                                                            {"  x"},
                                                            {""}}));
  // Without a header, the columns are named F1 to F3. A cell covered by the merge still keeps its
  // own value.
  EXPECT_EQ(ReadSheet("odfpy.ods", "Merged", false), (Table{{"F1:202", "F2:202", "F3:202"},
                                                            {"merged", "NULL", "c1"},
                                                            {"NULL", "hidden under the merge", "2"},
                                                            {"a3", "b3", "3"}}));
  // Three copies of a row with a cell repeated across two columns, five
  // empty rows, then a million empty rows and 16000 empty cells that cost
  // nothing.
  const std::vector<std::string> copy = {"7", "x", "NULL", "1.5", "1.5"}, none(5, "NULL");
  // The header reads a to e. Three copies of one row follow, then five all-null rows, then the
  // last row, with no rows or columns from the empty repeats after it.
  EXPECT_EQ(ReadSheet("odfpy.ods", "Repeats"), (Table{{"a:3", "b:202", "c:202", "d:5", "e:202"},
                                                      copy,
                                                      copy,
                                                      copy,
                                                      none,
                                                      none,
                                                      none,
                                                      none,
                                                      none,
                                                      {"8", "NULL", "NULL", "NULL", "end"}}));
}

TEST(Ods, ReadsSheetsInAnyOrder) {
  auto inOrder = OpenWorkbook(WorkbookFixture("lo.ods"));
  std::vector<Table> expected;
  for (size_t i = 0; i < inOrder->SheetNames().size(); ++i) expected.push_back(Render(*inOrder->ReadSheet(i, true)));
  auto book = OpenWorkbook(WorkbookFixture("lo.ods"));
  // A second workbook is read out of order, with sheet 5 twice. Each read must match the in-order
  // reading, so reading one sheet neither uses up nor disturbs another.
  for (size_t i : {3u, 0u, 5u, 5u, 1u, 2u, 4u}) EXPECT_EQ(Render(*book->ReadSheet(i, true)), expected[i]) << i;
}

// Each case either gives its table, read without a header, or names the text its error must
// contain.
TEST(Ods, CellsAsOtherWritersMayWriteThem) {
  struct Case {
    const char* what;
    std::string sheets;
    Table want;  // without a header row; empty when reason is given
    const char* reason = nullptr;
  };
  const std::string table = R"(<table:table table:name="S">)";
  // Traced examples: "+1.5E3" reads as 1500, whatever the paragraph shows; -PT6H is -6/24 = -0.25
  // days, kept as a number; and 1048576 repeated empty rows put the next value on row 1048577,
  // beyond the limit.
  const Case cases[] = {
      {"string-value before the paragraph, error mark, void and untyped cells",
       table +
           Row(Cell(R"(office:value-type="string" office:string-value="stored")", "shown") +
               Cell(R"(office:value-type="string" calcext:value-type="error")", "#DIV/0!") +
               Cell(R"(office:value-type="void")") + Cell("", "untyped") +
               Cell(R"(office:value-type="float" office:value="+1.5E3")", "1,500")) +
           "</table:table>",
       {{"F1:202", "F2:202", "F3:202", "F4:202", "F5:3"}, {"stored", "NULL", "NULL", "untyped", "1500"}}},
      {"dates that are no worksheet serial, or no date, arrive as text",
       table + Row(Cell(R"(office:value-type="date" office:date-value="2023-02-30")", "30.02.2023")) +
           Row(Cell(R"(office:value-type="date" office:date-value="0099-01-01T10:00:00")", "99")) +
           Row(Cell(R"(office:value-type="time" office:time-value="P1Y")", "a year")) + "</table:table>",
       {{"F1:202"}, {"30.02.2023"}, {"0099-01-01 10:00:00"}, {"a year"}}},
      {"durations: days, negative, fractions",
       table + Row(Cell(R"(office:value-type="time" office:time-value="P1DT2H")")) +
           Row(Cell(R"(office:value-type="time" office:time-value="PT0.75S")")) + "</table:table>",
       {{"F1:7"}, {"1900-01-01 02:00:00"}, {"1899-12-30 00:00:01"}}},
      {"negative durations are numbers, as in an .xlsx",
       table + Row(Cell(R"(office:value-type="time" office:time-value="-PT6H")")) + "</table:table>",
       {{"F1:5"}, {"-0.25"}}},
      {"notes and shapes in a cell are not its value",
       table +
           Row(R"(<table:table-cell office:value-type="string"><office:annotation><text:p>note</text:p>)"
               R"(</office:annotation><draw:frame><draw:text-box><text:p>shape</text:p></draw:text-box>)"
               R"(</draw:frame><text:p>a<text:span>b<text:s text:c="2"/>c</text:span></text:p></table:table-cell>)") +
           "</table:table>",
       {{"F1:202"}, {"ab  c"}}},
      {"a table in an embedded chart is no sheet",
       table +
           Row(Cell(R"(office:value-type="float" office:value="1")") +
               R"(<table:table-cell><draw:frame><draw:object><office:document><office:body><office:chart>)"
               R"(<table:table table:name="local-table"><table:table-row><table:table-cell office:value-type=)"
               R"("float" office:value="99"/></table:table-row></table:table></office:chart></office:body>)"
               R"(</office:document></draw:object></draw:frame></table:table-cell>)") +
           "</table:table>",
       {{"F1:3"}, {"1"}}},
      {"a number that is none",
       table + Row(Cell(R"(office:value-type="float" office:value="12abc")")) + "</table:table>",
       {},
       "cell value \"12abc\" is not a number"},
      {"a truth value that is none",
       table + Row(Cell(R"(office:value-type="boolean" office:boolean-value="yes")")) + "</table:table>",
       {},
       "\"yes\" is not a truth value"},
      {"a value beyond the last row",
       table + Row(Cell(""), R"( table:number-rows-repeated="1048576")") +
           Row(Cell(R"(office:value-type="float" office:value="1")")) + "</table:table>",
       {},
       "beyond row 1048576"},
      {"a repeated row running past the last row",
       table + Row(Cell(R"(office:value-type="float" office:value="1")"), R"( table:number-rows-repeated="2000000")") +
           "</table:table>",
       {},
       "beyond row 1048576"},
      {"a value beyond the last column",
       table + Row(Cell(R"(table:number-columns-repeated="16384")") + Cell(R"(office:value-type="string")", "x")) +
           "</table:table>",
       {},
       "beyond column 16384"},
      {"unclosed", table + Row(Cell("")), {}, "not well-formed XML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The flat document is opened from memory. In a case that throws while opening, such as the
      // unclosed one, the catch below checks its reason.
      auto book = OpenFlat(Flat(c.sheets));
      EXPECT_EQ(book->SheetNames(), Names{"S"});
      Table got = Render(*book->ReadSheet(0, false));
      // Reading must fail exactly when a reason is given. An unexpected error is reported with its
      // description.
      if (c.reason)
        ADD_FAILURE() << "was read";
      else
        EXPECT_EQ(got, c.want);
    } catch (const Error& e) {
      if (!c.reason)
        ADD_FAILURE() << e.Description();
      else
        EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
    }
  }
}

// Sheet names are found without a full parse where the markup allows; the
// names must be those a parse finds, whatever stands around the tags.
TEST(Ods, SheetNamesWhateverStandsAroundTheTags) {
  // Fake sheet tags stand inside a comment, a processing instruction and CDATA. A ">" stands
  // inside an attribute value, entities are in a name, one name is single-quoted, and
  // named-expressions follows. Only the two real tables may be found.
  const std::string sheets =
      R"(<!-- <table:table table:name="comment"> --><?pi <table:table table:name="pi"> ?>)"
      R"(<table:table table:style-name="a>b" table:name="x &amp; &lt;y&gt; &#x263A;&#10;z"><table:table-row>)"
      R"(<table:table-cell office:value-type="string"><text:p><![CDATA[<table:table table:name="cdata">]]>)"
      R"(</text:p></table:table-cell></table:table-row></table:table><table:table table:name='single "quoted"'/>)"
      R"(<table:named-expressions/>)";
  const Names want = {"x & <y> \u263A\nz", "single \"quoted\""};
  const std::string flat = Flat(sheets);
  std::string withDoctype = flat;
  // A DOCTYPE before the root must not change the names found.
  withDoctype.insert(withDoctype.find("<office:document "), "<!DOCTYPE office:document>");
  for (const std::string& xml : {flat, withDoctype}) {
    auto book = OpenFlat(xml);
    EXPECT_EQ(book->SheetNames(), want);
    // The CDATA text is the cell's value, not a sheet. The empty self-closed sheet gives one
    // column and no rows.
    EXPECT_EQ(Render(*book->ReadSheet(0, false)), (Table{{"F1:202"}, {"<table:table table:name=\"cdata\">"}}));
    EXPECT_EQ(Render(*book->ReadSheet(1, false)), (Table{{"F1:202"}}));
  }
  // The tags of the second sheet across each place where one block of
  // reading ends and the next begins.
  auto padded = [](size_t n) {
    return Flat(R"(<table:table table:name="first"><table:table-row><table:table-cell office:value-type="string">)"
                R"(<text:p>)" +
                std::string(n, 'a') + R"(</text:p></table:table-cell></table:table-row></table:table>)" +
                R"(<table:table table:name="second &amp; last"/>)");
  };
  // tag is where the second sheet's tag starts with no padding. Adding n bytes of padding moves it
  // to tag + n.
  const size_t tag = padded(0).find("<table:table table:name=\"second");
  // Over this range, the tag starts from 50 bytes before to 2 bytes after offset 65536, one byte
  // at a time, so it is split at every point of the block boundary.
  for (size_t n = 65536 - tag - 50; n < 65536 - tag + 3; ++n)
    EXPECT_EQ(OpenFlat(padded(n))->SheetNames(), (Names{"first", "second & last"})) << n;
  // The root's kind past the first 4 KB, as with many namespaces.
  std::string manyNamespaces = flat;
  // 5000 spaces before office:version push the root's remaining attributes past the first 4096
  // bytes.
  manyNamespaces.insert(manyNamespaces.find(" office:version"), std::string(5000, ' '));
  EXPECT_EQ(OpenFlat(manyNamespaces)->SheetNames(), want);
  // A document cut short is damaged, however its names are looked for.
  EXPECT_THROW(OpenFlat(flat.substr(0, flat.size() - 40)), Error);
}

// A row of values repeated a million times is a million rows, within the
// workbook's budget like any other cells.
TEST(Ods, RepeatedRowsCountAgainstTheBudget) {
  // One row of two repeated cells, repeated 1,000,000 times, makes 2,000,000 cells.
  const std::string xml =
      Flat(R"(<table:table table:name="S">)" +
           Row(Cell(R"(office:value-type="float" office:value="1" table:number-columns-repeated="2")"),
               R"( table:number-rows-repeated="1000000")") +
           "</table:table>");
  auto book = OpenFlat(xml);
  // A limit of 100000 cells must stop the read: 2,000,000 > 100000.
  book->SetExpansionLimits(100000, 1 << 20);
  try {
    book->ReadSheet(0, false);
    ADD_FAILURE() << "two million cells were read within a budget of 100000";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("more than 100000 cells"), std::string::npos) << e.Description();
  }
  // A fresh workbook, with no limits set on it, reads all million rows.
  auto unbounded = OpenFlat(xml);
  auto rs = unbounded->ReadSheet(0, false);
  EXPECT_EQ(rs->RecordCount(), 1000000);
}

TEST(Ods, TheContentNotTheNameSaysWhatItIs) {
  const test_support::TempFolder dir;
  // The same .ods bytes under names that say .xls, .dat or nothing must still be read as that
  // .ods.
  for (const char* name : {"sheet.xls", "export.dat", "noextension"}) {
    std::filesystem::copy_file(WorkbookFixture("lo.ods"), dir / name);
    Excell source;
    source.SetFileName(dir.Path(name));
    EXPECT_EQ(source.GetTableNames(), (Names{"Types", "Text & <more>", "Merged", "Repeats", "Hidden ✓", "Early"}))
        << name;
  }
}

// Dates must be valid on the calendar, fully zero-padded and given with seconds. A fraction of a
// second comes back apart from the whole-second DateTime.
TEST(OdsValues, DatesAndDurations) {
  struct DateCase {
    const char* text;
    bool ok;
    DateTime want;
    double fraction;
  };
  const DateCase dates[] = {
      {"2024-03-05", true, {2024, 3, 5, 0, 0, 0}, 0},
      {"2024-03-05T14:07:09", true, {2024, 3, 5, 14, 7, 9}, 0},
      {"2024-03-05T14:07:09.25", true, {2024, 3, 5, 14, 7, 9}, 0.25},
      {"2024-03-05T14:07:09.5Z", true, {2024, 3, 5, 14, 7, 9}, 0.5},
      {"2024-02-29", true, {2024, 2, 29, 0, 0, 0}, 0},
      {"2023-02-29", false, {}, 0},
      {"2024-04-31", false, {}, 0},
      {"2024-03-05T14:07", false, {}, 0},
      {"2024-3-5", false, {}, 0},
      {"-0001-01-01", false, {}, 0},
      {"2024-03-05T14:07:09.", false, {}, 0},
      {"", false, {}, 0},
  };
  for (const DateCase& c : dates) {
    DateTime d;
    // fraction starts at -1, so a parse that succeeds without setting it shows up.
    double fraction = -1;
    EXPECT_EQ(ParseOdfDate(c.text, d, fraction), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d, c.want) << c.text;
      EXPECT_DOUBLE_EQ(fraction, c.fraction) << c.text;
    }
  }
  // Durations come back in seconds: P1DT2H30M is 86400 + 7200 + 1800 = 95400.
  const std::map<std::string, double> durations = {
      {"PT14H07M09S", 14 * 3600 + 7 * 60 + 9},
      {"PT36H", 36 * 3600},
      {"-PT1H", -3600},
      {"P1DT2H30M", 95400},
      {"PT0.75S", 0.75},
  };
  for (const auto& [text, seconds] : durations) {
    double got = 0;
    EXPECT_TRUE(ParseOdfDuration(text, got)) << text;
    EXPECT_DOUBLE_EQ(got, seconds) << text;
  }
  // Rejected: empty text, P or PT alone, a clock time, years or months, fractional hours, a unit
  // without digits, and digits without a unit.
  for (const char* bad : {"", "P", "PT", "14:07:09", "P1Y", "P1M", "PT1.5H", "PTH", "PT1H2"}) {
    double got = 0;
    EXPECT_FALSE(ParseOdfDuration(bad, got)) << bad;
  }
}
