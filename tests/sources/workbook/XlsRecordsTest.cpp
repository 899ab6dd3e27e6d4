// BIFF streams put together record by record, for the cases that the
// producers at hand do not write: strings that change width at a CONTINUE,
// substreams inside a sheet, dialog and macro sheets, damaged records.
#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "sources/workbook/Excell.h"
#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/XlsWorkbook.h"

using namespace tabulift;
using test::Render;
using test::Table;
using Names = std::vector<std::string>;

namespace {

std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string F64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}
std::string Wide(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += U16(c);
  return out;
}
std::string Rec(unsigned type, const std::string& data) {
  return U16(type) + U16(static_cast<unsigned>(data.size())) + data;
}

std::string Bof(unsigned kind, unsigned version = 0x0600) {
  return Rec(0x0809, U16(version) + U16(kind) + (version == 0x0600 ? std::string(12, '\0') : std::string(4, '\0')));
}
const std::string kEof = Rec(0x000A, "");

std::string Cell(unsigned row, unsigned col, unsigned xf) { return U16(row) + U16(col) + U16(xf); }
std::string Number(unsigned row, unsigned col, double v, unsigned xf = 0) {
  return Rec(0x0203, Cell(row, col, xf) + F64(v));
}
std::string LabelSst(unsigned row, unsigned col, uint32_t index) { return Rec(0x00FD, Cell(row, col, 0) + U32(index)); }

struct SheetPlan {
  std::string name;
  std::string body;  // records between the sheet's BOF and EOF
  uint8_t type = 0;  // BOUNDSHEET sheet type
  unsigned bofKind = 0x0010;
};

// A workbook stream: globals (BOF, the given records, BOUNDSHEETs, EOF),
// then each sheet's substream.
std::string Stream(const std::string& globals, const std::vector<SheetPlan>& sheets, int biff = 8) {
  const unsigned version = biff == 8 ? 0x0600 : 0x0500;
  auto boundsheet = [&](uint32_t offset, const SheetPlan& s) {
    std::string name = biff == 8 ? std::string(1, static_cast<char>(s.name.size())) + '\0' + s.name
                                 : std::string(1, static_cast<char>(s.name.size())) + s.name;
    return Rec(0x0085, U32(offset) + '\0' + static_cast<char>(s.type) + name);
  };
  size_t globalsSize = Bof(0x0005, version).size() + globals.size() + kEof.size();
  for (const SheetPlan& s : sheets) globalsSize += boundsheet(0, s).size();
  std::string head = Bof(0x0005, version) + globals, tail;
  uint32_t offset = static_cast<uint32_t>(globalsSize);
  for (const SheetPlan& s : sheets) {
    head += boundsheet(offset, s);
    std::string sub = Bof(s.bofKind, version) + s.body + kEof;
    tail += sub;
    offset += static_cast<uint32_t>(sub.size());
  }
  return head + kEof + tail;
}

Table ReadSheet(const std::string& stream, size_t index = 0, bool header = false) {
  XlsWorkbook book(stream);
  return Render(*book.ReadSheet(index, header));
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Description();
  }
  return "no error";
}

}  // namespace

