/*
 * Checks how ReadingOptions change what CsvRecordSet reads (decimal commas, day-first or
 * month-first dates, null rules and skipped leading lines) and how SniffCsvLayout picks a
 * separator and a header. Open wraps text in a MemoryByteSource under CsvOptions. Read flattens
 * names and rows into one string, or gives an Error's description, so each case is one comparison.
 * Many cases run a second time with a split size of 1 and must read the same.
 */
#include <gtest/gtest.h>

#include "CsvTestSupport.h"
#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "records/AdoType.h"
#include "sources/csv/CsvRecordSet.h"
#include "sources/csv/CsvSniffer.h"
#include "sources/csv/FileByteSource.h"

using namespace tabulift;
using namespace tabulift::testing;

namespace {

const std::string kFixtures = std::string(TABULIFT_FIXTURES) + "/csv/";

// The default split size, 8 << 20 bytes, is larger than any text here, so the file is read in one
// piece unless a caller passes a small size.
std::shared_ptr<CsvRecordSet> Open(const std::string& text, const ReadingOptions& reading, bool header = false,
                                   const std::string& separator = ",", uint64_t splitSize = 8 << 20) {
  CsvOptions options;
  options.header = header;
  options.separator = separator;
  options.reading = reading;
  options.splitSize = splitSize;
  return CsvRecordSet::Open(std::make_unique<MemoryByteSource>(text), options);
}

// The file as read: names, then every row, or the error's description.
std::string Read(const std::string& text, const ReadingOptions& reading, bool header, uint64_t splitSize = 8 << 20) {
  try {
    auto rs = Open(text, reading, header, ",", splitSize);
    std::string out;
    // Each name ends with a space, and each row opens with "|" and puts a space before each value:
    // names a,b and a row of t:x and i:1 give "a b | t:x i:1".
    for (const std::string& n : Names(*rs)) out += n + " ";
    for (const auto& row : ReadRows(*rs)) {
      out += "|";
      for (const std::string& v : row) out += " " + v;
    }
    return out;
  } catch (const Error& e) {
    return e.Description();
  }
}

ReadingOptions WithOrder(DateOrder order) {
  ReadingOptions r;
  r.dateOrder = order;
  return r;
}

}  // namespace

TEST(CsvReadingOptions, DecimalCommaAndDayMonthDatesReadAsTheSourceMeansThem) {
  ReadingOptions comma;
  comma.decimalComma = true;
  struct Case {
    std::string value;
    ReadingOptions reading;
    std::string read;
  };
  // With decimalComma a dot only groups thousands, so "1.234.567" is the integer 1234567 while
  // "1.5" and "0.123" stay text. Date orders read only four-digit years, and an ISO date still
  // reads under DMY.
  const Case cases[] = {
      {"1.234,56", comma, "d:1234.56"},
      {"1,7", comma, "d:1.7"},
      {"-0,05", comma, "d:-0.05"},
      {"1.234.567", comma, "i:1234567"},
      {"12345,678901", comma, "d:12345.678901"},
      {"1.5", comma, "t:1.5"},  // a dot groups thousands here: not a number
      {"1.23,4", comma, "t:1.23,4"},
      {"0.123", comma, "t:0.123"},
      {"1,", comma, "t:1,"},
      {"1,7", {}, "t:1,7"},  // without the option, as ever
      {"13/04/2024", WithOrder(DateOrder::DMY), "dt:2024-04-13 00:00:00"},
      {"3.4.2024 08:30", WithOrder(DateOrder::DMY), "dt:2024-04-03 08:30:00"},
      {"04/13/2024 23:59:58", WithOrder(DateOrder::MDY), "dt:2024-04-13 23:59:58"},
      {"2024/04/13", WithOrder(DateOrder::YMD), "dt:2024-04-13 00:00:00"},
      {"2024-04-13", WithOrder(DateOrder::DMY), "dt:2024-04-13 00:00:00"},
      {"13/04/2024", WithOrder(DateOrder::MDY), "t:13/04/2024"},
      {"13/04/2024", WithOrder(DateOrder::YMD), "t:13/04/2024"},
      {"29/02/2023", WithOrder(DateOrder::DMY), "t:29/02/2023"},
      {"29/02/2024", WithOrder(DateOrder::DMY), "dt:2024-02-29 00:00:00"},
      {"13/04/24", WithOrder(DateOrder::DMY), "t:13/04/24"},  // which century is not ours to guess
      {"13/04-2024", WithOrder(DateOrder::DMY), "t:13/04-2024"},
      {"13/04/2024 25:00", WithOrder(DateOrder::DMY), "t:13/04/2024 25:00"},
      {"13/04/2024", {}, "t:13/04/2024"},
  };
  for (const Case& c : cases) {
    // Each value is a one-line file without a header; the separator is ";" so that a comma in the
    // value stays inside the field.
    auto rs = Open(c.value + "\n", c.reading, false, ";");
    EXPECT_EQ(ReadRows(*rs), Rows{{c.read}}) << c.value;
  }
}

