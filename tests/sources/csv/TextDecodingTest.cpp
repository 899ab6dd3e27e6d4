/*
 * Tests the text layer under the CSV reader. DetectTextFormat guesses an encoding and a mark size
 * from the first bytes. Utf8Validator checks UTF-8 incrementally across split feeds. TextDecoder
 * reads a MemoryByteSource in a given format and yields UTF-8. Decode drives a decoder with
 * several chunk and read sizes, so the result must not depend on where the input is cut. Error
 * cases check the error number and that the description names the line, byte offset and bytes at
 * fault, and iconv serves as an independent reference for Windows-1252.
 */
#include <iconv.h>

#include <gtest/gtest.h>

#include "common/Error.h"
#include "sources/csv/ByteSource.h"
#include "sources/csv/CsvErrors.h"
#include "sources/csv/TextDecoder.h"
#include "sources/csv/TextEncoding.h"
#include "sources/csv/Utf8Validator.h"

using namespace tabulift;

namespace tabulift {
// Lets gtest print a TextFormat as its encoding and mark size when an expectation fails.
void PrintTo(const TextFormat& f, std::ostream* os) { *os << f.encoding << " mark " << f.bomSize; }
}  // namespace tabulift

namespace {

// Reads everything through a decoder, asking for n bytes at a time.
std::string Decode(const std::string& bytes, TextFormat format, size_t chunk, size_t readSize) {
  MemoryByteSource raw(bytes);
  // chunk is handed to the decoder's constructor, and readSize is how many bytes each Read call
  // asks for.
  TextDecoder decoder(raw, format, chunk);
  std::string out;
  std::string piece(readSize, '\0');
  for (;;) {
    size_t got = decoder.Read(piece.data(), readSize);
    out.append(piece, 0, got);
    // A short read ends the loop. A read that fills piece exactly loops once more, so input that
    // ends on a readSize boundary finishes with a read of zero bytes.
    if (got < readSize) break;
  }
  return out;
}

// Encodes code units as UTF-16 bytes, low byte first when little is set, optionally preceded by
// the mark U+FEFF. Each unit of s is written as it is, so surrogate pairs and lone surrogates can
// both be built.
std::string Utf16(const std::u16string& s, bool little, bool bom) {
  std::string out;
  auto put = [&](char16_t u) {
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  };
  if (bom) put(0xFEFF);
  for (char16_t u : s) put(u);
  return out;
}

}  // namespace

TEST(TextDecoding, DetectsTheFormatFromTheFirstBytes) {
  struct Case {
    std::string head;
    TextFormat want;
  };
  // Each expected pair is an encoding name and a mark size. Without a mark, the guess comes from
  // where the zero bytes fall. Input that reads as UTF-16 in neither order, the empty input
  // included, is expected as UTF-8 with size 0.
  const Case cases[] = {
      {"\xEF\xBB\xBFid,name", {"UTF-8", 3}},
      {"\xFF\xFEi\0d\0", {"UTF-16LE", 2}},
      {"\xFE\xFF\0i\0d", {"UTF-16BE", 2}},
      {std::string("i\0d\0,\0n\0", 8), {"UTF-16LE", 0}},
      {std::string("\0i\0d\0,\0n", 8), {"UTF-16BE", 0}},
      // Non-Latin text has zero bytes only in its separators and line ends.
      {Utf16(u"Имя,Фамилия,Город\r\nИван", true, false), {"UTF-16LE", 0}},
      {Utf16(u"番号,名前,住所\r\n1", false, false), {"UTF-16BE", 0}},
      {Utf16(u"Ελληνικά;Ω\n", true, false), {"UTF-16LE", 0}},
      {Utf16(u"😀,x\n", true, false), {"UTF-16LE", 0}},
      {Utf16(u"一,Ā\n", true, false), {"UTF-16LE", 0}},  // zero low bytes too
      {Utf16(u"一,Ā\n", false, false), {"UTF-16BE", 0}},
      // Binary data is not text in either order.
      {std::string("\x01\0\x02\0\x03\0", 6), {"UTF-8", 0}},
      {std::string("a\0\0\0b\0", 6), {"UTF-8", 0}},
      {Utf16(u"x\xDC00y", true, false), {"UTF-8", 0}},
      {"id,name\n1,M\xC3\xBCller", {"UTF-8", 0}},
      {"id,name\n1,M\xFCller", {"UTF-8", 0}},  // proven otherwise only while reading
      {std::string("PK\3\4\0\0\0\0", 8), {"UTF-8", 0}},
      {"", {"UTF-8", 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectTextFormat(c.head), c.want) << c.head;
}

TEST(TextDecoding, Utf8ValidatorFollowsRfc3629) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain ascii", true},
      {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xED\x9F\xBF", true},
      {"\xEE\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xFC", false},
      {"\x80", false},
      {"\xC0\xAF", false},
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},  // overlong
      {"\xED\xA0\x80", false},  // surrogate
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xC3", false},
      {"\xE2\x82", false},
      {"\xC3\x28", false},
  };
  for (const Case& c : cases) {
    // Split at every position: a sequence may span two reads.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Utf8Validator v;
      // The && stops at the first refusal, so ok is false whether a Feed or Complete rejects the
      // bytes. A cut at 0 or at the end feeds one empty half.
      bool ok = v.Feed(c.bytes.data(), cut) && v.Feed(c.bytes.data() + cut, c.bytes.size() - cut) && v.Complete();
      EXPECT_EQ(ok, c.valid) << c.bytes << " cut at " << cut;
    }
  }
}

