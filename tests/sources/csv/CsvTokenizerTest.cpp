/*
 * Checks the CSV tokenizer end to end: each case feeds bytes through a MemoryByteSource into a
 * CsvTokenizer and collects, for each record, each field's text and whether it was quoted. Most
 * cases repeat for every size in kBufferSizes, so the records must come out the same wherever a
 * refill splits the input. Other tests check that errors carry the right error number and line,
 * that Rewind replays the same records, that a huge field grows the buffer, and that an unclosed
 * quote stops at the record-length limit.
 */
#include "sources/csv/CsvTokenizer.h"

#include <gtest/gtest.h>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/csv/ByteSource.h"

using namespace tabulift;

namespace {

// One field as the tokenizer reported it. The quoted flag takes part in equality, so an empty
// quoted field and an empty unquoted one differ; operator<< prints Q[...] or U[...] so a gtest
// failure shows which kind of field was found.
struct F {
  std::string text;
  bool quoted;
  friend bool operator==(const F&, const F&) = default;
  friend std::ostream& operator<<(std::ostream& os, const F& f) {
    return os << (f.quoted ? "Q[" : "U[") << f.text << "]";
  }
};
// Short builders for expected fields: U makes an unquoted field and Q a quoted one.
F U(std::string s) { return {std::move(s), false}; }
F Q(std::string s) { return {std::move(s), true}; }
using Records = std::vector<std::vector<F>>;

// Reads the whole input and copies each field's text into an F before the next call to Next.
// maxFields defaults to 4096, so only the tests that pass a small limit reach the column check.
Records Tokenize(const std::string& input, const std::string& separator, size_t bufferSize, size_t maxFields = 4096) {
  MemoryByteSource source(input);
  CsvTokenizer tokenizer(source, separator, maxFields, bufferSize);
  Records out;
  while (tokenizer.Next()) {
    out.emplace_back();
    for (const CsvField& f : tokenizer.Fields()) out.back().push_back({std::string(f.text), f.quoted});
  }
  return out;
}

// Tiny buffers make every record straddle refills, so each case also checks
// that splitting the input anywhere changes nothing.
const size_t kBufferSizes[] = {1, 2, 3, 5, 16, CsvTokenizer::kDefaultBufferSize};

}  // namespace

TEST(CsvTokenizer, SplitsRecordsAndFields) {
  struct Case {
    const char* name;
    std::string input;
    std::string separator;
    Records want;
  };
  const Case cases[] = {
      {"plain", "a,b,c\n1,2,3\n", ",", {{U("a"), U("b"), U("c")}, {U("1"), U("2"), U("3")}}},
      {"last line without line end", "a,b\n1,2", ",", {{U("a"), U("b")}, {U("1"), U("2")}}},
      {"CR LF", "a,b\r\n1,2\r\n", ",", {{U("a"), U("b")}, {U("1"), U("2")}}},
      {"CR alone", "a,b\r1,2\r", ",", {{U("a"), U("b")}, {U("1"), U("2")}}},
      {"blank lines of every kind", "\r\n\na\n\n\r\n\rb\r\n\r\n\nc\n\n", ",", {{U("a")}, {U("b")}, {U("c")}}},
      {"only blank lines", "\n\r\n\r", ",", {}},
      {"empty input", "", ",", {}},
      {"empty fields are unquoted", ",a,,\n", ",", {{U(""), U("a"), U(""), U("")}}},
      {"separator at the very end", "a,", ",", {{U("a"), U("")}}},
      {"quoted separator, line breaks and doubled quotes",
       "\"a,b\",\"l1\r\nl2\nl3\rl4\",\"say \"\"hi\"\"\"\nx,y,z\n",
       ",",
       {{Q("a,b"), Q("l1\r\nl2\nl3\rl4"), Q("say \"hi\"")}, {U("x"), U("y"), U("z")}}},
      {"quoted empty is not null", "\"\",x,\"\"\n", ",", {{Q(""), U("x"), Q("")}}},
      {"only quotes", "\"\"\"\"\n\"a\"\"\"", ",", {{Q("\"")}, {Q("a\"")}}},
      {"quoted field ends the input", "a,\"b\"", ",", {{U("a"), Q("b")}}},
      {"quoted line break only", "\"\n\"", ",", {{Q("\n")}}},
      {"quote inside an unquoted field is text", "ab\"c,d\"\n", ",", {{U("ab\"c"), U("d\"")}}},
      {"text after a closing quote is kept",
       "\"ab\"cd\"e,f\n\"x\"\"y\"z\n",
       ",",
       {{Q("abcd\"e"), U("f")}, {Q("x\"yz")}}},
      {"blanks are not trimmed", " a , \"b\" \n", ",", {{U(" a "), U(" \"b\" ")}}},
      {"tab", "a\tb c\t\"d\te\"\n", "\t", {{U("a"), U("b c"), Q("d\te")}}},
      {"blank", "a b  \"c d\"\n", " ", {{U("a"), U("b"), U(""), Q("c d")}}},
      {"semicolon keeps commas", "1,5;\"x;y\"\n", ";", {{U("1,5"), Q("x;y")}}},
      {"two-byte separator", "a§b§\"c§d\"§\n", "§", {{U("a"), U("b"), Q("c§d"), U("")}}},
      // ¢ shares its first byte with §: only the whole character separates.
      {"separator's first byte alone", "a¢b§c¢", "§", {{U("a¢b"), U("c¢")}}},
      {"separator cut off at the end", "a§b\xC2", "§", {{U("a"), U("b\xC2")}}},
  };
  // Every case runs once per buffer size, and the failure message names both the case and the
  // size.
  for (const Case& c : cases) {
    for (size_t size : kBufferSizes) {
      EXPECT_EQ(Tokenize(c.input, c.separator, size), c.want) << c.name << ", buffer " << size;
    }
  }
}

