#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulift {

// Whether a number format code shows a date or time: it holds d, m, y, h or s
// outside quoted text, [brackets] and escaped characters. "[h]:mm" counts as
// a time ("[h]" alone does not: nothing is left outside the bracket).
bool IsDateFormatCode(std::string_view code);

// Whether a built-in number format id (used when the workbook does not define
// the id itself) is a date or time format: 14-22 and 45-47, and the East Asian
// date formats 27-36 and 50-58.
bool IsBuiltInDateFormat(int id);

// The cell formats (XF records, cellXfs) of a workbook with the number formats
// they use, reduced to the one thing a reader needs: is a cell of this format
// a date. Formats and XFs may be added in any order; call Resolve() before the
// first IsDateXf().
class CellFormats {
 public:
  void AddFormat(int id, std::string_view code);
  void AddXf(int formatId) { xfFormats_.push_back(formatId); }
  void Resolve();
  bool IsDateXf(size_t xf) const { return xf < xfIsDate_.size() && xfIsDate_[xf]; }
  size_t XfCount() const { return xfFormats_.size(); }

 private:
  std::unordered_map<int, bool> formatIsDate_;
  std::vector<int> xfFormats_;
  std::vector<uint8_t> xfIsDate_;
};

}  // namespace tabulift
