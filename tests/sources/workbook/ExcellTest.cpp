/*
 * Tests the Excell workbook source through its public calls. A test sets a file name and the
 * header flag, then asks for table names, all record sets, or chosen ones. Each expected Table
 * starts with a row of name:type pairs followed by value rows, and the .xls and .xlsx forms of a
 * fixture must give the same tables. The cases cover older binary workbooks, the 1904 date system,
 * formula results, charts, long and inline strings, XML 2003 files, format detection by content,
 * errors naming file and reason, pipes, and damaged sheets reported through a messenger.
 */
#include "sources/workbook/Excell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "sources/workbook/Workbook.h"
#include "sources/workbook/XlsWorkbook.h"
#include "support/Recording.h"
#include "support/TempFolder.h"

using namespace tabulift;
using test::Render;
using test::Table;
using Names = std::vector<std::string>;

namespace {

// Full path of the named workbook fixture.
std::string Fixture(const std::string& name) { return test::WorkbookFixture(name); }

struct Read {
  Names names;
  std::vector<Table> tables;
};

// Reads every sheet with a fresh Excell and renders each record set into a Table. The names must
// be exactly as many as the sets.
Read ReadWorkbook(const std::string& path, bool header) {
  Excell source;
  source.SetFileName(path);
  source.SetUseFirstLineForColumnNames(header);
  Read r;
  RecordSetArray sets = source.GetSourceRecordSets();
  r.names = source.GetTableNames();
  EXPECT_EQ(sets.size(), r.names.size()) << path;
  for (auto& rs : sets) {
    EXPECT_TRUE(rs);
    r.tables.push_back(Render(*rs));
  }
  return r;
}

// 300 characters, 150 é then 150 Ω, each two bytes in UTF-8, making 600 bytes. It is used as the
// note in row 3.
const std::string kLongNote = [] {
  std::string s;
  for (int i = 0; i < 150; ++i) s += "é";
  for (int i = 0; i < 150; ++i) s += "Ω";
  return s;
}();

// Expected first sheet with the header flag. A repeated header gets a numeric suffix (amount, then
// amount1), and an empty header cell becomes F plus its column number (F9 for the ninth column).
const Table kSales = {
    {"id:3", "name:202", "when:7", "ok:11", "amount:5", "big:20", "mixed:202", "note:203", "F9:202", "amount1:3"},
    {"1", "Ünïcödé", "2024-03-05 14:07:09", "true", "2.5", "3000000000", "1000", "short", "a", "1"},
    {"2", "日本語 text", "1999-12-31 00:00:00", "false", "-3.25", "-5000000000", "abc", "NULL", "b", "2"},
    {"3", "O'Brien \\ \"q\"", "2000-02-29 23:59:59", "true", "0.333333333333333", "7", "0.1", kLongNote, "NULL", "3"},
    {"4", "NULL", "NULL", "NULL", "1e+20", "8", "TRUE", "x", "c", "4"},
    {"5", "tab\there", "1900-01-15 06:00:00", "false", "0", "9", "2024-01-02", "NULL", "d", "5"},
};

// Second sheet with the header flag. Dates, times and serials come out as datetimes, a time alone
// sits on 1899-12-30, and the empty third header gives F3, whose cells are all NULL.
const Table kLayout = {
    {"date:7", "time:7", "F3:202", "serial:7", "custom:5"},
    {"2024-03-05 00:00:00", "1899-12-30 08:30:00", "NULL", "1900-01-15 00:00:00", "12.5"},
    {"NULL", "NULL", "NULL", "NULL", "NULL"},
    {"1900-02-28 00:00:00", "1899-12-30 23:59:59", "NULL", "1900-03-01 00:00:00", "1234"},
};

// The same sheet without the header flag. The header text makes every column type 202, and
// date-only cells come out as bare dates without a time part.
const Table kLayoutNoHeader = {
    {"F1:202", "F2:202", "F3:202", "F4:202", "F5:202"},
    {"date", "time", "NULL", "serial", "custom"},
    {"2024-03-05", "1899-12-30 08:30:00", "NULL", "1900-01-15", "12.5"},
    {"NULL", "NULL", "NULL", "NULL", "NULL"},
    {"1900-02-28", "1899-12-30 23:59:59", "NULL", "1900-03-01", "1234"},
};

const Table kUnicode = {{"ключ:3", "值:202"}, {"1", "€uro"}};
// A sheet with no cells still gives one column, F1, and no rows.
const Table kEmpty = {{"F1:202"}};

}  // namespace

