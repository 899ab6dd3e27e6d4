#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sources/csv/ByteSource.h"
#include "sources/csv/TextEncoding.h"
#include "sources/csv/Utf8Validator.h"

namespace tabulift {

// Turns a file's bytes into UTF-8 as they are read: skips the byte order mark,
// checks UTF-8 input and decodes every other encoding through iconv. Memory
// stays at two chunks whatever the file's size.
//
// Read throws tabulift::Error csv_error::NotText when the text holds a NUL
// character (a binary file); csv_error::NotUtf8 when input read as UTF-8 is
// not valid UTF-8 (the caller finds where, if it needs to); and
// csv_error::BadEncoding, with the line and byte offset, for bytes that are
// not text in another encoding. The constructor throws
// csv_error::UnknownEncoding for an encoding iconv cannot read.
class TextDecoder : public ByteSource {
 public:
  TextDecoder(ByteSource& raw, TextFormat format, size_t chunkSize = 64 * 1024);
  ~TextDecoder() override;

  size_t Read(char* dst, size_t n) override;
  void Rewind() override;
  const TextFormat& Format() const { return format_; }

 private:
  struct Converter;

  size_t ReadUtf8(char* dst, size_t n);
  // Decodes the next raw chunk into out_; false at the end of the input.
  bool DecodeChunk();
  void SkipBom();
  [[noreturn]] void ThrowAt(size_t inPosition, size_t outEnd);

  ByteSource& raw_;
  TextFormat format_;
  size_t chunkSize_;
  std::unique_ptr<Converter> converter_;  // null for UTF-8
  bool bomSkipped_ = false;
  bool rawEnded_ = false;
  Utf8Validator validator_{true};
  std::vector<char> in_;
  size_t inCarry_ = 0;     // undecoded bytes left at the front of in_
  uint64_t inOffset_ = 0;  // where in_ starts in the file
  LineCounter lines_;      // over the text handed out before out_
  std::string out_;
  size_t outPosition_ = 0;
};

}  // namespace tabulift
