/*
 * Copies from the held bytes at the read position; once the position reaches the end, each read
 * returns zero.
 */
#include "sources/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace tabulift {

size_t MemoryByteSource::Read(char* dst, size_t n) {
  size_t count = std::min(n, bytes_.size() - position_);
  if (count > 0) std::memcpy(dst, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

}  // namespace tabulift