TEST(Excell, ReadsTheSameWorkbookFromXlsAndXlsx) {
  for (const char* file : {"basic.xls", "basic.xlsx"}) {
    SCOPED_TRACE(file);
    Read r = ReadWorkbook(Fixture(file), true);
    EXPECT_EQ(r.names, (Names{"Sales 2004", "v1.2 data", "Ünïcödé ✓", "Empty"}));
    ASSERT_EQ(r.tables.size(), 4u);
    EXPECT_EQ(r.tables[0], kSales);
    EXPECT_EQ(r.tables[1], kLayout);
    EXPECT_EQ(r.tables[2], kUnicode);
    EXPECT_EQ(r.tables[3], kEmpty);

    // Without the header flag, columns are named F1, F2 and so on, and the old header becomes
    // data.
    Read plain = ReadWorkbook(Fixture(file), false);
    EXPECT_EQ(plain.tables[1], kLayoutNoHeader);
    EXPECT_EQ(plain.tables[3], kEmpty);
    EXPECT_EQ(plain.tables[0].size(), kSales.size() + 1);  // the header row is data
  }
}

TEST(Excell, ReadsExcel95Workbooks) {
  // OpenWorkbook chooses the reader from the file; this fixture must open as an XlsWorkbook of
  // BIFF version 5.
  std::unique_ptr<Workbook> book = OpenWorkbook(Fixture("biff5.xls"));
  auto* xls = dynamic_cast<XlsWorkbook*>(book.get());
  ASSERT_NE(xls, nullptr);
  EXPECT_EQ(xls->BiffVersion(), 5);
  // The 8-bit code page cannot hold every character; the writer put "?".
  Read r = ReadWorkbook(Fixture("biff5.xls"), true);
  EXPECT_EQ(r.names, (Names{"Sales 2004", "v1.2 data", "Ünïcödé ?", "Empty"}));
  Table sales = kSales;
  // Each of the three CJK characters became a "?".
  sales[2][1] = "??? text";
  // The substring takes 300 bytes, which are the 150 two-byte "é".
  sales[3][7] = kLongNote.substr(0, 300) + std::string(150, '?');  // 150 "é", then the "Ω"s
  EXPECT_EQ(r.tables[0], sales);
  EXPECT_EQ(r.tables[1], kLayout);
}

TEST(Excell, DatesOfThe1904System) {
  // Four fixtures, two in each format, share one expected table.
  const Table want = {{"when:7"}, {"1904-01-02 00:00:00"}, {"2024-03-05 14:07:09"}, {"1999-12-31 00:00:00"}};
  for (const char* file : {"date1904.xls", "date1904.xlsx", "lo1904.xls", "lo1904.xlsx"}) {
    Read r = ReadWorkbook(Fixture(file), true);
    ASSERT_EQ(r.tables.size(), 1u) << file;
    EXPECT_EQ(r.tables[0], want) << file;
  }
}

TEST(Excell, FormulaCellsGiveTheirCachedResults) {
  const std::string ab = [] {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "ab";
    return s;
  }();
  // Cached results are kept even where they differ from plain cells: the empty column's formulas
  // give empty text, not NULL, and the err column holds -1, NULL and 1.
  const Table want = {
      {"n:3", "double:3", "text:202", "bool:11", "err:3", "empty:202", "long:203", "date:7"},
      {"1", "2", "1x", "false", "-1", "", ab, "2024-03-01 00:00:00"},
      {"2", "4", "2x", "true", "NULL", "", ab, "2024-03-02 00:00:00"},
      {"3", "6", "3x", "true", "1", "", ab, "2024-03-03 00:00:00"},
  };
  for (const char* file : {"formulas.xls", "formulas.xlsx"}) {
    Read r = ReadWorkbook(Fixture(file), true);
    EXPECT_EQ(r.names, (Names{"Formulas", "Sheet.2"})) << file;
    ASSERT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.tables[0], want) << file;
    // A lone cell in B2: with the header flag it names the only column.
    EXPECT_EQ(r.tables[1], (Table{{"only B2:202"}})) << file;
  }
}

