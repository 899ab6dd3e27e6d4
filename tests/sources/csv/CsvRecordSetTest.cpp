/*
 * Tests for CsvRecordSet, the cursor that CsvRecordSet::Open builds over a byte source, and for
 * ProfileCsv. The tests check how column names and ADO types come from every row, how the cursor
 * moves and can start over, how the encoding is chosen for the whole file, and that a file
 * rewritten after opening raises an error instead of giving wrong rows. Most cases run with and
 * without read-ahead, or with splitSize 0 and 1, and each pair must give the same result.
 */
#include "sources/csv/CsvRecordSet.h"

#include <gtest/gtest.h>

#include "CsvTestSupport.h"
#include "common/Error.h"
#include "records/AdoType.h"
#include "sources/csv/CsvErrors.h"
#include "sources/csv/FileByteSource.h"

using namespace tabulift;
using namespace tabulift::testing;

namespace {

// Sets only header, separator, buffer size and read-ahead on a fresh CsvOptions, then opens the
// text from memory, so every other option keeps its default.
std::shared_ptr<CsvRecordSet> OpenText(const std::string& text, bool header, std::string separator = ",",
                                       size_t bufferSize = CsvTokenizer::kDefaultBufferSize, bool readAhead = true) {
  CsvOptions options;
  options.header = header;
  options.separator = std::move(separator);
  options.bufferSize = bufferSize;
  options.readAhead = readAhead;
  return CsvRecordSet::Open(std::make_unique<MemoryByteSource>(text), options);
}

// Returns the Number of the tabulift Error that f throws. Exceptions of any other type pass
// through to the test.
long ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  // Reached only when f returns normally.
  return 0;
}

}  // namespace

// Each case gives the expected names, types, record count and rendered rows. Cells are written as
// the support helpers show them: a type prefix and the value, or NULL.
TEST(CsvRecordSet, ShapesTheTableFromAllRows) {
  struct Case {
    const char* name;
    std::string text;
    bool header;
    std::vector<std::string> names;
    std::vector<int> types;
    Rows rows;
  };
  const Case cases[] = {
      {"short rows get nulls; columns past the header get generated names",
       "a,b\n1\n2,x,y\n",
       true,
       {"a", "b", "F3"},
       {ado::Integer, ado::VarWChar, ado::VarWChar},
       {{"i:1", "NULL", "NULL"}, {"i:2", "t:x", "t:y"}}},
      {"empty is null, quoted empty is an empty string",
       ",\"\",\n",
       false,
       {"F1", "F2", "F3"},
       {ado::VarWChar, ado::VarWChar, ado::VarWChar},
       {{"NULL", "t:", "NULL"}}},
      {"blank and repeated header names",
       "id,,ID,\"\"\n1,2,3,4\n",
       true,
       {"id", "F2", "ID1", "F4"},
       std::vector<int>(4, ado::Integer),
       {{"i:1", "i:2", "i:3", "i:4"}}},
      {"a header wider than the rows",
       "a,b,c\n1\n",
       true,
       {"a", "b", "c"},
       {ado::Integer, ado::VarWChar, ado::VarWChar},
       {{"i:1", "NULL", "NULL"}}},
      {"header only", "a,b\r\n", true, {"a", "b"}, {ado::VarWChar, ado::VarWChar}, {}},
      {"nulls do not vote",
       "n,d,x\n,,\n5,2024-01-02,1.5\n,,\n",
       true,
       {"n", "d", "x"},
       {ado::Integer, ado::Date, ado::Double},
       {{"NULL", "NULL", "NULL"}, {"i:5", "dt:2024-01-02 00:00:00", "d:1.5"}, {"NULL", "NULL", "NULL"}}},
      {"integers widen to the column's kind",
       "x,y\n1,1\n2.5,3000000000\n",
       true,
       {"x", "y"},
       {ado::Double, ado::BigInt},
       {{"d:1", "i:1"}, {"d:2.5", "i:3000000000"}}},
      {"quoted numbers are numbers",
       "\"1\",\"2024-01-02 03:04\"\n",
       false,
       {"F1", "F2"},
       {ado::Integer, ado::Date},
       {{"i:1", "dt:2024-01-02 03:04:00"}}},
      {"a date among numbers is text", "1\n2024-01-02\n", false, {"F1"}, {ado::VarWChar}, {{"t:1"}, {"t:2024-01-02"}}},
      {"a 16-digit integer and a decimal stay text",
       "1234567890123456\n0.5\n",
       false,
       {"F1"},
       {ado::VarWChar},
       {{"t:1234567890123456"}, {"t:0.5"}}},
  };
  for (const Case& c : cases) {
    // Both settings of readAhead must shape the same table and yield the same rows. The row
    // message names the setting so a failure shows which one broke.
    for (bool readAhead : {false, true}) {
      auto rs = OpenText(c.text, c.header, ",", CsvTokenizer::kDefaultBufferSize, readAhead);
      EXPECT_EQ(Names(*rs), c.names) << c.name;
      EXPECT_EQ(Types(*rs), c.types) << c.name;
      // RecordCount equals the number of data rows: a header line and blank lines are not counted,
      // as the header-only case with zero rows shows.
      EXPECT_EQ(rs->RecordCount(), static_cast<int64_t>(c.rows.size())) << c.name;
      EXPECT_EQ(ReadRows(*rs), c.rows) << c.name << (readAhead ? ", read ahead" : "");
    }
  }
}

