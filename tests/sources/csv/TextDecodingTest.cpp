#include <iconv.h>

#include <gtest/gtest.h>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/csv/ByteSource.h"
#include "sources/csv/TextDecoder.h"
#include "sources/csv/TextEncoding.h"
#include "sources/csv/Utf8Validator.h"

using namespace tabulift;
using E = TextEncoding;

namespace {

// Reads everything through a decoder, asking for n bytes at a time.
std::string Decode(const std::string& bytes, TextFormat format, size_t chunk, size_t readSize) {
  MemoryByteSource raw(bytes);
  TextDecoder decoder(raw, format, chunk);
  std::string out;
  std::string piece(readSize, '\0');
  for (;;) {
    size_t got = decoder.Read(piece.data(), readSize);
    out.append(piece, 0, got);
    if (got < readSize) break;
  }
  return out;
}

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
  const Case cases[] = {
      {"\xEF\xBB\xBFid,name", {E::Utf8, 3}},
      {"\xFF\xFEi\0d\0", {E::Utf16LE, 2}},
      {"\xFE\xFF\0i\0d", {E::Utf16BE, 2}},
      {std::string("i\0d\0,\0n\0", 8), {E::Utf16LE, 0}},
      {std::string("\0i\0d\0,\0n", 8), {E::Utf16BE, 0}},
      {"id,name\n1,M\xC3\xBCller", {E::Utf8, 0}},
      {"id,name\n1,M\xFCller", {E::Utf8, 0}},  // proven otherwise only while reading
      {std::string("PK\3\4\0\0\0\0", 8), {E::Utf8, 0}},
      {"", {E::Utf8, 0}},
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
      bool ok = v.Feed(c.bytes.data(), cut) && v.Feed(c.bytes.data() + cut, c.bytes.size() - cut) && v.Complete();
      EXPECT_EQ(ok, c.valid) << c.bytes << " cut at " << cut;
    }
  }
}

TEST(TextDecoding, Utf8ValidatorCanRejectNul) {
  const std::string text(
      "ab\xC3\xBC"
      "cdefghijklmnopqrstuvwxyz\0z",
      30);
  for (size_t cut = 0; cut <= text.size(); ++cut) {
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
  const std::u16string text = u"id;Müller €\r\n😀x";
  const std::string utf8 = "id;Müller €\r\n😀x";
  const Case cases[] = {
      {"UTF-8", utf8, {E::Utf8, 0}, utf8},
      {"UTF-8 mark skipped", "\xEF\xBB\xBF" + utf8, {E::Utf8, 3}, utf8},
      {"UTF-16 LE", Utf16(text, true, true), {E::Utf16LE, 2}, utf8},
      {"UTF-16 BE", Utf16(text, false, true), {E::Utf16BE, 2}, utf8},
      {"UTF-16 LE without mark", Utf16(text, true, false), {E::Utf16LE, 0}, utf8},
      {"UTF-16 lone surrogates",
       Utf16(u"a\xD800"
             "b\xDC00",
             true, true) +
           "\x3D\xD8",
       {E::Utf16LE, 2},
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"UTF-16 odd last byte", Utf16(u"ab", false, true) + "c", {E::Utf16BE, 2}, "ab\xEF\xBF\xBD"},
      {"Windows-1252", "M\xFCller \x80 \x93q\x94 \x81\x9F\xFF", {E::Windows1252, 0}, "Müller € “q” \xC2\x81Ÿÿ"},
      {"Windows-1252 after a UTF-8 mark",
       "\xEF\xBB\xBF"
       "caf\xE9",
       {E::Windows1252, 3},
       "café"},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {1, 4, 5, 7, 65536}) {
      for (size_t readSize : {1, 3, 4096}) {
        EXPECT_EQ(Decode(c.bytes, c.format, chunk, readSize), c.want)
            << c.name << ", chunk " << chunk << ", read " << readSize;
      }
    }
  }
}

TEST(TextDecoding, Windows1252MatchesIconv) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  ASSERT_NE(cd, (iconv_t)-1);
  int compared = 0;
  for (int b = 0x01; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) continue;  // undefined byte
    EXPECT_EQ(Decode(std::string(1, in[0]), {E::Windows1252, 0}, 64, 64), std::string(out, outp)) << "byte " << b;
    ++compared;
  }
  iconv_close(cd);
  EXPECT_GE(compared, 250);  // all but the five undefined bytes
}

TEST(TextDecoding, ReportsBinaryAndInvalidInput) {
  struct Case {
    std::string bytes;
    TextFormat format;
    long number;
  };
  const Case cases[] = {
      {std::string("a,b\n1,\0", 7), {E::Utf8, 0}, csv_error::NotText},
      {std::string("a,b\n1,\0", 7), {E::Windows1252, 0}, csv_error::NotText},
      {Utf16(std::u16string(u"a\0b", 3), true, true), {E::Utf16LE, 2}, csv_error::NotText},
      {"a,b\n1,M\xFCller", {E::Utf8, 0}, csv_error::NotUtf8},
      {"a,b\n1,\xC3", {E::Utf8, 0}, csv_error::NotUtf8},  // cut off at the end
  };
  for (const Case& c : cases) {
    try {
      Decode(c.bytes, c.format, 4, 3);
      ADD_FAILURE() << "no error for " << c.bytes;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number) << c.bytes;
    }
  }
}

TEST(TextDecoding, RewindStartsOverAndSkipsTheMarkAgain) {
  MemoryByteSource raw(Utf16(u"ab€", true, true));
  TextDecoder decoder(raw, {E::Utf16LE, 2}, 4);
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
