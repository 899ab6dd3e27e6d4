/*
 * Implements the MySQL name rules with a small UTF-8 decoder and encoder. ValidMySqlName walks a
 * name code point by code point, replacing what an identifier cannot hold and cutting the name to
 * a character limit. FoldedMySqlName lower-cases each Basic Multilingual Plane character through
 * the kFolds table. Both step over a byte that is not well-formed UTF-8 one byte at a time.
 */
#include "common/MySqlNames.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tabulift {

namespace {

struct CaseFold {
  uint16_t from, to;
};

// Searched with lower_bound on `from`, so the entries must stay sorted by it.
constexpr CaseFold kFolds[] = {
#include "MySqlCaseFold.inc"
};

constexpr uint32_t kInvalid = 0xFFFFFFFF;

// The code point at s[i] and its length in bytes; kInvalid (length 1) for a
// byte that does not start well-formed UTF-8.
uint32_t Decode(std::string_view s, size_t i, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  length = 1;
  if (lead < 0x80) return lead;
  size_t n = 0;
  uint32_t cp = 0, min = 0;
  if ((lead & 0xE0) == 0xC0) {
    // Example: 'é' is C3 A9; C3 gives n = 2 and cp = 3, and then (3 << 6) | 0x29 = 0xE9.
    n = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return kInvalid;
  }
  if (i + n > s.size()) return kInvalid;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms (C0 80 gives 0, below the two-byte minimum 0x80), values past U+10FFFF
  // and surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  length = n;
  return cp;
}

// Writes one to three bytes; callers pass only code points up to 0xFFFF.
void Encode(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::string ValidMySqlName(std::string_view name, std::string_view fallback, size_t maxChars) {
  std::string out;
  out.reserve(std::min(name.size(), maxChars * 3));
  size_t chars = 0;
  // Each invalid byte and each replaced character counts as one character toward maxChars.
  for (size_t i = 0, length = 0; i < name.size() && chars < maxChars; i += length, ++chars) {
    const uint32_t cp = Decode(name, i, length);
    if (cp == kInvalid || cp > 0xFFFF)
      out.push_back('_');
    else if (IsControl(cp))
      out.push_back(' ');
    else
      out.append(name.substr(i, length));
  }
  // MySQL refuses a name that ends in a blank.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Trimming happens after the cut, so the result can be shorter than maxChars; a name made only
  // of blanks or control characters gets the fallback.
  return out.empty() ? std::string(fallback) : out;
}

std::string FoldedMySqlName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0, length = 0; i < name.size(); i += length) {
    const uint32_t cp = Decode(name, i, length);
    if (cp == kInvalid || cp > 0xFFFF) {
      // Such bytes and characters are copied through unchanged.
      out.append(name.substr(i, length));
      continue;
    }
    const auto* it = std::lower_bound(std::begin(kFolds), std::end(kFolds), cp,
                                      [](const CaseFold& f, uint32_t c) { return f.from < c; });
    Encode(out, it != std::end(kFolds) && it->from == cp ? it->to : cp);
  }
  return out;
}

}  // namespace tabulift
