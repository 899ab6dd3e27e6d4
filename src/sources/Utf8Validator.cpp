#include "sources/Utf8Validator.h"

#include <cstring>

namespace tabulift {

bool Utf8Validator::Feed(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < size) {
    if (needed_ > 0) {
      unsigned char c = p[i++];
      if (c < low_ || c > high_) return false;
      low_ = 0x80;
      high_ = 0xBF;
      --needed_;
      continue;
    }
    // Most text is ASCII: skip it 32 bytes, then eight bytes at a time.
    while (i + 32 <= size) {
      uint64_t w[4];
      std::memcpy(w, p + i, 32);
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) break;
      i += 32;
    }
    while (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= size) break;
    unsigned char c = p[i++];
    if (c < 0x80) continue;
    if (c < 0xC2) return false;
    if (c < 0xE0) {
      needed_ = 1;
    } else if (c < 0xF0) {
      needed_ = 2;
      if (c == 0xE0) low_ = 0xA0;   // overlong
      if (c == 0xED) high_ = 0x9F;  // surrogates
    } else if (c < 0xF5) {
      needed_ = 3;
      if (c == 0xF0) low_ = 0x90;   // overlong
      if (c == 0xF4) high_ = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace tabulift