TEST(XlsRecords, SharedStringsAcrossContinueRecords) {
  // String 0: 11 characters with 2 formatting runs and 5 bytes of phonetic
  // data; "Hello" 8-bit in the SST record, "Wörld€" 16-bit in the first
  // CONTINUE, the runs split between two CONTINUEs. String 1 starts 16-bit
  // and goes on 8-bit after a split. String 2 is plain.
  std::string sst = U32(3) + U32(3) + U16(11) + '\x0C' + U16(2) + U32(5) + "Hello";
  std::string c1 = std::string("\x01", 1) + Wide(u"Wörld€") + "RRR";
  std::string c2 = "RRRRR" + std::string("EEEEE") + U16(4) + '\x01' + Wide(u"Aé");
  std::string c3 = std::string("\x00", 1) + "xy" + U16(5) + '\0' + "plain";
  std::string globals = Rec(0x00FC, sst) + Rec(0x003C, c1) + Rec(0x003C, c2) + Rec(0x003C, c3);
  std::string body = LabelSst(0, 0, 0) + LabelSst(1, 0, 1) + LabelSst(2, 0, 2);
  EXPECT_EQ(ReadSheet(Stream(globals, {{"S", body}})), (Table{{"F1:202"}, {"HelloWörld€"}, {"Aéxy"}, {"plain"}}));

  // A cell that points past the table is damage, not an empty cell.
  std::string bad = Stream(globals, {{"S", LabelSst(0, 0, 3)}});
  EXPECT_NE(ErrorOf([&] { ReadSheet(bad); }).find("shared string that does not exist"), std::string::npos);
  // A string that claims more characters than the records hold.
  std::string cut = Stream(Rec(0x00FC, U32(1) + U32(1) + U16(50) + '\0' + "short"), {{"S", ""}});
  EXPECT_NE(ErrorOf([&] { XlsWorkbook(cut).ReadSheet(0, false); }).find("damaged"), std::string::npos);
}

TEST(XlsRecords, NumbersDatesBooleansAndFormulaResults) {
  std::string globals = Rec(0x041E, U16(164) + U16(10) + '\0' + "dd/mm/yyyy") +
                        Rec(0x00E0, U16(0) + U16(0) + std::string(16, '\0')) +   // XF 0: General
                        Rec(0x00E0, U16(0) + U16(14) + std::string(16, '\0')) +  // XF 1: built-in date
                        Rec(0x00E0, U16(0) + U16(164) + std::string(16, '\0'));  // XF 2: custom date
  auto rk = [](uint32_t v, unsigned xf) { return U16(xf) + U32(v); };
  std::string body =
      // MULRK: 7 as an integer, 1.23 as an integer over 100, 2.5 as a float.
      Rec(0x00BD, U16(0) + U16(0) + rk((7u << 2) | 2, 0) + rk((123u << 2) | 3, 0) +
                      rk(static_cast<uint32_t>(0x40040000), 0) + U16(2)) +
      Rec(0x027E, Cell(0, 3, 0) + U32((static_cast<uint32_t>(-5) << 2) | 2)) +                          // RK -5
      Number(1, 0, 45356, 1) + Number(1, 1, 45357.5, 2) + Rec(0x0205, Cell(1, 2, 0) + '\x01' + '\0') +  // TRUE
      Rec(0x0205, Cell(1, 3, 0) + '\x07' + '\x01') +                                                    // #DIV/0!
      // Formula results: a number, a boolean, an error, an empty string, and
      // text in a STRING record that a shared formula record precedes and
      // that goes on in a CONTINUE record, 8-bit there.
      Rec(0x0006, Cell(2, 0, 0) + F64(4) + U16(0) + U32(0) + U16(0)) +
      Rec(0x0006,
          Cell(2, 1, 0) + '\x01' + '\0' + '\x01' + std::string(3, '\0') + "\xFF\xFF" + U16(0) + U32(0) + U16(0)) +
      Rec(0x0006,
          Cell(2, 2, 0) + '\x02' + '\0' + '\x07' + std::string(3, '\0') + "\xFF\xFF" + U16(0) + U32(0) + U16(0)) +
      Rec(0x0006, Cell(2, 3, 0) + '\x03' + std::string(5, '\0') + "\xFF\xFF" + U16(0) + U32(0) + U16(0)) +
      Rec(0x0006, Cell(3, 0, 0) + '\0' + std::string(5, '\0') + "\xFF\xFF" + U16(0) + U32(0) + U16(0)) +
      Rec(0x04BC, std::string(10, '\0')) + Rec(0x0207, U16(6) + '\x01' + Wide(u"ab")) +
      Rec(0x003C, std::string("\x00", 1) + "cdef");
  Table want = {{"F1:202", "F2:202", "F3:202", "F4:202"},
                {"7", "1.23", "2.5", "-5"},
                {"2024-03-05", "2024-03-06 12:00:00", "TRUE", "NULL"},
                {"4", "TRUE", "NULL", ""},
                {"abcdef", "NULL", "NULL", "NULL"}};
  EXPECT_EQ(ReadSheet(Stream(globals, {{"S", body}})), want);

  // The same cells under the 1904 date system, read column by column.
  std::string dates = Number(0, 0, 0, 1) + Number(1, 0, 43894.5, 2);
  EXPECT_EQ(ReadSheet(Stream(globals + Rec(0x0022, U16(1)), {{"S", dates}})),
            (Table{{"F1:7"}, {"1904-01-01 00:00:00"}, {"2024-03-05 12:00:00"}}));
}

