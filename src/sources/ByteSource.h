#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulift {

// A rewindable stream of bytes: a file, a buffer, or a decoder on top of one.
// The readers pull large chunks from it, so a call per chunk is cheap enough.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to n bytes into dst and returns how many it copied; fewer than n
  // only at the end of the input. Throws tabulift::Error when reading fails.
  virtual size_t Read(char* dst, size_t n) = 0;
  // Back to the first byte.
  virtual void Rewind() = 0;
};

// Bytes held in memory (tests, fuzzing). Keeps its own copy.
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  size_t Read(char* dst, size_t n) override;
  void Rewind() override { position_ = 0; }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace tabulift
