/*
 * Collects one worksheet's cells into a flat cell list and a byte store of inline text, then turns
 * them into a MemoryRecordSet. Readers call the Add methods in any order; Push checks the shared
 * ExpansionBudget and notes whether the cells still arrive in row-major order. Build then sorts
 * and merges if needed, measures the data area, names the columns, votes a type per column through
 * ColumnKinds, records evidence for each choice, and fills the rows. Only on success does Build
 * charge the budget and empty the Storage, which a caller may reuse from sheet to sheet.
 */
#include "sources/workbook/SheetBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "common/Error.h"
#include "records/AdoType.h"
#include "sources/ColumnNames.h"
#include "sources/Unicode.h"
#include "sources/workbook/ExcelDate.h"
#include "sources/workbook/NumberText.h"
#include "sources/workbook/WorkbookError.h"

namespace tabulift {

namespace {

// Both bounds are exact doubles, so both are inclusive.
bool FitsInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }
// 2^63 is an exact double but not an int64, so the upper bound is exclusive; every double below it
// converts without overflow.
bool FitsInt64(double v) { return v >= -9223372036854775808.0 && v < 9223372036854775808.0; }

// Names the limit in the message, so the caller knows which budget ran out.
[[noreturn]] void ThrowBeyond(const std::string& what) {
  throw WorkbookError("the sheets read from it hold more than " + what +
                      ", more than is read from one workbook; read fewer sheets at a time or split the workbook");
}

}  // namespace

// What one column has seen, in order of how the column's type follows.
struct SheetBuilder::ColumnKinds {
  bool int32 = false;
  bool int64 = false;
  bool real = false;
  bool date = false;
  bool boolean = false;
  bool text = false;
  bool longText = false;
  uint64_t others = 0;     // numbers, dates and booleans
  uint64_t textBytes = 0;  // of its own (not shared) text cells
  uint64_t longestText = 0;
  // The first cell of each kind (index in the cell list; kNone: none yet),
  // and the first whole number beyond 32 bits.
  static constexpr size_t kNone = SIZE_MAX;
  size_t firstNumber = kNone, firstInt64 = kNone, firstReal = kNone, firstDate = kNone, firstBoolean = kNone,
         firstText = kNone;
  // The range of whole numbers seen; the first whole number seeds both, since until then neither
  // int32 nor int64 is set.
  int64_t least = 0, greatest = 0;
  // Cleared by any date cell with a fraction (dateOnly) or a serial outside [0, 1) (timeOnly).
  bool dateOnly = true, timeOnly = true;
  // The digits of its numbers as they are stored (15 significant ones), for
  // an exact decimal type; exactDigits fails on a number beyond the range
  // written without an exponent.
  bool exactDigits = true;
  // The most digits seen before and after the decimal point across the column's numbers.
  uint32_t intDigits = 0, fracDigits = 0;