TEST(CsvRecordSet, TheLastRowDecidesAsMuchAsTheFirst) {
  // Far beyond any sample: one odd value at the end changes the column.
  std::string body;
  // Each line is "i,i,x", so 200000 rows fill many 4096-byte buffers before the final row.
  for (int i = 0; i < 200000; ++i) body += std::to_string(i) + "," + std::to_string(i) + ",x\n";
  // The final row gives n the text "x", gives m 3000000000, and gives t 256 characters. The
  // expected types show that each value alone turns its column into text, BigInt or long text.
  auto rs = OpenText("n,m,t\n" + body + "x,3000000000," + std::string(256, 'y') + "\n", true, ",", 4096);
  EXPECT_EQ(Types(*rs), (std::vector<int>{ado::VarWChar, ado::BigInt, ado::LongVarWChar}));
  EXPECT_EQ(rs->RecordCount(), 200001);
  // Column n is text now, so even the first row's 0 comes back as text, while m keeps an integer.
  EXPECT_EQ(Show(rs->Fields(0).Value), "t:0");
  EXPECT_EQ(Show(rs->Fields(1).Value), "i:0");
  // Many batches later, every row is there and in order.
  int64_t row = 0;
  // Walks the whole file once. Row 123456 checks that batches are read back in order.
  for (; !rs->Eof(); rs->MoveNext(), ++row) {
    if (row == 123456) {
      EXPECT_EQ(Show(rs->Fields(1).Value), "i:123456");
    }
  }
  EXPECT_EQ(row, 200001);
  // MoveFirst after a full pass must return to row 0, not stay at the last batch.
  rs->MoveFirst();
  EXPECT_EQ(Show(rs->Fields(1).Value), "i:0");
}

TEST(CsvRecordSet, StaticCursorReadsAgainFromTheStart) {
  for (bool readAhead : {false, true}) {
    // A 3-byte buffer is shorter than most lines, and the quoted value "b\nc" holds a line break,
    // so fields and quotes span refills. The last line has no trailing line break.
    auto rs = OpenText("k,v\n1,a\n2,\"b\nc\"\n3,d", true, ",", 3, readAhead);
    EXPECT_EQ(rs->RecordCount(), 3);
    Rows first = ReadRows(*rs);
    EXPECT_EQ(first, (Rows{{"i:1", "t:a"}, {"i:2", "t:b\nc"}, {"i:3", "t:d"}}));
    EXPECT_TRUE(rs->Eof());
    rs->MoveNext();  // harmless at the end
    EXPECT_TRUE(rs->Eof());
    // Past the end, a field reads as null rather than keeping the last row's value.
    EXPECT_TRUE(rs->Fields(0).Value.IsNull());
    rs->MoveFirst();
    EXPECT_EQ(ReadRows(*rs), first);
    rs->MoveFirst();
    rs->MoveNext();  // a new pass may stop halfway and start over
    rs->MoveFirst();
    EXPECT_EQ(ReadRows(*rs), first);
    // After Close, the record count drops to 0, and MoveFirst does not reopen the data.
    rs->Close();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->RecordCount(), 0);
    rs->MoveFirst();
    EXPECT_TRUE(rs->Eof());
  }
}

TEST(CsvRecordSet, NotUtf8AnywhereMeansWindows1252Throughout) {
  // The only byte that is not UTF-8 comes long after the first chunk.
  std::string text = "name\n";
  // 100000 lines of 6 bytes put the only non-UTF-8 bytes far past the 4096-byte buffer, so the
  // encoding can only be right if the whole file is checked before any row is decoded.
  for (int i = 0; i < 100000; ++i) text += "plain\n";
  text += "caf\xE9 \x80\n";
  auto rs = OpenText(text, true, ",", 4096);
  EXPECT_EQ(rs->Format().encoding, "WINDOWS-1252");
  EXPECT_EQ(Names(*rs), std::vector<std::string>{"name"});
  // The header is not a row, so 100000 moves from row 0 land on the last line.
  for (int i = 0; i < 100000; ++i) rs->MoveNext();
  EXPECT_EQ(Show(rs->Fields(0).Value), "t:café €");
  // A UTF-8 mark before Windows-1252 text is still no part of the first name.
  rs = OpenText("\xEF\xBB\xBFna\xEFme\n1\n", true);
  EXPECT_EQ(Names(*rs), std::vector<std::string>{"naïme"});
}

