#pragma once

#include <cstddef>
#include <cstdint>

namespace tabulift {

// Checks UTF-8 piece by piece; a sequence may be split across pieces.
// Rejects what RFC 3629 rejects: stray continuation bytes, overlong forms,
// surrogates and code points above U+10FFFF; and, when asked, NUL characters.
class Utf8Validator {
 public:
  explicit Utf8Validator(bool rejectNul = false) : rejectNul_(rejectNul) {}

  // False at the first invalid byte; the validator is then spent until Reset.
  bool Feed(const char* data, size_t size);
  // True when no sequence is left open (call at the end of the input).
  bool Complete() const { return needed_ == 0; }
  void Reset() { needed_ = 0; }

 private:
  bool rejectNul_;
  int needed_ = 0;                    // continuation bytes still expected
  uint8_t low_ = 0x80, high_ = 0xBF;  // range of the next continuation byte
};

}  // namespace tabulift
