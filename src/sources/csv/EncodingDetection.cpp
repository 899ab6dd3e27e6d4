#include "sources/csv/EncodingDetection.h"

#include <iconv.h>
#include <uchardet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "sources/csv/CsvErrors.h"

namespace tabulift {

namespace {

constexpr size_t kChunk = 1 << 20;

// The length of the UTF-8 character at p: 1 to 4 when well-formed, 0 when
// p[0] begins none (RFC 3629), -1 when the bytes available cannot tell.
int SequenceLength(const unsigned char* p, size_t available) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  int length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  if (length == 0) return 0;
  unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  for (int k = 1; k < length; ++k) {
    if (static_cast<size_t>(k) >= available) return -1;
    if (p[k] < low || p[k] > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// What one reading of the whole file finds about its bytes beyond ASCII.
struct Survey {
  uint64_t validSequences = 0;  // well-formed multi-byte UTF-8 characters
  uint64_t invalidBytes = 0;    // bytes that begin no well-formed character
  bool foundBad = false;
  uint64_t badLine = 0, badOffset = 0;
  std::string badBytes;
  std::array<uint64_t, 128> highBytes{};  // how often each of 0x80-0xFF occurs
};

// Reads the file through, once, feeding the detector as it goes.
Survey SurveyFile(ByteSource& raw, size_t bomSize, uchardet_t detector) {
  Survey s;
  raw.Rewind();
  std::vector<char> skipped(bomSize);
  uint64_t offset = raw.Read(skipped.data(), bomSize);
  LineCounter lines;
  std::vector<char> buffer(kChunk + 4);
  size_t carry = 0;
  for (bool ended = false; !ended;) {
    size_t got = raw.Read(buffer.data() + carry, kChunk);
    ended = got < kChunk;
    if (detector) uchardet_handle_data(detector, buffer.data() + carry, got);
    size_t size = carry + got;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
    size_t i = 0;
    while (i < size) {
      if (p[i] < 0x80) {
        ++i;
        continue;
      }
      int length = SequenceLength(p + i, size - i);
      if (length < 0 && !ended) break;  // finished with the next chunk
      if (length > 1) {
        for (int k = 0; k < length; ++k) ++s.highBytes[p[i + k] - 0x80];
        ++s.validSequences;
        i += static_cast<size_t>(length);
        continue;
      }
      ++s.highBytes[p[i] - 0x80];
      ++s.invalidBytes;
      if (!s.foundBad) {
        s.foundBad = true;
        lines.Feed(std::string_view(buffer.data(), i));
        s.badLine = lines.Line();
        s.badOffset = offset + i;
        s.badBytes.assign(buffer.data() + i, std::min<size_t>(size - i, 4));
      }
      ++i;
    }
    if (!s.foundBad) lines.Feed(std::string_view(buffer.data(), i));
    carry = size - i;
    offset += i;
    std::copy(buffer.begin() + static_cast<ptrdiff_t>(i), buffer.begin() + static_cast<ptrdiff_t>(size),
              buffer.begin());
  }
  return s;
}

[[noreturn]] void ThrowBad(const Survey& s, std::string_view lead = {}) {
  ThrowNotInEncoding(kUtf8, s.badLine, s.badOffset, s.badBytes.substr(0, 1), lead);
}

// One byte as `encoding` reads it, or nullopt when it is no character there
// (a lead byte of a multi-byte encoding, or undefined).
std::optional<std::u32string> DecodeByte(const std::string& encoding, unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  char32_t out[4];
  char* inp = in;
  auto* outp = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  size_t result = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  return std::u32string(out, static_cast<size_t>(reinterpret_cast<char32_t*>(outp) - out));
}

// An 8-bit code page whose upper half is mostly Latin letters: text in it
// seldom forms UTF-8 by chance, so UTF-8 characters in it are real ones.
bool IsLatinCodePage(const std::string& encoding) {
  int latin = 0;
  for (int b = 0xC0; b <= 0xFF; ++b) {
    std::optional<std::u32string> c = DecodeByte(encoding, static_cast<unsigned char>(b));
    if (!c) return false;
    latin += c->size() == 1 && (*c)[0] < 0x250;
  }
  return latin > 32;
}

// Names the detector gives for what files in practice hold in a superset:
// browsers read these labels the same way (and Shift-JIS keeps its backslash).
std::string Superset(std::string name) {
  static const std::pair<const char*, const char*> kSupersets[] = {
      {"ISO-8859-1", "WINDOWS-1252"}, {"ASCII", "WINDOWS-1252"}, {"ISO-8859-9", "WINDOWS-1254"},
      {"SHIFT_JIS", "CP932"},         {"EUC-KR", "CP949"},       {"GB2312", "GB18030"},
  };
  for (const auto& [label, superset] : kSupersets)
    if (name == label) return superset;
  return name;
}

bool IsLetter(const std::optional<std::u32string>& c) {
  if (!c || c->size() != 1) return false;
  char32_t u = (*c)[0];
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == 0xAA || u == 0xB5 || u == 0xBA ||
         (u >= 0xC0 && u < 0x250 && u != 0xD7 && u != 0xF7);
}

// Windows-1252, the most common code page, instead of a Latin relation that
// the detector chose on little evidence: when every byte beyond ASCII in the
// file reads the same in both, or when more of them read as letters in
// Windows-1252 (a short file's "naïme" is not "na´me").
std::string PreferWindows1252(const std::string& encoding, const std::array<uint64_t, 128>& highBytes) {
  if (!IsLatinCodePage(encoding)) return encoding;
  bool same = true;
  uint64_t letters = 0, letters1252 = 0;
  for (int b = 0; b < 128; ++b) {
    if (highBytes[b] == 0) continue;
    auto byte = static_cast<unsigned char>(0x80 + b);
    std::optional<std::u32string> here = DecodeByte(encoding, byte);
    std::optional<std::u32string> there = DecodeByte("WINDOWS-1252", byte);
    same = same && here == there;
    letters += IsLetter(here) ? highBytes[b] : 0;
    letters1252 += IsLetter(there) ? highBytes[b] : 0;
  }
  return same || letters1252 > letters ? "WINDOWS-1252" : encoding;
}

struct DetectorDeleter {
  void operator()(uchardet* d) const { uchardet_delete(d); }
};

}  // namespace

TextFormat ChooseNonUtf8Format(ByteSource& raw, size_t bomSize) {
  std::unique_ptr<uchardet, DetectorDeleter> detector(uchardet_new());
  Survey s = SurveyFile(raw, bomSize, detector.get());
  raw.Rewind();
  const char* kMostlyUtf8 = "Most of the file is UTF-8 text, but not all of it";
  if (!s.foundBad) return {std::string(kUtf8), bomSize};  // the file changed since: read it again as it is now
  // Well-formed UTF-8 beside the bad bytes: text in a multi-byte or non-Latin
  // code page forms some by chance, but not more than a few per bad byte.
  if (s.validSequences > 0 && s.invalidBytes <= 3 * s.validSequences) ThrowBad(s, kMostlyUtf8);
  uchardet_data_end(detector.get());
  std::string name = Superset(uchardet_get_charset(detector.get()));
  if (name.empty() || name == "UTF-8" || !DecodeByte(name, 'a'))
    ThrowNotInEncoding(kUtf8, s.badLine, s.badOffset, s.badBytes.substr(0, 1),
                       "The file is not UTF-8 text and its encoding could not be recognised");
  if (s.validSequences > 0 && IsLatinCodePage(name)) ThrowBad(s, kMostlyUtf8);
  return {PreferWindows1252(name, s.highBytes), bomSize};
}

void ThrowNotUtf8(ByteSource& raw, size_t bomSize) {
  Survey s = SurveyFile(raw, bomSize, nullptr);
  raw.Rewind();
  ThrowBad(s);
}

}  // namespace tabulift