TEST(Excell, ChartSheetsAreNotTables) {
  // Only worksheets are named; the chart sheet gives no entry and no record set.
  Read xls = ReadWorkbook(Fixture("chart.xls"), true);
  EXPECT_EQ(xls.names, (Names{"Data", "After.Chart"}));
  // The chart drawn on Data sits inside that sheet's records; all cells stay.
  EXPECT_EQ(xls.tables[0], (Table{{"x:3", "y:3"}, {"1", "1"}, {"2", "4"}, {"3", "9"}, {"4", "16"}}));
  EXPECT_EQ(xls.tables[1], (Table{{"after:3"}, {"42"}}));

  Read xlsx = ReadWorkbook(Fixture("chartsheet.xlsx"), false);
  EXPECT_EQ(xlsx.names, (Names{"Data", "After"}));
  EXPECT_EQ(xlsx.tables[1], (Table{{"F1:202"}, {"after"}}));
}

TEST(Excell, LongStringsAcrossContinueRecords) {
  Read r = ReadWorkbook(Fixture("longtext.xls"), true);
  ASSERT_EQ(r.tables.size(), 1u);
  const Table& t = r.tables[0];
  // One header row, four long strings and 600 short rows. The long strings are 10000 bytes of a,
  // 5000 two-byte Ω, and 4000 b then € then 4000 c, so splits fall inside both one-byte and
  // multi-byte text.
  ASSERT_EQ(t.size(), 1u + 4 + 600);
  EXPECT_EQ(t[0][0], "text:203");
  EXPECT_EQ(t[1][0], std::string(10000, 'a'));
  std::string omega;
  for (int i = 0; i < 5000; ++i) omega += "Ω";
  EXPECT_EQ(t[2][0], omega);
  EXPECT_EQ(t[3][0], "short");
  EXPECT_EQ(t[4][0], std::string(4000, 'b') + "€" + std::string(4000, 'c'));
  for (int i = 0; i < 600; ++i) ASSERT_EQ(t[5 + i][0], "item " + std::to_string(i) + " é") << i;
}

TEST(Excell, InlineStringsAndCellsWithoutReferences) {
  // The escape _x000D_ stays literal text, while a real CR LF inside a cell is kept.
  Read inlined = ReadWorkbook(Fixture("inline.xlsx"), true);
  EXPECT_EQ(inlined.tables[0], (Table{{"name:202", "n:5", "flag:11", "when:7"},
                                      {"Ünïcödé _x000D_ kept", "1.5", "true", "2024-03-05 00:00:00"},
                                      {"line\r\nbreak", "2", "false", "NULL"},
                                      {"NULL", "NULL", "NULL", "NULL"},
                                      {"gap", "NULL", "NULL", "2000-01-01 00:00:00"}}));
  // Without references cells follow one another and rows count on from the
  // last one; the writer that took them away also closed the gaps.
  Read noref = ReadWorkbook(Fixture("noref.xlsx"), true);
  // Compared with inline.xlsx, the empty row is gone and the gap row's date lands in the second
  // column, so n becomes a text column.
  EXPECT_EQ(noref.tables[0], (Table{{"name:202", "n:202", "flag:11", "when:7"},
                                    {"Ünïcödé _x000D_ kept", "1.5", "true", "2024-03-05 00:00:00"},
                                    {"line\r\nbreak", "2", "false", "NULL"},
                                    {"gap", "2000-01-01", "NULL", "NULL"}}));
}

