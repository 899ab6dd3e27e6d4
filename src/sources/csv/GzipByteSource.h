#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "sources/csv/ByteSource.h"

namespace tabulift {

// Whether the first bytes are those of a gzip stream.
bool LooksLikeGzip(std::string_view head);

// The bytes a gzip file holds, inflated as they are read, in constant memory:
// a second thread inflates a few blocks ahead of the reader, so inflating and
// reading the text overlap as reading a plain file's halves does. A file of several gzip members
// (as `cat a.gz b.gz` makes) reads as their contents one after the other.
// Rewinding starts inflating again from the first byte; the length is not
// known ahead and the stream cannot be sliced, so a reader passes through it
// once per reading.
//
// Read throws tabulift::Error csv_error::BadArchive, naming `name`, when the
// data is damaged (a bad block, a checksum or length that does not match),
// cut short, or followed by bytes that are no gzip member: what was inflated
// up to there is not the whole file.
class GzipByteSource : public ByteSource {
 public:
  GzipByteSource(std::unique_ptr<ByteSource> compressed, std::string name);
  ~GzipByteSource() override;
  GzipByteSource(const GzipByteSource&) = delete;
  GzipByteSource& operator=(const GzipByteSource&) = delete;

  size_t Read(char* dst, size_t n) override;
  void Rewind() override;

  class Inflater;

 private:
  void Start();
  void Stop();
  // The inflating thread: blocks into `ready_` until the end, a failure or Stop.
  void Run();
  // The next inflated block into `current_`; false at the end.
  bool NextBlock();

  std::unique_ptr<Inflater> inflater_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> ready_;
  bool ended_ = false;     // the worker inflated the last block, or failed
  bool stopping_ = false;  // the worker is to end
  std::exception_ptr failure_;
  std::string current_;
  size_t position_ = 0;
};

}  // namespace tabulift
