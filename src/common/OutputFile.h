#pragma once

#include <string>
#include <string_view>

namespace tabulift {

// A file written through one large buffer. Created (or replaced) on Open;
// every failure, the final flush and close included, throws tabulift::Error,
// so a full disk is never mistaken for success. Closes on destruction.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // The buffer to append to; Commit() hands what was appended to the file
  // when the buffer is full.
  std::string& Buffer() { return buffer_; }
  void Commit() {
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Flush();
  void Close();

 private:
  static constexpr size_t kFlushSize = 1 << 20;
  int fd_ = -1;
  std::string path_;
  std::string buffer_;
};

}  // namespace tabulift
