#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabulift {

// A text source's encoding choice: "auto" (or nothing) lets the reader choose
// from the file's bytes; anything else is a name iconv knows.
inline constexpr std::string_view kAutomaticEncoding = "auto";
bool IsAutomaticEncoding(std::string_view choice);

// The name a choice is read under: iconv's spelling in capitals, or nullopt
// when iconv does not know it. Shift-JIS is read as Windows' CP932, which keeps
// 0x5C a backslash where iconv's SHIFT_JIS makes it a yen sign.
std::optional<std::string> CanonicalEncodingName(std::string_view choice);

// The encodings a user is offered by name, in the order offered.
struct EncodingChoice {
  const char* label;  // as shown: "Windows-1252"
  const char* name;   // as iconv knows it, or kAutomaticEncoding
};
std::span<const EncodingChoice> CommonEncodings();

}  // namespace tabulift
