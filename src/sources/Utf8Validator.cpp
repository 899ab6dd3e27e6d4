#include "sources/Utf8Validator.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tabulift {

bool Utf8Validator::Feed(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  for (;;) {
    // Continuation bytes of the open sequence.
    for (; needed_ > 0; --needed_) {
      if (i == size) return true;
      unsigned char c = p[i++];
      if (c < low_ || c > high_) return false;
      low_ = 0x80;
      high_ = 0xBF;
    }
    // Most text is ASCII: jump to the next byte that is not.
#ifdef __SSE2__
    for (; i + 16 <= size; i += 16) {
      int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      if (mask != 0) {
        i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        break;
      }
    }
#endif
    while (i < size && p[i] < 0x80) ++i;
    if (i == size) return true;
    unsigned char c = p[i++];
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
