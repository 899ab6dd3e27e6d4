/*
 * Serves bytes from an in-memory buffer, reading forward from a position and cutting sub-ranges.
 */
#include "sources/csv/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace tabulift {

size_t MemoryByteSource::Read(char* dst, size_t n) {
  size_t count = std::min(n, bytes_.size() - position_);
  if (count > 0) std::memcpy(dst, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

std::unique_ptr<ByteSource> MemoryByteSource::Slice(uint64_t begin, uint64_t end) const {
  begin = std::min<uint64_t>(begin, bytes_.size());
  // Both bounds are clamped, so on 10 bytes a begin of 5 and an end of 2 yield an empty slice.
  end = std::clamp<uint64_t>(end, begin, bytes_.size());
  return std::make_unique<MemoryByteSource>(std::string_view(bytes_).substr(begin, end - begin));
}

}  // namespace tabulift
