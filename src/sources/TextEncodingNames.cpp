/*
 * Turns encoding choices into names iconv accepts and lists the choices offered to users; "auto"
 * or an empty choice leaves the encoding to the reader.
 */
#include "sources/TextEncodingNames.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace tabulift {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps bytes above 0x7F in toupper's valid range; only ASCII letters
  // change.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

constexpr std::array<EncodingChoice, 12> kCommon = {{
    {"Automatic", "auto"},
    {"UTF-8", "UTF-8"},
    {"UTF-16", "UTF-16"},
    {"Windows-1252", "WINDOWS-1252"},
    {"Windows-1251", "WINDOWS-1251"},
    {"Windows-1250", "WINDOWS-1250"},
    {"ISO-8859-1", "ISO-8859-1"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"Mac Roman", "MACINTOSH"},
    {"Shift-JIS", "CP932"},
    {"GB18030", "GB18030"},
}};

}  // namespace

bool IsAutomaticEncoding(std::string_view choice) { return choice.empty() || Upper(choice) == "AUTO"; }

std::optional<std::string> CanonicalEncodingName(std::string_view choice) {
  std::string name = Upper(choice);
  static constexpr std::string_view kShiftJis[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS"};
  // Example: "sjis" uppercases to "SJIS", which is in the alias list, so it becomes "CP932".
  if (std::find(std::begin(kShiftJis), std::end(kShiftJis), name) != std::end(kShiftJis)) name = "CP932";
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;  // no iconv suffixes
  // The converter is opened only to learn whether iconv knows the name, and it is closed at once.
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv_close(cd);
  return name;
}

std::span<const EncodingChoice> CommonEncodings() { return kCommon; }

}  // namespace tabulift
