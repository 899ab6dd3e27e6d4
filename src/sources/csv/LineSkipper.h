#pragma once

#include <string>

#include "sources/csv/ByteSource.h"

namespace tabulift {

// Text without its first lines (a title block above the table): hands on the
// text after the given number of line ends (CR LF, LF or CR), counting every
// line, blank or not. With no lines to skip it is the text itself.
class LineSkipper : public ByteSource {
 public:
  LineSkipper(ByteSource& text, int lines) : text_(text), lines_(lines) {}

  size_t Read(char* dst, size_t n) override;
  void Rewind() override;
  // The lines are skipped: the text held that many line ends.
  bool Skipped() const { return lines_ <= 0 || (started_ && left_ == 0); }

 private:
  void Skip();

  ByteSource& text_;
  int lines_;
  int left_ = 0;
  bool started_ = false;
  std::string pending_;  // text after the skipped lines, read with them
  size_t pendingAt_ = 0;
};

}  // namespace tabulift
