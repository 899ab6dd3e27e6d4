#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "records/AdoType.h"

namespace tabulift {

// Appends the code point as UTF-8; surrogates and values past U+10FFFF
// become U+FFFD.
void AppendUtf8(std::string& out, uint32_t codePoint);

// Appends 8-bit Latin-1 text (BIFF8's "compressed" strings) as UTF-8.
void AppendLatin1AsUtf8(std::string& out, const uint8_t* bytes, size_t count);

// Turns UTF-16LE code units into UTF-8. A string may arrive in pieces (BIFF
// splits them across records), so a high surrogate waits for the next piece.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(std::string& out) : out_(out) {}
  ~Utf16Decoder() { Finish(); }
  void AppendUnits(const uint8_t* bytes, size_t units);  // little-endian pairs
  void AppendUnit(uint16_t unit);
  // Writes a dangling high surrogate as U+FFFD.
  void Finish();

 private:
  std::string& out_;
  uint16_t pendingHigh_ = 0;
};

// Number of code points in valid or invalid UTF-8 (continuation bytes are not
// counted).
size_t Utf8Length(std::string_view s);

// True when the UTF-8 text has more characters than a varchar column holds
// (kVarcharLength): its column must be LongVarWChar. Counts only long text.
inline bool LongerThanVarchar(std::string_view utf8) {
  return utf8.size() > kVarcharLength && Utf8Length(utf8) > kVarcharLength;
}

// Decodes 8-bit text in a Windows code page (the CODEPAGE of BIFF5 files and
// of their sheet names) to UTF-8. Code page 1252 and plain ASCII need no
// converter; others go through iconv. Undecodable bytes become U+FFFD.
class CodepageDecoder {
 public:
  CodepageDecoder();
  ~CodepageDecoder();
  CodepageDecoder(const CodepageDecoder&) = delete;
  CodepageDecoder& operator=(const CodepageDecoder&) = delete;

  void SetCodepage(int codepage);
  void Append(std::string& out, const uint8_t* bytes, size_t count);

 private:
  struct Iconv;
  int codepage_ = 1252;
  std::unique_ptr<Iconv> iconv_;
};

}  // namespace tabulift
