/*
 * Holds a record set's rows in memory as one flat vector of fixed-size cells, fields_.size() cells
 * per row. Text lives in an owned arena string, or stays where it is when it already lies inside
 * external_, so the cell keeps only an offset and length. AppendRow packs values into cells, and
 * MoveFirst, MoveNext and Close move the cursor. Load then unpacks the current row into the
 * fields' Values, whose text views point into arena_ or external_.
 */
#include "records/MemoryRecordSet.h"

#include <limits>

#include "common/Error.h"

namespace tabulift {

namespace {

// Mixed radix with 13 month slots and 32 day slots, so months 1..12 and days 1..31 never collide;
// UnpackDate takes the remainders back in reverse order. Example: 0001-01-01 00:00:00 packs to
// ((1*13+1)*32+1)*24*60*60 = 38793600.
int64_t PackDate(const DateTime& d) {
  return ((((int64_t{d.year} * 13 + d.month) * 32 + d.day) * 24 + d.hour) * 60 + d.minute) * 60 + d.second;
}

DateTime UnpackDate(int64_t p) {
  DateTime d;
  d.second = static_cast<int>(p % 60);
  p /= 60;
  d.minute = static_cast<int>(p % 60);
  p /= 60;
  d.hour = static_cast<int>(p % 24);
  p /= 24;
  d.day = static_cast<int>(p % 32);
  p /= 32;
  d.month = static_cast<int>(p % 13);
  p /= 13;
  d.year = static_cast<int>(p);
  return d;
}

}  // namespace

MemoryRecordSet::MemoryRecordSet(std::vector<Field> fields) { fields_ = std::move(fields); }

bool MemoryRecordSet::IsExternal(std::string_view text) const {
  if (!external_ || text.empty()) return false;
  const auto begin = reinterpret_cast<uintptr_t>(external_->data());
  const auto at = reinterpret_cast<uintptr_t>(text.data());
  // The view must lie wholly inside external_. The test compares offsets rather than adding
  // pointers, and the last check makes the result false when the text is longer than the buffer,
  // where the subtraction before it wraps.
  return at >= begin && at - begin <= external_->size() - text.size() && text.size() <= external_->size();
}

// Reserves cells only; the arena still grows as text is appended.
void MemoryRecordSet::Reserve(int64_t rows) { cells_.reserve(static_cast<size_t>(rows) * fields_.size()); }

void MemoryRecordSet::AppendRow(std::span<const Value> values) {
  if (values.size() > fields_.size())
    throw Error(5, "MemoryRecordSet", "A row has more values than the table has fields.");
  // A row with fewer values than fields is taken: its trailing cells stay default-constructed.
  for (size_t i = 0; i < fields_.size(); ++i) {
    Cell c;
    if (i < values.size()) {
      const Value& v = values[i];
      c.kind = v.kind;
      switch (v.kind) {
        case Value::Kind::Null:
          break;
        case Value::Kind::Integer:
        case Value::Kind::Boolean:
          c.integer = v.integer;
          break;
        case Value::Kind::Double:
          c.number = v.number;
          break;
        case Value::Kind::DateTime:
          c.packedDate = PackDate(v.date);
          break;
        case Value::Kind::Text:
          if (v.text.size() > std::numeric_limits<uint32_t>::max())
            throw Error(7, "MemoryRecordSet", "A text value is larger than 4 GB.");
          c.length = static_cast<uint32_t>(v.text.size());
          if (IsExternal(v.text)) {
            c.external = true;
            c.offset = static_cast<uint64_t>(v.text.data() - external_->data());
          } else {
            // The offset is taken before the append, so it marks where this value starts.
            c.offset = arena_.size();
            arena_.append(v.text);
          }
          break;
      }
    }
    cells_.push_back(c);
  }
  ++rows_;
  // A new record set stands on its first row; reload it when that row is new
  // or the arena has moved under its text.
  if (current_ == 0 && (rows_ == 1 || arena_.data() != loadedArena_)) Load();
}

void MemoryRecordSet::MoveFirst() {
  current_ = 0;
  Load();
}

void MemoryRecordSet::MoveNext() {
  // The cursor stops one past the last row, where Load leaves every field Null.
  if (current_ < rows_) ++current_;
  Load();
}

void MemoryRecordSet::Close() {
  cells_.clear();
  cells_.shrink_to_fit();
  arena_.clear();
  arena_.shrink_to_fit();
  external_.reset();
  rows_ = 0;
  current_ = 0;
  // With no rows left, current_ >= rows_, so this clears every field's Value to Null.
  Load();
}

void MemoryRecordSet::Load() {
  loadedArena_ = arena_.data();
  if (current_ >= rows_) {
    for (Field& f : fields_) f.Value = Value::Null();
    return;
  }
  const Cell* row = cells_.data() + current_ * static_cast<int64_t>(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    const Cell& c = row[i];
    Value& v = fields_[i].Value;
    v = Value();
    v.kind = c.kind;
    switch (c.kind) {
      case Value::Kind::Null:
        break;
      case Value::Kind::Integer:
      case Value::Kind::Boolean:
        v.integer = c.integer;
        break;
      case Value::Kind::Double:
        v.number = c.number;
        break;
      case Value::Kind::DateTime:
        v.date = UnpackDate(c.packedDate);
        break;
      case Value::Kind::Text:
        // These views become stale once arena_ reallocates, which is why AppendRow reloads the
        // first row when the arena moved.
        v.text = std::string_view(c.external ? *external_ : arena_).substr(c.offset, c.length);
        break;
    }
  }
}

}  // namespace tabulift