TEST(XlsRecords, OnlyWorksheetsAreListed) {
  std::string cells = Number(0, 0, 1);
  std::string dialog = Rec(0x0081, U16(0x0010)) + Number(0, 0, 9);
  std::string stream = Stream("", {{"First", cells},
                                   {"Macro", cells, 1, 0x0040},
                                   {"Chart", "", 2, 0x0020},
                                   {"Dialog", dialog},
                                   {"Module", "", 6, 0x0006},
                                   {"Last", Rec(0x0081, U16(0x04C1)) + cells}});
  XlsWorkbook book(stream);
  EXPECT_EQ(book.SheetNames(), (Names{"First", "Last"}));
  EXPECT_EQ(Render(*book.ReadSheet(1, false)), (Table{{"F1:3"}, {"1"}}));
}

TEST(XlsRecords, SubstreamsInsideASheetAreSkipped) {
  // A chart drawn on the sheet comes as its own BOF..EOF between the cells;
  // its records, an EOF included, must not end or fill the sheet.
  std::string body = Number(0, 0, 1) + Bof(0x0020) + Number(5, 5, 99) + Bof(0x0020) + kEof + kEof + Number(1, 0, 2);
  EXPECT_EQ(ReadSheet(Stream("", {{"S", body}})), (Table{{"F1:3"}, {"1"}, {"2"}}));
}

TEST(XlsRecords, Excel95StringsUseTheCodePage) {
  std::string globals = Rec(0x0042, U16(1251));
  std::string body = Rec(0x0204, Cell(0, 0, 0) + U16(4) + "\xEA\xEB\xFE\xF7") + Number(1, 0, 2) +
                     Rec(0x0006, Cell(2, 0, 0) + '\0' + std::string(5, '\0') + "\xFF\xFF" + U16(0) + U32(0) + U16(0)) +
                     Rec(0x0207, U16(2) + "\xE4\xE0");
  std::string stream = Stream(globals, {{"\xCB\xE8\xF1\xF2", body}}, 5);  // "Лист"
  XlsWorkbook book(stream);
  EXPECT_EQ(book.BiffVersion(), 5);
  EXPECT_EQ(book.SheetNames(), (Names{"Лист"}));
  EXPECT_EQ(Render(*book.ReadSheet(0, true)), (Table{{"ключ:202"}, {"2"}, {"да"}}));
}

