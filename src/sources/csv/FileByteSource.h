#pragma once

#include <string>

#include "sources/csv/ByteSource.h"

namespace tabulift {

// A regular file opened for reading, read with plain read() calls so nothing
// of it stays mapped in memory. Opening refuses folders, pipes and devices,
// and reports a file that another program holds under a write lock (or that
// the system reports busy) as csv_error::FileInUse.
class FileByteSource : public ByteSource {
 public:
  // Throws tabulift::Error (errno numbers, or a csv_error number).
  explicit FileByteSource(const std::string& path);
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  size_t Read(char* dst, size_t n) override;
  void Rewind() override;
  std::optional<uint64_t> Size() const override;
  // Reads with pread(), so slices and this source do not share a position.
  std::unique_ptr<ByteSource> Slice(uint64_t begin, uint64_t end) const override;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace tabulift
