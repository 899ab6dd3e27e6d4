#pragma once

#include <string>
#include <vector>

#include "sources/csv/ByteSource.h"
#include "sources/csv/TextEncoding.h"
#include "sources/csv/Utf8Validator.h"

namespace tabulift {

// Turns a file's bytes into UTF-8 as they are read: skips the byte order mark,
// decodes UTF-16 and Windows-1252, and checks UTF-8 input. Memory stays at two
// chunks whatever the file's size.
//
// Read throws tabulift::Error csv_error::NotText when the text holds a NUL
// character (a binary file), and csv_error::NotUtf8 when input read as UTF-8
// is not valid UTF-8.
class TextDecoder : public ByteSource {
 public:
  TextDecoder(ByteSource& raw, TextFormat format, size_t chunkSize = 64 * 1024);

  size_t Read(char* dst, size_t n) override;
  void Rewind() override;
  const TextFormat& Format() const { return format_; }

 private:
  size_t ReadUtf8(char* dst, size_t n);
  // Decodes the next raw chunk into out_; false at the end of the input.
  bool DecodeChunk();
  void SkipBom();

  ByteSource& raw_;
  TextFormat format_;
  size_t chunkSize_;
  bool bomSkipped_ = false;
  bool rawEnded_ = false;
  Utf8Validator validator_{true};
  std::vector<char> in_;
  size_t inCarry_ = 0;  // undecoded bytes left at the front of in_
  std::string out_;
  size_t outPosition_ = 0;
};

}  // namespace tabulift