TEST(XlsRecords, RefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    std::string stream;
    const char* reason;
  };
  std::string good = Stream("", {{"S", Number(0, 0, 1)}});
  const Case cases[] = {
      {"password", Stream(Rec(0x002F, std::string(54, '\0')), {{"S", ""}}), "protected by a password"},
      {"Excel 4.0", Rec(0x0409, U16(0) + U16(0x0100) + U16(0)) + kEof, "an Excel 4.0 workbook, a format too old"},
      {"Excel 3.0 version", Rec(0x0809, U16(0x0300) + U16(0x0005) + U32(0)) + kEof, "an Excel 3.0 worksheet"},
      {"no BOF", Number(0, 0, 1), "damaged"},
      {"empty", "", "empty"},
      {"globals without EOF", Bof(0x0005), "damaged"},
      {"cut inside a record", good.substr(0, good.size() - 3), "damaged"},
      {"lone worksheet", Bof(0x0010) + kEof, "holds no workbook"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf([&] {
      XlsWorkbook book(c.stream);
      for (size_t i = 0; i < book.SheetNames().size(); ++i) book.ReadSheet(i, false);
    });
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // A sheet that lies outside the stream or runs out before its EOF.
  std::string outside = Bof(0x0005) + Rec(0x0085, U32(100000) + U16(0) + '\x01' + '\0' + "S") + kEof;
  EXPECT_NE(ErrorOf([&] { XlsWorkbook(outside).ReadSheet(0, false); }).find("damaged"), std::string::npos);
  std::string noEof = good.substr(0, good.size() - kEof.size());
  EXPECT_NE(ErrorOf([&] { XlsWorkbook(noEof).ReadSheet(0, false); }).find("ends early"), std::string::npos);
}

TEST(XlsRecords, BareStreamFilesAndWorkbooksWithoutWorksheets) {
  // Very old tools wrote the BIFF stream without the OLE2 container.
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "tabulift-bare";
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  Excell source;
  source.SetFileName(write("bare.xls", Stream("", {{"Only", Number(0, 0, 5)}})));
  EXPECT_EQ(source.GetTableNames(), (Names{"Only"}));
  EXPECT_EQ(Render(*source.GetSourceRecordSets().at(0)), (Table{{"F1:3"}, {"5"}}));

  // Nothing but a chart: no table names, and no record sets to make.
  source.SetFileName(write("charts.xls", Stream("", {{"Chart", "", 2, 0x0020}})));
  EXPECT_TRUE(source.GetTableNames().empty());
  EXPECT_NE(ErrorOf([&] { source.GetSourceRecordSets(); }).find("holds no worksheet"), std::string::npos);

  // A damaged sheet is named in the error.
  std::string good = Stream("", {{"Fine", Number(0, 0, 1)}, {"Sales 2004", Number(0, 0, 1)}});
  source.SetFileName(write("cut.xls", good.substr(0, good.size() - kEof.size())));
  EXPECT_EQ(ErrorOf([&] { source.GetSourceRecordSets(); }),
            "Cannot read the workbook \"" + (dir / "cut.xls").string() +
                "\": worksheet \"Sales 2004\": the file is damaged (the worksheet ends early).");
  fs::remove_all(dir);
}

// Every cut and many corruptions of a real workbook stream end in a workbook
// error or a result, never in anything else.
TEST(XlsRecords, DamagedStreamsFailCleanly) {
  EnsureGsfInitialised();
  const std::string path = std::string(TABULIFT_FIXTURES) + "/workbook/basic.xls";
  GErrorHolder error;
  GsfPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), error.Out()));
  ASSERT_TRUE(input) << error.Message();
  GsfPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), nullptr));
  ASSERT_TRUE(ole);
  GsfPtr<GsfInput> stream(gsf_infile_child_by_name(ole.get(), "Workbook"));
  ASSERT_TRUE(stream);
  std::string bytes(static_cast<size_t>(gsf_input_size(stream.get())), '\0');
  ASSERT_TRUE(gsf_input_read(stream.get(), bytes.size(), reinterpret_cast<guint8*>(bytes.data())));

  auto readAll = [](const std::string& s) {
    try {
      XlsWorkbook book(s);
      book.SetExpansionLimits(1 << 20, 1 << 26);
      for (size_t i = 0; i < book.SheetNames().size(); ++i) book.ReadSheet(i, i % 2 == 0);
      return true;
    } catch (const Error&) {
      return false;
    }
  };
  ASSERT_TRUE(readAll(bytes));
  int failures = 0;
  for (size_t cut = 0; cut < bytes.size(); cut += 7) failures += !readAll(bytes.substr(0, cut));
  EXPECT_GT(failures, 0);
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = bytes;
    for (int k = 0; k < 4; ++k) damaged[random() % damaged.size()] = static_cast<char>(random());
    readAll(damaged);
  }
}
