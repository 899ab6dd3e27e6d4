#include "sources/csv/Utf8Validator.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tabulift {

namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

bool Utf8Validator::Feed(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char lowestPlain = rejectNul_ ? 1 : 0;
  size_t i = 0;
  for (;;) {
    // Continuation bytes of a sequence that began in an earlier piece.
    for (; needed_ > 0; --needed_) {
      if (i == size) return true;
      unsigned char c = p[i++];
      if (c < low_ || c > high_) return false;
      low_ = 0x80;
      high_ = 0xBF;
    }
    // Most text is ASCII: jump to the next byte that is not (or is a NUL).
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (rejectNul_) x = _mm_or_si128(x, _mm_cmpeq_epi8(x, zero));
      int mask = _mm_movemask_epi8(x);
      if (mask != 0) {
        i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        break;
      }
    }
#endif
    while (i < size && p[i] < 0x80 && p[i] >= lowestPlain) ++i;
    if (i == size) return true;
    const unsigned char c = p[i];
    if (c < 0x80) return false;  // a NUL
    // Whole sequences inside the piece are checked at once.
    if (c >= 0xC2 && c < 0xE0 && i + 1 < size) {
      if (!Continuation(p[i + 1])) return false;
      i += 2;
      continue;
    }
    if (c >= 0xE0 && c < 0xF0 && i + 2 < size) {
      unsigned char c1 = p[i + 1];
      if (c1 < (c == 0xE0 ? 0xA0 : 0x80) || c1 > (c == 0xED ? 0x9F : 0xBF) || !Continuation(p[i + 2])) return false;
      i += 3;
      continue;
    }
    if (c >= 0xF0 && c < 0xF5 && i + 3 < size) {
      unsigned char c1 = p[i + 1];
      if (c1 < (c == 0xF0 ? 0x90 : 0x80) || c1 > (c == 0xF4 ? 0x8F : 0xBF) || !Continuation(p[i + 2]) ||
          !Continuation(p[i + 3]))
        return false;
      i += 4;
      continue;
    }
    // A sequence cut off by the end of the piece, or an invalid lead byte.
    ++i;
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
}

}  // namespace tabulift