TEST(CsvTokenizer, MessagesNameTheLineCountingBreaksInsideQuotes) {
  // The record "c,d,e" is one field too wide; which line is it on?
  struct Case {
    std::string input;
    int64_t line;
  };
  const Case cases[] = {
      {"a\nc,d,e", 2},
      {"a\r\n\"x\r\ny\ny\"\n\r\n\rb\n\"\"\"\n\"\nc,d,e", 10},
      {"a\r\rb\r\n\r\nc,d,e\r\n", 5},
      {"\"1\n2\n3\",x\n\n\nc,d,e", 6},
  };
  for (const Case& c : cases) {
    for (size_t size : kBufferSizes) {
      try {
        // maxFields is 2, so two-field records pass and the three-field record throws.
        Tokenize(c.input, ",", size, 2);
        ADD_FAILURE() << "no error: " << c.input;
      } catch (const Error& e) {
        EXPECT_EQ(e.Description(),
                  "Line " + std::to_string(c.line) + " has more than 2 fields; a MySQL table holds at most 2 columns.")
            << c.input << ", buffer " << size;
      }
    }
  }
}

TEST(CsvTokenizer, UnclosedQuoteNamesItsLine) {
  for (size_t size : kBufferSizes) {
    MemoryByteSource source("a\nb\n\n\"x\ny,z\n");
    CsvTokenizer tokenizer(source, ",", 10, size);
    ASSERT_TRUE(tokenizer.Next());
    ASSERT_TRUE(tokenizer.Next());
    try {
      tokenizer.Next();
      ADD_FAILURE() << "no error, buffer " << size;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), csv_error::UnclosedQuote);
      EXPECT_EQ(e.Description(), "Line 4: a quoted field is not closed before the end of the file.");
    }
  }
}

TEST(CsvTokenizer, RefusesRecordsWiderThanTheLimit) {
  // With maxFields 3, a record of exactly three fields is accepted, so the limit is inclusive.
  EXPECT_EQ(Tokenize("a,b,c\n", ",", 64, 3).size(), 1u);
  try {
    Tokenize("a,b,c\n1,2,3,4\n", ",", 64, 3);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), csv_error::TooManyColumns);
    EXPECT_NE(e.Description().find("Line 2"), std::string::npos) << e.Description();
  }
}

TEST(CsvTokenizer, RewindReadsTheSameRecordsAgain) {
  // The input mixes CR LF, a doubled quote, and a quoted line break with no final line end. With a
  // 4-byte buffer, records straddle refills on both passes.
  std::string input = "h1,h2\r\n\"a\"\"\",b\r\nc,\"d\ne\"";
  MemoryByteSource source(input);
  CsvTokenizer tokenizer(source, ",", 10, 4);
  auto readAll = [&] {
    Records out;
    while (tokenizer.Next()) {
      out.emplace_back();
      for (const CsvField& f : tokenizer.Fields()) out.back().push_back({std::string(f.text), f.quoted});
    }
    return out;
  };
  Records first = readAll();
  // Rewind comes after the end was reached, and the second pass must give the same three records.
  tokenizer.Rewind();
  EXPECT_EQ(readAll(), first);
  EXPECT_EQ(first.size(), 3u);
}

TEST(CsvTokenizer, HugeFieldGrowsTheBuffer) {
  // 300000 bytes with a line break at offset 1234 inside the quoted copy, far beyond the 4096-byte
  // starting buffer. The second record carries an unquoted 1000-byte field.
  std::string big(300000, 'x');
  big[1234] = '\n';
  std::string input = "1,\"" + big + "\"\n2," + big.substr(0, 1000) + "\n";
  Records got = Tokenize(input, ",", 4096);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][1], Q(big));
  EXPECT_EQ(got[1][1], U(big.substr(0, 1000)));
}

TEST(CsvTokenizer, AMissingClosingQuoteStopsAtTheRecordLimit) {
  // Without the limit the rest of a large file would pile up in memory.
  std::string input = "a,b\n1,\"open\n" + std::string(3 << 20, 'x');
  MemoryByteSource source(input);
  CsvTokenizer tokenizer(source, ",", 10, 4096, 1 << 20);
  ASSERT_TRUE(tokenizer.Next());
  try {
    tokenizer.Next();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), csv_error::RecordTooLong);
    EXPECT_EQ(e.Description(), "Line 2 starts a record longer than 1 MB; is a closing quote missing?");
  }
}
