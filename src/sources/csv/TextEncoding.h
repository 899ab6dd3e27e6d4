#pragma once

#include <cstddef>
#include <string_view>

namespace tabulift {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// How a file's bytes are to be read: the encoding and the length of the byte
// order mark to skip.
struct TextFormat {
  TextEncoding encoding = TextEncoding::Utf8;
  size_t bomSize = 0;
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// Decides from the first bytes of a file: a byte order mark (UTF-8, UTF-16 LE
// or BE) wins; text whose every other byte is zero is UTF-16 without a mark;
// anything else is taken as UTF-8 until a byte proves otherwise, when the
// reader falls back to Windows-1252 (keeping a UTF-8 mark skipped).
TextFormat DetectTextFormat(std::string_view head);

}  // namespace tabulift