TEST(TextDecoding, Utf8ValidatorCanRejectNul) {
  // The length 30 is given explicitly so the NUL near the end stays in the string. The two
  // literals are split so the hex escape ends before the c.
  const std::string text(
      "ab\xC3\xBC"
      "cdefghijklmnopqrstuvwxyz\0z",
      30);
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    // The true argument makes the validator refuse NUL; the default accepts it as valid UTF-8.
    Utf8Validator strict(true), lenient;
    EXPECT_FALSE(strict.Feed(text.data(), cut) && strict.Feed(text.data() + cut, text.size() - cut)) << cut;
    EXPECT_TRUE(lenient.Feed(text.data(), cut) && lenient.Feed(text.data() + cut, text.size() - cut)) << cut;
  }
}

TEST(TextDecoding, DecodesToUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    TextFormat format;
    std::string want;
  };
  // The same text in UTF-16 and UTF-8, holding two-, three- and four-byte UTF-8 characters and a
  // CR LF; most cases must decode to utf8.
  const std::u16string text = u"id;Müller €\r\n😀x";
  const std::string utf8 = "id;Müller €\r\n😀x";
  const Case cases[] = {
      {"UTF-8", utf8, {"UTF-8", 0}, utf8},
      {"UTF-8 mark skipped", "\xEF\xBB\xBF" + utf8, {"UTF-8", 3}, utf8},
      {"UTF-16 LE", Utf16(text, true, true), {"UTF-16LE", 2}, utf8},
      {"UTF-16 BE", Utf16(text, false, true), {"UTF-16BE", 2}, utf8},
      {"UTF-16 LE without mark", Utf16(text, true, false), {"UTF-16LE", 0}, utf8},
      {"Windows-1252", "M\xFCller \x80 \x93q\x94 \x81\x9F\xFF", {"WINDOWS-1252", 0}, "Müller € “q” \xC2\x81Ÿÿ"},
      {"Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xEB\xEA\xE0", {"WINDOWS-1251", 0}, "Привет, ёлка"},
      {"Mac Roman", "Z\x9Frich \x8Et\x8E \xA5", {"MACINTOSH", 0}, "Zürich été •"},
      {"Shift-JIS as CP932 keeps the backslash", "C:\\\x93\xFA\x96\x7B", {"CP932", 0}, "C:\\日本"},
      {"GB18030 four-byte form", "\x81\x30\x81\x30\xD6\xD0", {"GB18030", 0}, "\u0080中"},
      {"Windows-1252 after a UTF-8 mark",
       "\xEF\xBB\xBF"
       "caf\xE9",
       {"WINDOWS-1252", 3},
       "café"},
  };
  for (const Case& c : cases) {
    // Chunk sizes of 1, 4, 5 and 7 cut the mark and multi-byte sequences at different places. Each
    // is crossed with each read size, and every combination must give the same UTF-8.
    for (size_t chunk : {1, 4, 5, 7, 65536}) {
      for (size_t readSize : {1, 3, 4096}) {
        EXPECT_EQ(Decode(c.bytes, c.format, chunk, readSize), c.want)
            << c.name << ", chunk " << chunk << ", read " << readSize;
      }
    }
  }
}