  // Records a number's integer and fraction digits at 15 significant digits. Example: 123.45 gives
  // exponent 2 and y = 123450000000000; stripping ten zeros leaves decimals 2, so Take(2, 2) makes
  // 3 integer and 2 fraction digits.
  void AddDigits(double x) {
    if (x == 0) return;
    static constexpr double kTens[] = {1e-4, 1e-3, 1e-2, 1e-1, 1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const double magnitude = std::fabs(x);
    if (magnitude < 1e-4 || magnitude >= 1e15) {  // written with an exponent
      exactDigits = false;
      return;
    }
    // The loop stops at floor(log10), since kTens[e + 4] is 10^e; the range check above keeps e
    // between -4 and 14, so every index stays within the table.
    int exponent = -4;  // of the leading digit
    while (magnitude >= kTens[exponent + 5]) ++exponent;
    // The 15 significant digits as a whole number: the product is within
    // 1/16 of the exact one, so away from a half-way point it rounds the same.
    const double y = magnitude * kTens[14 - exponent + 4];
    const double m = std::nearbyint(y);
    // Rounding can reach 1e15 (sixteen digits, e.g. from 999.9999999999999); that case and
    // near-halves take the slower conversion.
    if (std::fabs(y - m) <= 0.4 && m < 1e15) {
      auto digits = static_cast<int64_t>(m);
      int decimals = 14 - exponent;
      for (; decimals > 0 && digits % 10 == 0; --decimals) digits /= 10;
      Take(exponent, decimals);
      return;
    }
    // Near a half-way point: the full conversion, "d.ddddddddddddddde-05".
    char buf[40];
    // Precision 14 in scientific form is 15 significant digits: one before the point and 14 after
    // it.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const char* e = std::find(buf, end, 'e');
    if (ec != std::errc() || e == end) {
      exactDigits = false;
      return;
    }
    int shown = 0;
    // A '+' is skipped, since from_chars does not accept it; a '-' is kept for it to read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, shown);
    const char* last = e - 1;
    while (last > buf + 2 && *last == '0') --last;
    // Mantissa digits are at buf[0] and buf[2..last], so last - buf counts them; when every
    // fraction digit is zero only the leading digit counts.
    const int count = last == buf + 2 && *last == '0' ? 1 : static_cast<int>(last - buf);  // less the point
    // Fraction digits are the significant ones after the leading digit, less the exponent: 0.00125
    // gives count 3 and shown -3, so 5 decimals.
    Take(shown, std::max(0, count - 1 - shown));
  }

  void Take(int exponent, int decimals) {
    // A negative exponent means the number has no integer digits.
    intDigits = std::max<uint32_t>(intDigits, exponent >= 0 ? static_cast<uint32_t>(exponent + 1) : 0);
    fracDigits = std::max<uint32_t>(fracDigits, static_cast<uint32_t>(decimals));
  }

  // The cell at which the column's type, read in order, became what it is.
  size_t Deciding() const {
    // A single kind decided the column at its first cell; for BigInt it is the first number beyond
    // 32 bits and for Double the first non-whole one.
    switch (AdoType()) {
      case ado::Integer:
        return firstNumber;
      case ado::BigInt:
        return firstInt64;
      case ado::Double:
        return firstReal;
      case ado::Date:
        return firstDate;
      case ado::Boolean:
        return firstBoolean;
      default:
        break;
    }
    // Text alone, or where a second kind joined the first.
    size_t firsts[] = {firstNumber, firstDate, firstBoolean, firstText};
    std::sort(std::begin(firsts), std::end(firsts));
    // kNone is SIZE_MAX and sorts last. If text came first the column was text from the start;
    // otherwise the second kind made it mixed. Example: number at 3, text at 7 gives 7. An
    // all-empty column gives kNone.
    return firsts[0] == firstText ? firstText : firsts[1];
  }

  int AdoType() const {
    // All numeric flags count as one kind; Double outranks BigInt, which outranks Integer.
    bool numeric = int32 || int64 || real;
    int kinds = numeric + date + boolean + text;
    if (kinds == 1 && numeric) return real ? ado::Double : int64 ? ado::BigInt : ado::Integer;
    if (kinds == 1 && date) return ado::Date;
    if (kinds == 1 && boolean) return ado::Boolean;
    // Text, a mix of kinds, or nothing at all. Numbers, dates and booleans as
    // text are short, so only real text can make the column long.
    return longText ? ado::LongVarWChar : ado::VarWChar;
  }
};

void ExpansionBudget::CheckCells(uint64_t cells) const {
  // Compares against what is left, so earlier sheets' shares count.
  if (cells > cellsLeft_) ThrowBeyond(std::to_string(maxCells_) + " cells");
}

void ExpansionBudget::CheckText(uint64_t bytes) const {
  // The MB form is used once the limit reaches 1 MiB, rounding down.
  if (bytes > textLeft_)
    ThrowBeyond(maxText_ >= (1u << 20) ? std::to_string(maxText_ >> 20) + " MB of text"
                                       : std::to_string(maxText_) + " bytes of text");
}

void ExpansionBudget::TakeCells(uint64_t cells) {
  // Checking first means a failing take leaves the budget unchanged.
  CheckCells(cells);
  cellsLeft_ -= cells;
}

void ExpansionBudget::TakeText(uint64_t bytes) {
  CheckText(bytes);
  textLeft_ -= bytes;
}

SheetBuilder::SheetBuilder(const SharedStrings* shared, bool date1904, ExpansionBudget* budget, Storage* storage)
    : shared_(shared), date1904_(date1904), budget_(budget ? *budget : ownBudget_), store_(storage ? *storage : own_) {
  store_.cells.clear();
  store_.text.clear();
}

void SheetBuilder::Reserve(size_t cells) {
  // The size a file claims is a hint only; growth handles the rest.
  store_.cells.reserve(std::min<size_t>(cells, 1u << 22));
}

SheetBuilder::Cell& SheetBuilder::Push(uint32_t row, uint32_t col, Kind kind) {
  std::vector<Cell>& cells = store_.cells;
  // Counting the new cell keeps the list within what remains of the budget.
  budget_.CheckCells(cells.size() + 1);
  // col is kept in 16 bits, so 65535 is the largest index.
  if (col > UINT16_MAX) throw WorkbookError("a row holds more than 65536 columns");
  if (!cells.empty()) {
    const Cell& last = cells.back();
    // A cell at or before the previous position, a duplicate included, marks the list for
    // SortAndMerge.
    if (row < last.row || (row == last.row && col <= last.col)) ordered_ = false;
  }
  Cell& c = cells.emplace_back();
  c.row = row;
  c.col = static_cast<uint16_t>(col);
  c.kind = kind;
  // Zeroes the union through its widest member before the caller sets one.
  c.ref = 0;
  return c;
}

void SheetBuilder::AddNumber(uint32_t row, uint32_t col, double value, bool dateFormat) {
  if (!std::isfinite(value)) {  // no cell holds these; a damaged record does
    AddError(row, col);
    return;
  }
  // Only serials that IsDateSerial accepts become Date cells, which lets DisplayText and Fill
  // dereference SerialToDateTime for them.
  bool date = dateFormat && IsDateSerial(value, date1904_);
  Push(row, col, date ? Kind::Date : Kind::Number).number = value;
}

void SheetBuilder::AddBoolean(uint32_t row, uint32_t col, bool value) { Push(row, col, Kind::Boolean).boolean = value; }

void SheetBuilder::AddError(uint32_t row, uint32_t col) { Push(row, col, Kind::Error); }

void SheetBuilder::AddSharedText(uint32_t row, uint32_t col, uint32_t index) {
  Push(row, col, Kind::SharedText).ref = index;
}

void SheetBuilder::AddText(uint32_t row, uint32_t col, std::string_view utf8) {
  // Pushing first checks the cell budget before any text is stored.
  Cell& c = Push(row, col, Kind::Text);
  if (utf8.size() > UINT32_MAX) throw WorkbookError("a cell holds more than 4 GB of text");
  std::string& text = store_.text;
  budget_.CheckText(text.size() + utf8.size());
  c.ref = text.size();
  const auto length = static_cast<uint32_t>(utf8.size());
  // Stored as a 4-byte length in native byte order followed by the bytes; ref is the length's
  // offset.
  text.append(reinterpret_cast<const char*>(&length), sizeof length);
  text.append(utf8);
}

void SheetBuilder::SortAndMerge() {
  if (ordered_) return;
  std::vector<Cell>& cells = store_.cells;
  // A stable sort keeps cells at one place in reading order, so the merge below keeps the last.
  // Example: (1,2,A), (0,0,B), (1,2,C) ends as (0,0,B), (1,2,C).
  std::stable_sort(cells.begin(), cells.end(),
                   [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  // Of cells at the same place the last one read wins.
  size_t out = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col)
      cells[out - 1] = cells[i];
    else
      cells[out++] = cells[i];
  }
  cells.resize(out);
  ordered_ = true;
}

std::string_view SheetBuilder::TextOf(const Cell& c) const {
  if (c.kind == Kind::SharedText) return shared_->Get(c.ref);
  uint32_t length;
  // The offset need not be aligned, so the length is copied out, not read in place.
  std::memcpy(&length, store_.text.data() + c.ref, sizeof length);
  return std::string_view(store_.text).substr(c.ref + sizeof length, length);
}

std::string SheetBuilder::DisplayText(const Cell& c) const {
  switch (c.kind) {
    case Kind::Number:
      return NumberText(c.number);
    case Kind::Date:
      return DateTimeText(*SerialToDateTime(c.number, date1904_));
    case Kind::Boolean:
      return c.boolean ? "TRUE" : "FALSE";
    case Kind::Error:
      return {};
    case Kind::SharedText:
    case Kind::Text:
      return std::string(TextOf(c));
  }
  // Reached only by a value outside the enumeration.
  return {};
}

// Needs the cells sorted and not empty, which Build ensures. Example: rows 2 to 4 and columns 1 to
// 3 give 9 cells.
SheetBuilder::Area SheetBuilder::DataArea(bool header) const {
  const std::vector<Cell>& cells = store_.cells;
  Area a;
  a.firstRow = cells.front().row;
  a.lastRow = cells.back().row;
  uint32_t firstCol = UINT32_MAX, lastCol = 0;
  for (const Cell& c : cells) {
    firstCol = std::min<uint32_t>(firstCol, c.col);
    lastCol = std::max<uint32_t>(lastCol, c.col);
  }
  // Counts are 64-bit: at most 2^32 rows times 2^16 columns cannot overflow.
  const uint64_t rowCount = uint64_t{a.lastRow} - a.firstRow + 1;
  const uint64_t colCount = uint64_t{lastCol} - firstCol + 1;
  if (rowCount * colCount > budget_.MaxCells())
    throw WorkbookError("its data area of " + std::to_string(rowCount) + " rows and " + std::to_string(colCount) +
                        " columns is too large to read");
  budget_.CheckCells(rowCount * colCount);
  a.cells = rowCount * colCount;
  a.firstCol = firstCol;
  a.cols = static_cast<size_t>(colCount);
  a.dataRow = header ? a.firstRow + 1 : a.firstRow;
  // dataBegin is the first cell past the first row; with a header and a single row it equals the
  // cell count and dataRow is past lastRow.
  a.dataBegin = header ? static_cast<size_t>(std::find_if(cells.begin(), cells.end(),
                                                          [&](const Cell& c) { return c.row != a.firstRow; }) -
                                             cells.begin())
                       : 0;
  return a;
}

std::vector<std::string> SheetBuilder::HeaderNames(const Area& area) const {
  // Places without a header cell stay empty for MakeUniqueColumnNames to name.
  std::vector<std::string> raw(area.cols);
  for (size_t i = 0; i < area.dataBegin; ++i) {
    const Cell& c = store_.cells[i];
    raw[c.col - area.firstCol] = DisplayText(c);
  }
  return MakeUniqueColumnNames(raw);
}

std::vector<SheetBuilder::ColumnKinds> SheetBuilder::VoteTypes(const Area& area) const {
  const std::vector<Cell>& cells = store_.cells;
  std::vector<ColumnKinds> kinds(area.cols);
  for (auto c = cells.cbegin() + static_cast<ptrdiff_t>(area.dataBegin); c != cells.cend(); ++c) {
    ColumnKinds& k = kinds[c->col - area.firstCol];
    switch (c->kind) {
      case Kind::Number: {
        const size_t at = static_cast<size_t>(c - cells.cbegin());
        if (k.firstNumber == ColumnKinds::kNone) k.firstNumber = at;
        if (c->number == std::trunc(c->number) && FitsInt64(c->number)) {
          const auto v = static_cast<int64_t>(c->number);
          // Seeds the range with the first whole number, then widens it.
          k.least = k.int32 || k.int64 ? std::min(k.least, v) : v;
          k.greatest = k.int32 || k.int64 ? std::max(k.greatest, v) : v;
          if (FitsInt32(c->number)) {
            k.int32 = true;
          } else {
            if (!k.int64) k.firstInt64 = at;
            k.int64 = true;
          }
        } else {
          if (!k.real) k.firstReal = at;
          k.real = true;
        }
        k.AddDigits(c->number);
        ++k.others;
        break;
      }
      case Kind::Date:
        if (!k.date) k.firstDate = static_cast<size_t>(c - cells.cbegin());
        k.date = true;
        if (c->number != std::trunc(c->number)) k.dateOnly = false;
        if (c->number >= 1 || c->number < 0) k.timeOnly = false;
        ++k.others;
        break;
      case Kind::Boolean:
        if (!k.boolean) k.firstBoolean = static_cast<size_t>(c - cells.cbegin());
        k.boolean = true;
        ++k.others;
        break;
      case Kind::Error:
        break;
      case Kind::SharedText:
      case Kind::Text: {
        if (!k.text) k.firstText = static_cast<size_t>(c - cells.cbegin());
        k.text = true;
        std::string_view t = TextOf(*c);
        if (c->kind == Kind::Text) k.textBytes += t.size();  // shared text is referred to, not copied
        k.longestText = std::max<uint64_t>(k.longestText, t.size());
        // LongerThanVarchar is skipped once the column is already long.
        if (!k.longText) k.longText = LongerThanVarchar(t);
        break;
      }
    }
  }

  // Numbers, dates and booleans in a text column become text too; only such
  // mixed columns need their display lengths.
  std::vector<char> mixed(area.cols, 0);
  bool anyMixed = false;
  for (size_t i = 0; i < area.cols; ++i) {
    const int type = kinds[i].AdoType();
    mixed[i] = kinds[i].others > 0 && (type == ado::VarWChar || type == ado::LongVarWChar);
    anyMixed = anyMixed || mixed[i];
  }
  // The second pass runs only when some column is mixed.
  for (auto c = cells.cbegin() + static_cast<ptrdiff_t>(area.dataBegin); anyMixed && c != cells.cend(); ++c) {
    const size_t i = c->col - area.firstCol;
    if (mixed[i] && c->kind != Kind::Text && c->kind != Kind::SharedText && c->kind != Kind::Error)
      kinds[i].longestText = std::max<uint64_t>(kinds[i].longestText, DisplayText(*c).size());
  }
  return kinds;
}

// Walks every row from dataRow to lastRow, advancing one cursor through the sorted cells, so rows
// without cells append all-null rows. row is reused and reset for each row.
void SheetBuilder::Fill(const Area& area, const std::vector<int>& types, MemoryRecordSet& rs) const {
  const std::vector<Cell>& cells = store_.cells;
  std::vector<Value> row(area.cols);
  std::vector<std::string> scratch(area.cols);  // text made for a row's non-text cells
  auto cell = cells.cbegin() + static_cast<ptrdiff_t>(area.dataBegin);
  // r is 64-bit, so a lastRow of UINT32_MAX still ends the loop.
  for (uint64_t r = area.dataRow; r <= area.lastRow; ++r) {
    std::fill(row.begin(), row.end(), Value());
    for (; cell != cells.cend() && cell->row == r; ++cell) {
      size_t i = cell->col - area.firstCol;
      Value& v = row[i];
      const int type = types[i];
      const bool asText = type == ado::VarWChar || type == ado::LongVarWChar;
      switch (cell->kind) {
        case Kind::Error:
          break;
        case Kind::SharedText:
        case Kind::Text:
          v = Value::OfText(TextOf(*cell));
          break;
        case Kind::Number:
          if (asText) {
            scratch[i] = NumberText(cell->number);
            // scratch[i] holds the made text at least until AppendRow.
            v = Value::OfText(scratch[i]);
          } else if (type == ado::Double) {
            v = Value::OfDouble(cell->number);
          } else {
            // Integer and BigInt columns hold only whole numbers that fit, so the cast is exact.
            v = Value::OfInteger(static_cast<int64_t>(cell->number));
          }
          break;
        case Kind::Date: {
          DateTime d = *SerialToDateTime(cell->number, date1904_);
          if (asText) {
            scratch[i] = DateTimeText(d);
            v = Value::OfText(scratch[i]);
          } else {
            v = Value::OfDateTime(d);
          }
          break;
        }
        case Kind::Boolean:
          v = asText ? Value::OfText(cell->boolean ? "TRUE" : "FALSE") : Value::OfBoolean(cell->boolean);
          break;
      }
    }
    rs.AppendRow(row);
  }
}

// Every Add call must come before Build.
std::shared_ptr<MemoryRecordSet> SheetBuilder::Build(bool header) {
  SortAndMerge();
  if (store_.cells.empty()) {
    store_.text.clear();
    // A sheet without cells gives one text column and no rows.
    return std::make_shared<MemoryRecordSet>(std::vector<Field>{{"F1", ado::VarWChar, {}}});
  }
  const Area area = DataArea(header);
  std::vector<std::string> names = header ? HeaderNames(area) : GeneratedColumnNames(area.cols);
  const std::vector<ColumnKinds> kinds = VoteTypes(area);

  std::vector<Field> fields(area.cols);
  std::vector<int> types(area.cols);
  uint64_t textBytes = 0;
  for (size_t i = 0; i < area.cols; ++i) {
    types[i] = kinds[i].AdoType();
    fields[i].Name = std::move(names[i]);
    fields[i].Type = types[i];
    fields[i].LongestBytes = kinds[i].longestText;
    ColumnEvidence& e = fields[i].Evidence;
    const ColumnKinds& k = kinds[i];
    if (const size_t at = k.Deciding(); at != ColumnKinds::kNone) {
      const Cell& c = store_.cells[at];
      // Evidence rows are 1-based.
      e.row = int64_t{c.row} + 1;
      // At most 200 bytes of the deciding value are kept.
      e.value = DisplayText(c).substr(0, 200);
    }
    e.whole = types[i] == ado::Integer || types[i] == ado::BigInt;
    e.least = k.least;
    e.greatest = k.greatest;
    e.truth = types[i] == ado::Boolean;
    // Double columns are flagged decimal only when every number's digits were found.
    e.decimal = types[i] == ado::Double && k.exactDigits;
    e.intDigits = k.intDigits;
    e.fracDigits = k.fracDigits;
    e.dateOnly = types[i] == ado::Date && k.dateOnly;
    e.timeOnly = types[i] == ado::Date && k.timeOnly;
    // Numbers, dates and booleans in a text column take at most 19 bytes.
    if (types[i] == ado::VarWChar || types[i] == ado::LongVarWChar)
      textBytes += kinds[i].textBytes + 19 * kinds[i].others;
  }
  auto rs = std::make_shared<MemoryRecordSet>(std::move(fields));
  // 1-based, like the evidence rows.
  rs->SetFirstRowNumber(int64_t{area.dataRow} + 1);
  // Record sets refer to the shared arena only when it holds strings.
  if (shared_ && shared_->Count() > 0) rs->ReferTo(shared_->Share());
  // A header-only sheet has dataRow past lastRow and reserves no rows.
  rs->Reserve(static_cast<int64_t>(area.lastRow >= area.dataRow ? area.lastRow - area.dataRow + 1 : 0));
  rs->ReserveText(static_cast<size_t>(textBytes));

  Fill(area, types, *rs);
  // The budget is charged only after the record set is filled; the text charged is the inline
  // store, not the shared strings.
  budget_.TakeCells(area.cells);
  budget_.TakeText(store_.text.size());
  store_.cells.clear();
  store_.text.clear();
  return rs;
}

}  // namespace tabulift
