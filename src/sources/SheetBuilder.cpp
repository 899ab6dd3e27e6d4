/*
 * Collects a worksheet's cells as a reader finds them, in any order, then turns them into a
 * MemoryRecordSet. The Add methods push compact cells, whose text is kept in one arena or as an
 * index into the shared strings. Build sorts the cells, with the last duplicate winning, and takes
 * header names from the first row when asked. It then types each column from the kinds its data
 * cells hold and appends rows, converting each cell to its column's type.
 */
#include "sources/SheetBuilder.h"

#include <algorithm>
#include <cmath>

#include "common/Error.h"
#include "sources/AdoType.h"
#include "sources/ColumnNames.h"
#include "sources/ExcelDate.h"
#include "sources/GeneralNumber.h"
#include "sources/TextEncoding.h"
#include "sources/WorkbookError.h"

namespace tabulift {

namespace {

constexpr size_t kMaxVarCharLength = 255;

// What one column has seen, in order of how the column's type follows.
struct ColumnKinds {
  bool int32 = false;
  bool int64 = false;
  bool real = false;
  bool date = false;
  bool boolean = false;
  bool text = false;
  bool longText = false;

  // Numeric flags count as one kind: int32 with real gives Double, and int32 with int64 gives
  // BigInt. Mixed kinds, or none (only errors or no data), give text.
  int AdoType() const {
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

bool FitsInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }
// The upper bound is strict because 2^63 is an exact double but no int64, while -2^63 is both.
bool FitsInt64(double v) { return v >= -9223372036854775808.0 && v < 9223372036854775808.0; }

}  // namespace

SheetBuilder::SheetBuilder(const SharedStrings* shared, bool date1904, uint64_t maxCells)
    : shared_(shared), date1904_(date1904), maxCells_(maxCells) {}

void SheetBuilder::Reserve(size_t cells) {
  // At most maxCells_ and a fixed bound are reserved, however many cells are asked for; further
  // cells grow the vector as they are pushed.
  cells_.reserve(std::min<size_t>(cells, std::min<uint64_t>(maxCells_, 1u << 24)));
}

SheetBuilder::Cell& SheetBuilder::Push(uint32_t row, uint32_t col, Kind kind) {
  if (cells_.size() >= maxCells_)
    throw WorkbookError("a worksheet holds more than " + std::to_string(maxCells_) +
                        " cells, too many to read");
  if (!cells_.empty()) {
    const Cell& last = cells_.back();
    // A repeated place or a step back in row-then-column order clears ordered_, which makes
    // SortAndMerge sort.
    if (row < last.row || (row == last.row && col <= last.col)) ordered_ = false;
  }
  Cell& c = cells_.emplace_back();
  c.row = row;
  c.col = col;
  c.kind = kind;
  c.length = 0;
  c.offset = 0;
  return c;
}

void SheetBuilder::AddNumber(uint32_t row, uint32_t col, double value, bool dateFormat) {
  if (!std::isfinite(value)) {  // no cell holds these; a damaged record does
    AddError(row, col);
    return;
  }
  // A number becomes a date only when it has a date format and IsDateSerial accepts its serial.
  bool date = dateFormat && IsDateSerial(value, date1904_);
  Push(row, col, date ? Kind::Date : Kind::Number).number = value;
}

void SheetBuilder::AddBoolean(uint32_t row, uint32_t col, bool value) {
  Push(row, col, Kind::Boolean).boolean = value;
}

void SheetBuilder::AddError(uint32_t row, uint32_t col) { Push(row, col, Kind::Error); }

void SheetBuilder::AddSharedText(uint32_t row, uint32_t col, uint32_t index) {
  Push(row, col, Kind::SharedText).offset = index;
}

void SheetBuilder::AddText(uint32_t row, uint32_t col, std::string_view utf8) {
  Cell& c = Push(row, col, Kind::Text);
  if (utf8.size() > UINT32_MAX) throw WorkbookError("a cell holds more than 4 GB of text");
  // Text is kept by offset, since views into the arena would not survive its reallocation.
  c.offset = textArena_.size();
  c.length = static_cast<uint32_t>(utf8.size());
  textArena_.append(utf8);
}

void SheetBuilder::SortAndMerge() {
  if (ordered_) return;
  // The sort is stable, so cells at one place keep their reading order and the merge below keeps
  // the last.
  std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  // Of cells at the same place the last one read wins.
  size_t out = 0;
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (out > 0 && cells_[out - 1].row == cells_[i].row && cells_[out - 1].col == cells_[i].col)
      cells_[out - 1] = cells_[i];
    else
      cells_[out++] = cells_[i];
  }
  cells_.resize(out);
  ordered_ = true;
}

std::string_view SheetBuilder::TextOf(const Cell& c) const {
  if (c.kind == Kind::SharedText) return shared_->Get(c.offset);
  return std::string_view(textArena_).substr(c.offset, c.length);
}

std::string SheetBuilder::DisplayText(const Cell& c) const {
  switch (c.kind) {
    case Kind::Number: return GeneralNumberText(c.number);
    case Kind::Date: return DateTimeText(*SerialToDateTime(c.number, date1904_));
    case Kind::Boolean: return c.boolean ? "TRUE" : "FALSE";
    // An error cell shows as empty, so in a header it becomes a blank name and then F<n>.
    case Kind::Error: return {};
    case Kind::SharedText:
    case Kind::Text: return std::string(TextOf(c));
  }
  return {};
}

std::shared_ptr<MemoryRecordSet> SheetBuilder::Build(bool header) {
  SortAndMerge();
  if (cells_.empty()) {
    // An empty sheet still gives one VarWChar column, F1, and no rows.
    return std::make_shared<MemoryRecordSet>(std::vector<Field>{{"F1", ado::VarWChar, {}}});
  }
  uint32_t firstRow = cells_.front().row, lastRow = cells_.back().row;
  // Columns span every cell, the header row included. Rows run from the first cell's row to the
  // last's, so blank rows inside become all-null rows.
  uint32_t firstCol = UINT32_MAX, lastCol = 0;
  for (const Cell& c : cells_) {
    firstCol = std::min(firstCol, c.col);
    lastCol = std::max(lastCol, c.col);
  }
  const uint64_t rowCount = uint64_t{lastRow} - firstRow + 1;
  const uint64_t colCount = uint64_t{lastCol} - firstCol + 1;
  // The whole rectangle counts, blanks included, since each row gets a slot per column. Rows 3 to
  // 7 and columns 2 to 4 make 15.
  if (rowCount * colCount > maxCells_)
    throw WorkbookError("a worksheet's data area of " + std::to_string(rowCount) + " rows and " +
                        std::to_string(colCount) + " columns is too large to read");
  const size_t cols = static_cast<size_t>(colCount);

  // Header names and where the data starts.
  auto cell = cells_.cbegin();
  std::vector<std::string> names;
  uint32_t dataRow = firstRow;
  if (header) {
    std::vector<std::string> raw(cols);
    // Because the cells are sorted, the header is the run of cells on firstRow; a column without
    // one gets an empty name.
    for (; cell != cells_.cend() && cell->row == firstRow; ++cell)
      raw[cell->col - firstCol] = DisplayText(*cell);
    names = MakeUniqueColumnNames(raw);
    dataRow = firstRow + 1;
  } else {
    names = GeneratedColumnNames(cols);
  }
  const auto dataBegin = cell;

  std::vector<ColumnKinds> kinds(cols);
  for (auto c = dataBegin; c != cells_.cend(); ++c) {
    ColumnKinds& k = kinds[c->col - firstCol];
    switch (c->kind) {
      case Kind::Number:
        // A whole number in int32 range votes int32, a larger whole number int64, and anything
        // else real: 3.0 is int32, 5e9 int64, 2.5 real.
        if (c->number == std::trunc(c->number) && FitsInt64(c->number)) {
          if (FitsInt32(c->number)) k.int32 = true;
          else k.int64 = true;
        } else {
          k.real = true;
        }
        break;
      case Kind::Date: k.date = true; break;
      case Kind::Boolean: k.boolean = true; break;
      case Kind::Error: break;
      case Kind::SharedText:
      case Kind::Text: {
        k.text = true;
        // UTF-8 has at least one byte per character, so text of 255 bytes or fewer cannot be long.
        // 300 bytes of two-byte characters is 150 characters and stays short.
        if (!k.longText) {
          std::string_view t = TextOf(*c);
          k.longText = t.size() > kMaxVarCharLength && Utf8Length(t) > kMaxVarCharLength;
        }
        break;
      }
    }
  }

  std::vector<Field> fields(cols);
  std::vector<int> types(cols);
  for (size_t i = 0; i < cols; ++i) {
    types[i] = kinds[i].AdoType();
    fields[i].Name = std::move(names[i]);
    fields[i].Type = types[i];
  }
  auto rs = std::make_shared<MemoryRecordSet>(std::move(fields));
  // A header-only sheet has dataRow past lastRow and gets no rows.
  rs->Reserve(static_cast<int64_t>(lastRow >= dataRow ? lastRow - dataRow + 1 : 0));

  std::vector<Value> row(cols);
  // Made text must outlive the row's Values until AppendRow takes the row; each column reuses one
  // string across rows.
  std::vector<std::string> scratch(cols);  // text made for a row's non-text cells
  cell = dataBegin;
  for (uint64_t r = dataRow; r <= lastRow; ++r) {
    std::fill(row.begin(), row.end(), Value());
    for (; cell != cells_.cend() && cell->row == r; ++cell) {
      size_t i = cell->col - firstCol;
      Value& v = row[i];
      const int type = types[i];
      const bool asText = type == ado::VarWChar || type == ado::LongVarWChar;
      switch (cell->kind) {
        case Kind::Error: break;
        case Kind::SharedText:
        case Kind::Text: v = Value::OfText(TextOf(*cell)); break;
        case Kind::Number:
          if (asText) {
            scratch[i] = GeneralNumberText(cell->number);
            v = Value::OfText(scratch[i]);
          } else if (type == ado::Double) {
            v = Value::OfDouble(cell->number);
          } else {
            // Only Integer or BigInt columns reach here, and those come only from integral numbers
            // within int64 range.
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
    rs->AppendRow(row);
  }
  // The builder's cells and text arena are released, so a later Build sees an empty sheet.
  cells_.clear();
  cells_.shrink_to_fit();
  textArena_.clear();
  textArena_.shrink_to_fit();
  return rs;
}

}  // namespace tabulift
