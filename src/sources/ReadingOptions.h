#pragma once

#include <optional>
#include <string>

namespace tabulift {

// Which empty or marked fields of a text file are NULL.
enum class NullRule {
  EmptyUnquoted,  // an empty unquoted field is NULL, a quoted "" the empty string
  NeverNull,      // every empty field is the empty string
  Marker,         // an unquoted field equal to the marker is NULL, every empty field the empty string
};

// How dates written with the day and month as numbers (13/04/2024, 04.13.2024,
// 2024/04/13) are read. Left as Text they stay text; Auto takes the order the
// column's values allow (a day above 12 decides) and refuses a column whose
// every such value reads both ways.
enum class DateOrder { Text, Auto, DMY, MDY, YMD };

// How the values of a text file are read, beyond its separator, header and
// encoding. Workbooks hold typed cells and ignore these. The defaults read a
// file as it always was.
struct ReadingOptions {
  int skipLines = 0;  // lines before the header (or the first row), a title block
  NullRule nullRule = NullRule::EmptyUnquoted;
  std::string nullMarker;  // for NullRule::Marker, such as \N or NULL
  DateOrder dateOrder = DateOrder::Text;
  bool decimalComma = false;  // 1.234,56 and 1,7 are numbers

  friend bool operator==(const ReadingOptions&, const ReadingOptions&) = default;
};

// What the first lines of a text file say about how to read it.
struct TextLayout {
  // The separator the lines agree on (comma, semicolon, tab, pipe or blank);
  // empty when none stands out.
  std::string separator;
  // The first row is all distinct non-empty text while a later row holds a
  // number or a date. False when the lines do not say so: a header is then
  // only what the user says.
  bool header = false;
};

// How one text file is read: the separator and whether its first row (after
// the skipped lines) names the columns.
struct TextReading {
  std::string separator;
  bool header = false;

  friend bool operator==(const TextReading&, const TextReading&) = default;
};

// The name a separator is shown by: "comma", "semicolon", "tab", "pipe",
// "blank", or the character itself.
std::string SeparatorName(const std::string& separator);

}  // namespace tabulift
