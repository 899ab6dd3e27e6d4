/*
 * Decides for each cell format whether its cells are dates. AddFormat classifies a workbook's own
 * format codes as they arrive, and AddXf records the format id each XF uses. Resolve then turns
 * every XF into a stored flag, using the workbook's own format when one exists and the built-in id
 * table otherwise.
 */
#include "sources/workbook/CellFormats.h"

namespace tabulift {

bool IsDateFormatCode(std::string_view code) {
  for (size_t i = 0; i < code.size(); ++i) {
    switch (code[i]) {
      case '"': {
        // The closing quote becomes i, and the loop's ++i steps past it. An unclosed quote makes
        // the whole code no date, so "\"d" gives false.
        size_t close = code.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '[': {
        size_t close = code.find(']', i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '\\':  // escaped literal
      case '_':   // blank as wide as the next character
      case '*':   // fill with the next character
        // Skips the character these act on, so a literal "\\d" or the blank "_m" is not taken as a
        // date letter.
        ++i;
        break;
      case 'd':
      case 'D':
      case 'm':
      case 'M':
      case 'y':
      case 'Y':
      case 'h':
      case 'H':
      case 's':
      case 'S':
        return true;
      default:
        break;
    }
  }
  return false;
}

bool IsBuiltInDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

void CellFormats::AddFormat(int id, std::string_view code) { formatIsDate_[id] = IsDateFormatCode(code); }

void CellFormats::Resolve() {
  // Sized to the XFs added so far. An XF added after this call reads as no date in IsDateXf until
  // Resolve runs again.
  xfIsDate_.assign(xfFormats_.size(), 0);
  for (size_t i = 0; i < xfFormats_.size(); ++i) {
    int id = xfFormats_[i];
    auto it = formatIsDate_.find(id);
    // A workbook-defined id overrides the built-in table, so a workbook that defines id 14 as
    // "0.00" makes its XFs plain numbers.
    xfIsDate_[i] = it != formatIsDate_.end() ? it->second : IsBuiltInDateFormat(id);
  }
}

}  // namespace tabulift