TEST(CsvReadingOptions, AutoDateOrderTakesTheOrderTheColumnAllows) {
  const ReadingOptions automatic = WithOrder(DateOrder::Auto);
  struct Case {
    std::string text, read;
  };
  // A day above 12 fixes DMY for the whole column, so 03/04/2024 becomes 3 April, while a
  // month-first 04/13 fixes MDY and turns it into 4 March. Year-first slashes read beside ISO
  // dates. When every value fits both orders, reading stops with an Error asking for the order.
  const Case cases[] = {
      {"d,n\n03/04/2024,1\n13/04/2024,2\n", "d n | dt:2024-04-03 00:00:00 i:1| dt:2024-04-13 00:00:00 i:2"},
      {"d\n03/04/2024\n04/13/2024\n", "d | dt:2024-03-04 00:00:00| dt:2024-04-13 00:00:00"},
      {"d\n2024/04/03\n2024-04-05\n", "d | dt:2024-04-03 00:00:00| dt:2024-04-05 00:00:00"},
      // One value only day first, another only month first: neither order
      // holds them all, so they stay as written.
      {"d\n13/04/2024\n04/13/2024\n", "d | t:13/04/2024| t:04/13/2024"},
      {"when\n2024/01/02\n03/04/2024\n05/06/2024\n",
       "The dates of column 'when', such as '03/04/2024', read both as day/month and as month/day: choose the date "
       "order (DMY or MDY)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text, automatic, true), c.read) << c.text;
    // Read as two halves, the halves' findings join to the same.
    EXPECT_EQ(Read(c.text, automatic, true, 1), c.read) << c.text;
  }
}

TEST(CsvReadingOptions, NullRulesDecideWhichFieldsAreNull) {
  // Row one holds an empty field and a quoted empty one, row two a bare \N and NULL, and row three
  // a quoted \N and x.
  const std::string text = "a,b\n,\"\"\n\\N,NULL\n\"\\N\",x\n";
  auto rule = [](NullRule r, std::string marker = "") {
    ReadingOptions o;
    o.nullRule = r;
    o.nullMarker = std::move(marker);
    return o;
  };
  struct Case {
    ReadingOptions reading;
    std::string read;
  };
  const Case cases[] = {
      {rule(NullRule::EmptyUnquoted), "a b | NULL t:| t:\\N t:NULL| t:\\N t:x"},
      {rule(NullRule::NeverNull), "a b | t: t:| t:\\N t:NULL| t:\\N t:x"},
      {rule(NullRule::Marker, "\\N"), "a b | t: t:| NULL t:NULL| t:\\N t:x"},  // a quoted marker is text
      {rule(NullRule::Marker, "NULL"), "a b | t: t:| t:\\N NULL| t:\\N t:x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(text, c.reading, true), c.read);

  // A marker does not make a number column text, an empty field does.
  EXPECT_EQ(Read("n\n1\n\\N\n", rule(NullRule::Marker, "\\N"), true), "n | i:1| NULL");
  EXPECT_EQ(Read("n,m\n1,a\n,b\n", rule(NullRule::NeverNull), true), "n m | t:1 t:a| t: t:b");
  EXPECT_EQ(Read("n,m\n1,\n", rule(NullRule::NeverNull), true), "n m | i:1 t:");
}

TEST(CsvReadingOptions, SkippedLinesAreEveryLineBeforeTheTable) {
  auto skip = [](int n) {
    ReadingOptions o;
    o.skipLines = n;
    return o;
  };
  struct Case {
    std::string text;
    int lines;
    std::string read;
  };
  // The 65,535 x's and the CR make 65,536 bytes, so the CR and LF across the chunk edge must count
  // as one break, which leaves id as the header.
  const std::string longTitle(64 * 1024 - 1, 'x');  // its CR ends one chunk, its LF starts the next
  // Skipping one physical line cuts the quoted field, so b" and c become the header, and id and 7
  // become rows with a null second field. Asking to skip more lines than the file has leaves no
  // data.
  const Case cases[] = {
      {"Report\n\nid,v\n1,2\n", 2, "id v | i:1 i:2"},  // blank lines count
      {"Report\r\nMarch\r\nid,v\r\n1,2\r\n", 2, "id v | i:1 i:2"},
      {"Report\rid,v\r1,2\r", 1, "id v | i:1 i:2"},
      {"\"a\nb\",c\nid\n7\n", 1, "b\" c | t:id NULL| t:7 NULL"},  // lines, not records
      {longTitle + "\r\nid\n5\n", 1, "id | i:5"},
      {"id\n1\n", 0, "id | i:1"},
      {"one\ntwo\n", 5, "The file holds no data: it is empty or has only blank lines."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text, skip(c.lines), true), c.read) << c.lines;
    EXPECT_EQ(Read(c.text, skip(c.lines), true, 1), c.read) << c.lines << " in halves";
  }
}

TEST(CsvReadingOptions, EuropeanExportsReadAsTheirNumbersAndDates) {
  // Both exports open with two title lines and use ";", decimal commas and day-first dates. Only
  // the first four columns are compared, with each row cut to four.
  ReadingOptions european;
  european.skipLines = 2;
  european.decimalComma = true;
  european.dateOrder = DateOrder::DMY;
  for (const char* file : {"libreoffice_european.csv", "python_european.csv"}) {
    CsvOptions options;
    options.header = true;
    options.separator = ";";
    options.reading = european;
    auto rs = CsvRecordSet::Open(std::make_unique<FileByteSource>(kFixtures + file), options);
    const std::vector<std::string> names = Names(*rs);
    ASSERT_GE(names.size(), 4u) << file;
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"Artikel", "Preis", "Datum", "Menge"}))
        << file;
    const std::vector<int> types = Types(*rs);
    EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 4),
              (std::vector<int>{ado::VarWChar, ado::Double, ado::Date, ado::Integer}))
        << file;
    Rows rows = ReadRows(*rs);
    for (auto& row : rows) row.resize(4);
    EXPECT_EQ(rows, (Rows{{"t:Schraube M4", "d:1234.56", "dt:2024-04-13 00:00:00", "i:12"},
                          {"t:Mutter", "d:1.7", "dt:2024-04-03 00:00:00", "i:250"},
                          {"t:D\xC3\xBC"
                           "bel",
                           "d:0.05", "dt:2023-12-31 00:00:00", "i:1000"},
                          {"t:Winkel, verzinkt", "d:19.99", "dt:2024-02-01 00:00:00", "i:7"}}))
        << file;
  }
}

