#pragma once

#include <string>

namespace tabulift {

// A stream (standard input) copied whole to a temporary file, since a text
// file is read twice: once to learn its columns and types, once for its rows.
// The file is made by mkstemp in TMPDIR (else /tmp), readable and writable by
// its owner only, and removed from its folder as soon as it is made, so it
// is gone when the program ends, however it ends; it is read through Path(),
// which names the open file (/proc/self/fd/N).
class SpooledInput {
 public:
  // Reads `fd` to its end. Throws tabulift::Error when the stream fails or
  // the temporary file cannot be made or written (a full disk).
  explicit SpooledInput(int fd);
  ~SpooledInput();
  SpooledInput(const SpooledInput&) = delete;
  SpooledInput& operator=(const SpooledInput&) = delete;

  const std::string& Path() const { return path_; }
  unsigned long long Bytes() const { return bytes_; }

 private:
  int fd_ = -1;
  std::string path_;
  unsigned long long bytes_ = 0;
};

}  // namespace tabulift