TEST(Excell, ClearErrorsForFilesItCannotRead) {
  struct Case {
    std::string file;
    std::string reason;
  };
  // Each reason must appear after the fixed prefix that names the file.
  const Case cases[] = {
      {Fixture("password.xls"), "protected by a password"},
      {Fixture("password.xlsx"), "protected by a password"},
      {Fixture("notaworkbook.xls"), "not an Excel workbook"},
      {Fixture("empty.xls"), "not an Excel workbook"},
      {Fixture("truncated.xls"), "damaged"},
      {Fixture("no-such-file.xls"), "cannot be opened"},
      // Web applications' ".xls" exports that are no workbook, and files
      // older than Excel 5.0: each named, with what to do.
      {Fixture("webpage.xls"), "it holds a web page (HTML), not an Excel workbook; open it in a spreadsheet program"},
      {Fixture("notaworkbook.xls"), "it holds delimited text, not an Excel workbook; rename it to .csv"},
      {Fixture("excel4.xls"), "it is an Excel 4.0 worksheet, a format too old to be read; open it in Excel"},
  };
  for (const Case& c : cases) {
    Excell source;
    source.SetFileName(c.file);
    // Both calls are tried on the same object, and each must throw on its own.
    for (int method = 0; method < 2; ++method) {
      try {
        if (method == 0)
          source.GetSourceRecordSets();
        else
          source.GetTableNames();
        ADD_FAILURE() << c.file << " was read";
      } catch (const Error& e) {
        // rfind with position 0 returning 0 means the description starts with the prefix.
        EXPECT_EQ(e.Description().rfind("Cannot read the workbook \"" + c.file + "\": ", 0), 0u) << e.Description();
        EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
        EXPECT_EQ(e.Source(), "Excell");
      }
    }
  }
}

TEST(Excell, APipeIsRefusedNotWaitedOn) {
  const test_support::TempFolder dir;
  std::string pipe = dir.Path("book.xlsx");
  // Opening a named pipe for reading blocks until a writer appears, so a reader that opened it
  // would hang.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Should the reader wait on the pipe after all, a writer comes after ten
  // seconds and ends the wait, so the test fails rather than hangs.
  std::promise<void> done;
  // Waits up to ten seconds for done. If the call has already returned, the thread exits;
  // otherwise it opens the pipe for writing, which releases a blocked reader.
  std::thread rescuer([&, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    int fd = open(pipe.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
  });
  Excell source;
  source.SetFileName(pipe);
  try {
    source.GetTableNames();
    ADD_FAILURE() << "a pipe was read";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("it is not a regular file (a pipe or a device)"), std::string::npos)
        << e.Description();
  }
  // Signals the rescuer so join returns at once rather than after ten seconds.
  done.set_value();
  rescuer.join();
}

TEST(Excell, EveryCallReadsTheFileAfresh) {
  Excell source;
  source.SetFileName(Fixture("basic.xls"));
  // Two successive calls must give equal names.
  EXPECT_EQ(source.GetTableNames(), source.GetTableNames());
  source.SetUseFirstLineForColumnNames(true);
  RecordSetArray first = source.GetSourceRecordSets();
  source.SetUseFirstLineForColumnNames(false);
  RecordSetArray second = source.GetSourceRecordSets();
  // Without the header flag, the header row counts as one more record.
  EXPECT_EQ(first[0]->RecordCount() + 1, second[0]->RecordCount());
  first[0]->Close();  // the sets are independent of each other
  EXPECT_EQ(Render(*second[1]), kLayoutNoHeader);

  // Changing the file name changes what the next call reads.
  source.SetFileName(Fixture("chart.xls"));
  EXPECT_EQ(source.GetTableNames(), (Names{"Data", "After.Chart"}));
}

TEST(Excell, ContentNotExtensionDecidesTheFormat) {
  namespace fs = std::filesystem;
  const test_support::TempFolder dir;
  // Copies with swapped extensions; both must still give kSales, so the format comes from the
  // bytes.
  const fs::path xlsxNamedXls = dir / "really-xlsx.xls";
  const fs::path xlsNamedXlsx = dir / "really-xls.xlsx";
  fs::copy_file(Fixture("basic.xlsx"), xlsxNamedXls, fs::copy_options::overwrite_existing);
  fs::copy_file(Fixture("basic.xls"), xlsNamedXlsx, fs::copy_options::overwrite_existing);
  for (const fs::path& p : {xlsxNamedXls, xlsNamedXlsx}) {
    Read r = ReadWorkbook(p.string(), true);
    EXPECT_EQ(r.tables[0], kSales) << p;
  }
}

