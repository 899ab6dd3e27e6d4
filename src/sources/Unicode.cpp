/*
 * Converts Latin-1, Windows code page and UTF-16LE text into UTF-8; every conversion goes through
 * AppendUtf8, which turns invalid code points into U+FFFD. Utf16Decoder keeps a pending high
 * surrogate between calls, so a pair split across pieces still combines. CodepageDecoder decodes
 * with a built-in 1252 table until SetCodepage picks a page that iconv can open.
 */
#include "sources/Unicode.h"

#include <iconv.h>

#include <cerrno>

namespace tabulift {

namespace {

// Windows-1252 bytes 0x80-0x9F; the rest of the page equals Latin-1.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // Example: U+00E9 gives 0xC3 (0xC0 | 3), then 0xA9 (0x80 | 0x29).
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendLatin1AsUtf8(std::string& out, const uint8_t* bytes, size_t count) {
  size_t i = 0;
  while (i < count) {
    // Runs of ASCII are copied in one go; most text is ASCII.
    size_t j = i;
    while (j < count && bytes[j] < 0x80) ++j;
    out.append(reinterpret_cast<const char*>(bytes + i), j - i);
    // In Latin-1 each non-ASCII byte is its own code point, so it becomes a two-byte sequence.
    if (j == count) break;
    AppendUtf8(out, bytes[j]);
    i = j + 1;
  }
}

void Utf16Decoder::AppendUnit(uint16_t u) {
  if (pendingHigh_) {
    if (u >= 0xDC00 && u <= 0xDFFF) {
      // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      AppendUtf8(out_, 0x10000 + ((uint32_t{pendingHigh_} - 0xD800) << 10) + (u - 0xDC00u));
      pendingHigh_ = 0;
      return;
    }
    // A high surrogate that is not followed by a low one is written as U+FFFD, and the current
    // unit is then decoded on its own.
    AppendUtf8(out_, 0xFFFD);
    pendingHigh_ = 0;
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    pendingHigh_ = u;
  } else if (u < 0x80) {
    out_.push_back(static_cast<char>(u));
  } else {
    AppendUtf8(out_, u);  // a lone low surrogate becomes U+FFFD there
  }
}

void Utf16Decoder::AppendUnits(const uint8_t* bytes, size_t units) {
  for (size_t i = 0; i < units; ++i) AppendUnit(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

void Utf16Decoder::Finish() {
  // The destructor calls this, so a string that ends mid-pair still gets its U+FFFD.
  if (pendingHigh_) AppendUtf8(out_, 0xFFFD);
  pendingHigh_ = 0;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  // Counts every byte that is not of the form 10xxxxxx, so "é" (C3 A9) counts 1 and a stray
  // continuation byte counts 0.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

struct CodepageDecoder::Iconv {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Iconv() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

CodepageDecoder::CodepageDecoder() = default;
CodepageDecoder::~CodepageDecoder() = default;

void CodepageDecoder::SetCodepage(int codepage) {
  // Drops any earlier converter first, so a failed lookup leaves the table decoder in use.
  iconv_.reset();
  codepage_ = codepage;
  // 367 is US-ASCII, 1252 Western, 1200 marks UTF-16 (BIFF8: its 8-bit strings
  // are Latin-1 anyway); 32768/32769 are the Mac Roman and 1252 aliases.
  if (codepage == 367 || codepage == 1252 || codepage == 1200 || codepage == 32769 || codepage == 0) {
    codepage_ = 1252;
    return;
  }
  std::string name = codepage == 32768 ? "MACINTOSH" : "CP" + std::to_string(codepage);
  auto conv = std::make_unique<Iconv>();
  conv->cd = iconv_open("UTF-8", name.c_str());
  if (conv->cd == reinterpret_cast<iconv_t>(-1)) {
    codepage_ = 1252;  // unknown page: Western is the likeliest
    return;
  }
  iconv_ = std::move(conv);
}

void CodepageDecoder::Append(std::string& out, const uint8_t* bytes, size_t count) {
  if (!iconv_) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t b = bytes[i];
      if (b < 0x80)
        out.push_back(static_cast<char>(b));
      else if (b < 0xA0)
        AppendUtf8(out, kCp1252High[b - 0x80]);
      else
        AppendUtf8(out, b);
    }
    return;
  }
  // Resets the converter's shift state, so each call starts fresh whatever the previous input
  // ended in.
  iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = count;
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(iconv_->cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    // E2BIG only means the 1024-byte buffer filled up; its output is already appended, so the loop
    // goes on to convert the rest.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: replace one byte and go on.
      AppendUtf8(out, 0xFFFD);
      ++in;
      --inLeft;
      iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace tabulift
