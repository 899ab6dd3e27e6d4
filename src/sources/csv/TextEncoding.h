#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabulift {

inline constexpr std::string_view kUtf8 = "UTF-8";

// How a file's bytes are to be read: the encoding (as iconv names it; UTF-8
// is checked and passed on without iconv) and the length of the byte order
// mark to skip.
struct TextFormat {
  std::string encoding{kUtf8};
  size_t bomSize = 0;
  bool IsUtf8() const { return encoding == kUtf8; }
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// Decides from the first bytes of a file: a byte order mark (UTF-8, UTF-16 LE
// or BE) wins; text whose zero bytes all sit on one side of its 16-bit units,
// with no control characters, is UTF-16 without a mark (non-Latin text has
// fewer zero bytes, not none: its separators and line breaks are ASCII);
// anything else is UTF-8 until the whole file has been read.
TextFormat DetectTextFormat(std::string_view head);

// The format for an encoding the user chose (a canonical name): a mark of that
// encoding is skipped; "UTF-16" takes its byte order from the mark or the
// text, little-endian when neither tells.
TextFormat ChosenTextFormat(const std::string& encoding, std::string_view head);

// Counts lines across pieces of text: CR LF, LF and a lone CR end a line.
class LineCounter {
 public:
  void Feed(std::string_view text);
  uint64_t Line() const { return line_; }  // the line the next byte is on, from 1

 private:
  uint64_t line_ = 1;
  bool afterCr_ = false;
};

// Throws tabulift::Error csv_error::BadEncoding for bytes that are not text in
// `encoding`, saying where they are (offset from the file's first byte) and
// what the user can do. `lead` replaces the opening words.
[[noreturn]] void ThrowNotInEncoding(std::string_view encoding, uint64_t line, uint64_t offset, std::string_view bytes,
                                     std::string_view lead = {});

}  // namespace tabulift