TEST(TextDecoding, Windows1252MatchesIconv) {
  // iconv converting from CP1252 is the reference, and each byte is converted on its own.
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  ASSERT_NE(cd, (iconv_t)-1);
  int compared = 0;
  for (int b = 0x01; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // Resets the conversion state before each byte, so one byte's result cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Bytes that iconv refuses are not compared.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) continue;  // undefined byte
    EXPECT_EQ(Decode(std::string(1, in[0]), {"WINDOWS-1252", 0}, 64, 64), std::string(out, outp)) << "byte " << b;
    ++compared;
  }
  iconv_close(cd);
  EXPECT_GE(compared, 250);  // all but the five undefined bytes
}

TEST(TextDecoding, ReportsBinaryAndInvalidInputWithItsPlace) {
  struct Case {
    const char* name;
    std::string bytes;
    TextFormat format;
    long number;
    std::string says;  // part of the description
  };
  const Case cases[] = {
      {"NUL in UTF-8", std::string("a,b\n1,\0", 7), {"UTF-8", 0}, csv_error::NotText, "NUL"},
      {"NUL in Windows-1252", std::string("a,b\n1,\0", 7), {"WINDOWS-1252", 0}, csv_error::NotText, "NUL"},
      {"NUL in UTF-16", Utf16(std::u16string(u"a\0b", 3), true, true), {"UTF-16LE", 2}, csv_error::NotText, "NUL"},
      {"not UTF-8", "a,b\n1,M\xFCller", {"UTF-8", 0}, csv_error::NotUtf8, ""},
      {"UTF-8 cut off at the end", "a,b\n1,\xC3", {"UTF-8", 0}, csv_error::NotUtf8, ""},
      // Once replaced by U+FFFD: a changed value.
      {"UTF-16 lone high surrogate",
       Utf16(u"ab\r\nc\xD800"
             "d",
             true, true),
       {"UTF-16LE", 2},
       csv_error::BadEncoding,
       "not valid UTF-16LE text: line 2, byte offset 12 holds 0x00 0xD8 0x64 0x00"},
      {"UTF-16 lone low surrogate",
       Utf16(u"a\nb\nc\xDC00", false, true),
       {"UTF-16BE", 2},
       csv_error::BadEncoding,
       "line 3, byte offset 12 holds 0xDC 0x00"},
      {"UTF-16 odd last byte",
       Utf16(u"ab", false, true) + "c",
       {"UTF-16BE", 2},
       csv_error::BadEncoding,
       "line 1, byte offset 6 holds 0x63"},
      {"Shift-JIS lead byte without its partner",
       "a\r\nb\r\n\x93\xFA\x93",
       {"CP932", 0},
       csv_error::BadEncoding,
       "not valid CP932 text: line 3, byte offset 8 holds 0x93, which is not CP932. Choose the encoding"},
      {"unknown encoding", "a", {"NO-SUCH-ENCODING", 0}, csv_error::UnknownEncoding, "NO-SUCH-ENCODING"},
  };
  for (const Case& c : cases) {
    // Chunks of 3 and 4 cut the input differently, yet each must report the same offset and line.
    for (size_t chunk : {3, 4, 65536}) {
      try {
        Decode(c.bytes, c.format, chunk, 3);
        ADD_FAILURE() << "no error for " << c.name;
      } catch (const Error& e) {
        EXPECT_EQ(e.Number(), c.number) << c.name;
        EXPECT_NE(e.Description().find(c.says), std::string::npos) << c.name << ": " << e.Description();
      }
    }
  }
}

TEST(TextDecoding, RewindStartsOverAndSkipsTheMarkAgain) {
  MemoryByteSource raw(Utf16(u"ab€", true, true));
  // A 2-byte mark followed by three UTF-16LE units. Rewind runs once after a full read and once
  // after a 2-byte read, and each time reading resumes at a, with the mark skipped.
  TextDecoder decoder(raw, {"UTF-16LE", 2}, 4);
  char buf[16];
  size_t n = decoder.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "ab€");
  decoder.Rewind();
  n = decoder.Read(buf, 2);
  EXPECT_EQ(std::string(buf, n), "ab");
  decoder.Rewind();
  n = decoder.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "ab€");
}