TEST(CsvSniffer, FindsTheSeparatorTheLinesAgreeOnAndAHeaderAboveData) {
  struct Case {
    std::string text;
    int skipLines;
    std::string separator;
    bool header;
  };
  // Separators count only where lines agree and only outside quotes, and an empty separator means
  // none was found. These cases report a header when the first line holds unique, non-empty names
  // over lines with numbers or dates. All-text files, repeated or empty names and numeric first
  // lines give false.
  const Case cases[] = {
      {"a,b,c\n1,2,3\n", 0, ",", true},
      {"Artikel;Preis\nMutter;1,70\nDuebel;0,05\n", 0, ";", false},  // 1,70 is no number without the option
      {"x;1,5;2,5\ny;3,5;4,5\n", 0, ";", false},                     // commas between digits are decimal
      {"name\tcity\nSmith, John\tLondon\nDoe, Jane\tParis\n", 0, "\t", false},
      {"a|b\n1|2\n", 0, "|", true},
      {"a b c\n1 2 3\n", 0, " ", true},
      {"\"x;y\",b\n\"1;2\",3\n", 0, ",", true},  // a separator inside quotes does not count
      {"just one column\nno separator here\n", 0, "", false},
      {"Ann Lee\nBob Ray\n", 0, "", false},      // names, not two columns
      {"name,city\nAnn,Rome\n", 0, ",", false},  // all text: nothing to say about a header
      {"a,a\n1,2\n", 0, ",", false},             // a header names its columns once each
      {"a,\n1,2\n", 0, ",", false},
      {"2023,2024\n1,2\n", 0, ",", false},
      {"d;x\n13/04/2024;a\n", 0, ";", true},  // a date is data
      {"Report\n\nid;v\n1;2\n2;3\n3;4\n4;5\n", 0, ";", false},
      {"Report\n\nid;v\n1;2\n2;3\n3;4\n4;5\n", 2, ";", true},
  };
  for (const Case& c : cases) {
    MemoryByteSource source(c.text);
    ReadingOptions reading;
    reading.skipLines = c.skipLines;
    const TextLayout layout = SniffCsvLayout(source, "auto", "", reading);
    EXPECT_EQ(layout.separator, c.separator) << c.text;
    EXPECT_EQ(layout.header, c.header) << c.text;
  }

  ReadingOptions european;
  european.skipLines = 2;
  european.decimalComma = true;
  struct File {
    std::string name, separator;
    bool header;
  };
  for (const File& f : {File{"libreoffice_european.csv", ";", true}, File{"python_european.csv", ";", true},
                        File{"python_tab.txt", "\t", true}, File{"python_semicolon.csv", ";", true},
                        File{"python_utf16.csv", ",", true}, File{"python_cp1252.csv", ",", true}}) {
    FileByteSource source(kFixtures + f.name);
    const TextLayout layout =
        SniffCsvLayout(source, "auto", "", f.name.find("european") != std::string::npos ? european : ReadingOptions{});
    EXPECT_EQ(layout.separator, f.separator) << f.name;
    EXPECT_EQ(layout.header, f.header) << f.name;
  }
  // A separator given is not looked for; the header still is.
  FileByteSource given(kFixtures + "python_semicolon.csv");
  const TextLayout layout = SniffCsvLayout(given, "auto", ";", {});
  EXPECT_EQ(layout.separator, "");
  EXPECT_TRUE(layout.header);
}
