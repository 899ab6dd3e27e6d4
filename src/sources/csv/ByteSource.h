#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

  // The input's length, when it is known without reading.
  virtual std::optional<uint64_t> Size() const { return std::nullopt; }
  // Bytes [begin, end) as a source of their own, which may be read at the same
  // time as this one and as other slices (on other threads); null when this
  // source cannot do that. A slice must not outlive its source.
  virtual std::unique_ptr<ByteSource> Slice(uint64_t, uint64_t) const { return nullptr; }
};

// Bytes held in memory (tests, fuzzing). Keeps its own copy.
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  size_t Read(char* dst, size_t n) override;
  void Rewind() override { position_ = 0; }
  std::optional<uint64_t> Size() const override { return bytes_.size(); }
  std::unique_ptr<ByteSource> Slice(uint64_t begin, uint64_t end) const override;

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace tabulift
