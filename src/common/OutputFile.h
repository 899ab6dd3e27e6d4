#pragma once

#include <string>
#include <string_view>
#include <thread>

namespace tabulift {

// Creates a new file beside `path`, named path + tag + six random characters,
// readable and writable by this user only. It is never a file or link that
// exists already (O_EXCL), so nobody can aim it elsewhere in advance.
// Returns its descriptor and sets `created`, or -1 with errno.
int CreateBeside(const std::string& path, const std::string& tag, std::string& created);

// A file written through one large buffer. Created (or replaced) on Open;
// every failure, the final flush and close included, throws tabulift::Error,
// so a full disk is never mistaken for success. Closes on destruction.
//
// Replacing a large file by truncating it is slow on common file systems
// (its pages are dropped while the caller waits, and ext4 flushes the new
// content on close); such a file is renamed aside and removed on a second
// thread instead, when that gives the same result.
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
  // Creates the file in place of an old one that a second thread removes;
  // -1 when that cannot be done the same way (the caller then truncates).
  int ReplaceOldFile();
  void WaitForRemoval();

  static constexpr size_t kFlushSize = 1 << 20;
  int fd_ = -1;
  std::string path_;
  std::string buffer_;
  std::thread removal_;  // removes the old file
};

}  // namespace tabulift
