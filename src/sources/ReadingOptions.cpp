/*
 * Gives the five common separators a word for messages; any other separator is shown as its own
 * text.
 */
#include "sources/ReadingOptions.h"

namespace tabulift {

std::string SeparatorName(const std::string& separator) {
  if (separator == ",") return "comma";
  if (separator == ";") return "semicolon";
  if (separator == "\t") return "tab";
  if (separator == "|") return "pipe";
  if (separator == " ") return "blank";
  return separator;
}

}  // namespace tabulift