TEST(CsvRecordSet, OneStrayByteInAUtf8FileIsRefusedWhereverItIs) {
  // Once the whole file was read again as Windows-1252: "Zürich" came out as
  // "ZÃ¼rich" in every row.
  std::string text = "name\n";
  for (int i = 0; i < 100000; ++i) text += "Z\xC3\xBCrich\n";
  const std::string atEnd = text + "Z\xFCrich\n";
  const std::string inSecondHalf = text + "Z\xFCrich\n" + text;
  for (const std::string* input : {&atEnd, &inSecondHalf}) {
    for (uint64_t splitSize : {uint64_t{0}, uint64_t{1}}) {  // one reading, or two halves at once
      CsvOptions options;
      options.header = true;
      options.splitSize = splitSize;
      // A fresh source for each attempt, so no read position carries over from the last try.
      MemoryByteSource source(*input);
      try {
        ProfileCsv(source, options);
        ADD_FAILURE() << "read without a word, split " << splitSize;
      } catch (const Error& e) {
        // The error must name the exact line and byte, whichever half the stray byte falls in.
        EXPECT_EQ(e.Number(), csv_error::BadEncoding);
        EXPECT_NE(e.Description().find("Most of the file is UTF-8 text, but not all of it: line 100002, byte offset "
                                       "800006 holds 0xFC, which is not UTF-8."),
                  std::string::npos)
            << e.Description();
      }
    }
  }
}

TEST(CsvRecordSet, AFileChangedAfterOpeningIsAnErrorNotWrongData) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string before, after;
  };
  const Case cases[] = {
      {"a number became text", "n\n1\n2\n", "n\n1\nx\n"},
      {"a number gained a leading zero", "n\n1\n2\n", "n\n1\n02\n"},
      {"rows were removed", "n\n1\n2\n", "n\n1\n"},
      {"rows were added", "n\n1\n2\n", "n\n1\n2\n3\n"},
      {"a row grew wider", "n\n1\n2\n", "n\n1\n2,3\n"},
      {"a short text grew long", "t\na\nb\n", "t\na\n" + std::string(300, 'b') + "\n"},
      {"a quote lost its partner", "t\na\nb\n", "t\na\n\"b\n"},
      {"the header is gone", "t\na\nb\n", "\n\n"},
  };
  for (const Case& c : cases) {
    std::string file = folder.Write("t.csv", c.before);
    CsvOptions options;
    options.header = true;
    auto rs = CsvRecordSet::Open(std::make_unique<FileByteSource>(file), options);
    folder.Write("t.csv", c.after);  // same file, rewritten in place
    // MoveFirst reads the file again from the start. Each kind of change must surface as
    // FileChanged during that pass, whether it touches a value, the row count, a width, a quote or
    // the header.
    long number = ErrorNumberOf([&] {
      rs->MoveFirst();
      while (!rs->Eof()) rs->MoveNext();
    });
    EXPECT_EQ(number, csv_error::FileChanged) << c.name;
  }
}

TEST(CsvRecordSet, ReadingInHalvesFindsWhatOneReadingFinds) {
  // Lines whose middle falls inside quotes, between CR and LF, or on blank
  // lines; a header; a type that only the second half changes.
  const std::string cases[] = {
      "h1,h2\n1,\"a\nb\nc\nd\ne\nf\ng\nh\ni\"\n2,x\n3,y\n",
      "h1,h2\r\n1,a\r\n2,b\r\n3,c\r\n4,d\r\n",
      "n\n1\n\n\n\n\n\n\n\n\n\n\n\n2\n2.5\n",
      "\"a\",\"b\"\n\"1\",\"x\ny\"\n\"\",\"\"\n\"3\",\"\"\"\"\n",
      "n\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nx\n",
      "\xEF\xBB\xBFname\n" + std::string(40, 'a') + "\n\"open\n",  // an unclosed quote in the second half
      "name\nplain\nplain\nplain\ncaf\xE9\n",                      // not UTF-8 in the second half
      "name\nZ\xC3\xBCrich\nplain\nplain\nZ\xFCrich\n",            // mostly UTF-8: refused either way
      "\n\n\n\n\n\n\n\nname\n1\n",                                 // the header in the second half
  };
  for (const std::string& text : cases) {
    // Reduces a profile to its row count, encoding and name:type pairs, or to the error text.
    // Equal strings for splitSize 1 and 0 mean the two readings agree on results and on failures.
    auto profile = [&](uint64_t splitSize) -> std::string {
      CsvOptions options;
      options.header = true;
      options.splitSize = splitSize;
      MemoryByteSource source(text);
      try {
        CsvProfile p = ProfileCsv(source, options);
        std::string out = std::to_string(p.rowCount) + " " + p.format.encoding;
        for (size_t i = 0; i < p.names.size(); ++i) out += " " + p.names[i] + ":" + std::to_string(p.adoTypes[i]);
        return out;
      } catch (const Error& e) {
        return e.Description();
      }
    };
    EXPECT_EQ(profile(1), profile(0)) << text;
  }
}
