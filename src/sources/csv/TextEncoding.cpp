#include "sources/csv/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/Error.h"
#include "sources/csv/CsvErrors.h"

namespace tabulift {

namespace {

// Text as 16-bit units in that byte order: no NUL, no control character
// other than tab and line ends, no unpaired surrogate (the head may cut a
// pair at its end).
bool ReadsAsUtf16(std::string_view head, bool littleEndian) {
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  bool wantLow = false;  // a high surrogate waits for its partner
  for (size_t i = 0; i + 1 < head.size(); i += 2) {
    unsigned unit = littleEndian ? (p[i + 1] << 8 | p[i]) : (p[i] << 8 | p[i + 1]);
    if (unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') return false;
    bool low = unit >= 0xDC00 && unit < 0xE000;
    if (low != wantLow) return false;
    wantLow = unit >= 0xD800 && unit < 0xDC00;
  }
  return true;
}

// UTF-16 without a mark: its ASCII characters (separators and line ends at
// least) put their zero bytes on one side of the units; valid UTF-8 text has
// no zero bytes at all.
std::optional<TextFormat> Utf16WithoutMark(std::string_view head) {
  if (head.size() < 4) return std::nullopt;
  size_t zeroFirst = 0, zeroSecond = 0;
  for (size_t i = 0; i + 1 < head.size(); i += 2) {
    zeroFirst += head[i] == 0;
    zeroSecond += head[i + 1] == 0;
  }
  if (zeroSecond > 0 && zeroSecond >= zeroFirst && ReadsAsUtf16(head, true)) return TextFormat{"UTF-16LE", 0};
  if (zeroFirst > 0 && zeroFirst >= zeroSecond && ReadsAsUtf16(head, false)) return TextFormat{"UTF-16BE", 0};
  return std::nullopt;
}

}  // namespace

TextFormat DetectTextFormat(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) return {"UTF-8", 3};
  if (head.starts_with("\xFF\xFE")) return {"UTF-16LE", 2};
  if (head.starts_with("\xFE\xFF")) return {"UTF-16BE", 2};
  return Utf16WithoutMark(head).value_or(TextFormat{"UTF-8", 0});
}

TextFormat ChosenTextFormat(const std::string& encoding, std::string_view head) {
  TextFormat detected = DetectTextFormat(head);
  if (encoding == "UTF-16" || encoding == "UCS-2") {
    if (detected.encoding.starts_with("UTF-16")) return detected;
    return {"UTF-16LE", 0};
  }
  if (encoding == detected.encoding) return detected;
  return {encoding, 0};
}

void LineCounter::Feed(std::string_view text) {
  if (text.empty()) return;
  // Every CR and every LF ends a line, except the LF of a CR LF.
  uint64_t ends = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
  if (afterCr_ && text.front() == '\n') --ends;
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    ends += cr + 1 < text.size() && text[cr + 1] == '\n' ? 0 : 1;
  // A CR at the end was counted; its LF, if the next piece starts with one, is not.
  afterCr_ = text.back() == '\r';
  line_ += ends;
}

void ThrowNotInEncoding(std::string_view encoding, uint64_t line, uint64_t offset, std::string_view bytes,
                        std::string_view lead) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : bytes.substr(0, 4))
    shown += std::string(shown.empty() ? "" : " ") + "0x" + kHex[c >> 4] + kHex[c & 15];
  std::string text = lead.empty() ? "The file is not valid " + std::string(encoding) + " text" : std::string(lead);
  text += ": line " + std::to_string(line) + ", byte offset " + std::to_string(offset) + " holds " +
          (shown.empty() ? std::string("an incomplete character") : shown) + ", which is not " + std::string(encoding) +
          ". Choose the encoding the file was written in (the Encoding list, or --encoding NAME).";
  throw Error(csv_error::BadEncoding, "CSV", text);
}

}  // namespace tabulift