// Barcodes, IDs and phone numbers in columns that also hold text keep every
// digit; read without the header row, the header's text makes every column
// text, the fractions included.
TEST(Excell, NumbersInTextColumnsKeepEveryDigit) {
  // Long digit strings come out in full as text, and the price column keeps its type-5 values with
  // their fractions.
  const Table withHeader = {
      {"barcode:202", "price:5", "phone:202"},
      {"4006381333931", "265.17456", "4915112345678"},
      {"123456789012", "0.333333333333333", "n/a"},
      {"N/A", "0.1", "4930123456"},
  };
  const Table withoutHeader = {
      {"F1:202", "F2:202", "F3:202"},
      {"barcode", "price", "phone"},
      {"4006381333931", "265.17456", "4915112345678"},
      {"123456789012", "0.333333333333333", "n/a"},
      {"N/A", "0.1", "4930123456"},
  };
  for (const char* file : {"ids.xls", "ids.xlsx"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadWorkbook(Fixture(file), true).tables, std::vector<Table>{withHeader});
    EXPECT_EQ(ReadWorkbook(Fixture(file), false).tables, std::vector<Table>{withoutHeader});
  }
}

// Excel 2003 XML, as web applications export it under an .xls name.
TEST(Excell, ReadsExcel2003XmlWorkbooks) {
  Read r = ReadWorkbook(Fixture("xml2003.xls"), true);
  EXPECT_EQ(r.names, (Names{"Orders 2003", "Second"}));
  const Table orders = {
      {"id:3", "customer:202", "when:7", "amount:5", "barcode:202", "note:202"},
      {"1", "Ünïcödé & <Co>", "2024-03-05 14:07:09", "265.17456", "4006381333931", "line\nbreak"},
      // LibreOffice writes a time of day alone on Excel's day zero (and drops
      // the time itself); day zero is the time-only date.
      {"2", "O'Brien", "1899-12-30 00:00:00", "-3.25", "N/A", "NULL"},
      {"3", "日本語", "1999-12-31 00:00:00", "0.333333333333333", "123456789012", "NULL"},
  };
  ASSERT_EQ(r.tables.size(), 2u);
  EXPECT_EQ(r.tables[0], orders);
  EXPECT_EQ(r.tables[1], (Table{{"flag:11"}, {"true"}, {"false"}}));
}

// Only the chosen worksheets are read, and one that cannot be read is
// reported on its own while the others arrive.
TEST(Excell, ChosenSheetsAloneAndDamagedOnesApart) {
  // The messenger records reports, so a damaged sheet can be reported while the call goes on to
  // the other sheets.
  test_support::RecordingMessenger messenger;
  Excell source(messenger);
  source.SetFileName(Fixture("damagedsheet.xlsx"));
  source.SetUseFirstLineForColumnNames(true);
  ASSERT_EQ(source.GetTableNames()[1], "v1.2 data");

  // Sets come back in the order the names were asked for, not in sheet order.
  RecordSetArray chosen = source.GetChosenRecordSets({"Ünïcödé ✓", "Sales 2004"});
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(Render(*chosen[0]), kUnicode);
  EXPECT_EQ(Render(*chosen[1]), kSales);
  EXPECT_TRUE(messenger.messages.empty()) << "the damaged sheet was read though not chosen";

  chosen = source.GetChosenRecordSets({"Sales 2004", "v1.2 data", "Empty"});
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(Render(*chosen[0]), kSales);
  // The damaged sheet gives a null entry and exactly one error message, which names the file and
  // the sheet.
  EXPECT_FALSE(chosen[1]);
  EXPECT_EQ(Render(*chosen[2]), kEmpty);
  ASSERT_EQ(messenger.messages.size(), 1u);
  EXPECT_EQ(messenger.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(messenger.messages[0].text.rfind(
                "Cannot read the workbook \"" + Fixture("damagedsheet.xlsx") + "\": worksheet \"v1.2 data\": ", 0),
            0u)
      << messenger.messages[0].text;

  // All of them: the same, one null among the record sets.
  RecordSetArray all = source.GetSourceRecordSets();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_TRUE(all[0] && !all[1] && all[2] && all[3]);
  // Reading all sheets reports the damaged one again, as a second message.
  EXPECT_EQ(messenger.messages.size(), 2u);

  // An unknown sheet name throws even when a messenger is present.
  EXPECT_THROW(source.GetChosenRecordSets({"No such sheet"}), Error);
  // Without a messenger the damaged sheet fails the call.
  Excell strict;
  strict.SetFileName(Fixture("damagedsheet.xlsx"));
  EXPECT_THROW(strict.GetChosenRecordSets({"v1.2 data"}), Error);
}
