/*
 * Copies record-set rows into a batch that owns their bytes and binds them as MySQL statement
 * parameters. Append and AppendRange keep four parallel stores in step: cells_ and texts_ hold one
 * entry per field, row after row; arena_ holds every text's bytes; rowEnds_ marks where each row's
 * text ends, so a run of rows can be sliced out or measured. Bind (row by row) and BindColumns
 * (one array per field) fill reusable MYSQL_BIND buffers. Those buffers point straight into
 * cells_, arena_ and the scratch vectors, so any later Append, AppendRange or Clear leaves them
 * dangling.
 */
#include "mysql/server/RowBatch.h"

#include <cstddef>

#include "mysql/dialect/NumberDigits.h"

namespace tabulift {

namespace {

// Value-initialising zeroes the fractional seconds and the sign, so only the date and time of day
// are carried over, tagged as a DATETIME.
MYSQL_TIME TimeOf(const DateTime& d) {
  MYSQL_TIME t{};
  t.year = static_cast<unsigned>(d.year);
  t.month = static_cast<unsigned>(d.month);
  t.day = static_cast<unsigned>(d.day);
  t.hour = static_cast<unsigned>(d.hour);
  t.minute = static_cast<unsigned>(d.minute);
  t.second = static_cast<unsigned>(d.second);
  t.time_type = MYSQL_TIMESTAMP_DATETIME;
  return t;
}

}  // namespace

void RowBatch::Append(const RecordSet& rs, int64_t sourceRow) {
  for (int j = 0; j < fieldCount_; ++j) {
    const Field& field = rs.Fields(j);
    // A copy, so the record set's own value is left as it is.
    Value v = field.Value;
    Text text;
    // The value the dump's literal stands for, so both routes store the same.
    if (v.kind == Value::Kind::Double) v.number = SignificantDouble(v.number, SignificantDigits(field.Type));
    if (v.kind == Value::Kind::Text) {
      text = {arena_.size(), v.text.size()};
      arena_.append(v.text);
      // The view would point into the record set; Cell rebuilds it from the arena.
      v.text = {};
    }
    cells_.push_back(v);
    texts_.push_back(text);
  }
  ++rows_;
  // Pushed even for a row without text, so row r's text bytes always lie between rowEnds_[r-1] (0
  // for r = 0) and rowEnds_[r].
  rowEnds_.push_back(arena_.size());
  sourceRows_.push_back(sourceRow);
}

void RowBatch::AppendRange(const RowBatch& other, int first, int count) {
  // Returning here also keeps rowEnds_[f + n - 1] from being read with n = 0.
  if (count <= 0) return;
  const size_t f = static_cast<size_t>(first), n = static_cast<size_t>(count);
  const size_t w = static_cast<size_t>(fieldCount_);
  // Start of the range's text in the other arena. With other.rowEnds_ {5, 5, 12}, first 1 and
  // count 2, from is 5 and 12 - 5 = 7 bytes are copied.
  const size_t from = f == 0 ? 0 : other.rowEnds_[f - 1];
  const size_t base = arena_.size();
  const size_t cell = cells_.size();
  cells_.insert(cells_.end(), other.cells_.begin() + static_cast<std::ptrdiff_t>(f * w),
                other.cells_.begin() + static_cast<std::ptrdiff_t>((f + n) * w));
  texts_.insert(texts_.end(), other.texts_.begin() + static_cast<std::ptrdiff_t>(f * w),
                other.texts_.begin() + static_cast<std::ptrdiff_t>((f + n) * w));
  // Only text cells carry an offset worth moving: with from 5 and base 100, an offset of 8 becomes
  // 103.
  for (size_t i = cell; i < cells_.size(); ++i)
    if (cells_[i].kind == Value::Kind::Text) texts_[i].offset = texts_[i].offset - from + base;
  arena_.append(other.arena_, from, other.rowEnds_[f + n - 1] - from);
  // The same shift applied to the row ends: 5 becomes 100 and 12 becomes 107.
  for (size_t i = f; i < f + n; ++i) rowEnds_.push_back(other.rowEnds_[i] - from + base);
  sourceRows_.insert(sourceRows_.end(), other.sourceRows_.begin() + static_cast<std::ptrdiff_t>(f),
                     other.sourceRows_.begin() + static_cast<std::ptrdiff_t>(f + n));
  rows_ += count;
}

Value RowBatch::Cell(int i, int j) const {
  // Row-major: with 3 fields, cell (2, 1) is at 7.
  const size_t at = static_cast<size_t>(i) * static_cast<size_t>(fieldCount_) + static_cast<size_t>(j);
  Value v = cells_[at];
  if (v.kind == Value::Kind::Text) v.text = std::string_view(arena_).substr(texts_[at].offset, texts_[at].length);
  return v;
}

void RowBatch::Clear() {
  rows_ = 0;
  cells_.clear();
  texts_.clear();
  arena_.clear();
  rowEnds_.clear();
  sourceRows_.clear();
}

MYSQL_BIND* RowBatch::Bind(int first, int count) {
  const size_t begin = static_cast<size_t>(first) * static_cast<size_t>(fieldCount_);
  const size_t n = static_cast<size_t>(count) * static_cast<size_t>(fieldCount_);
  // Resized before any address is taken, so the pointers stored below stay valid while the loop
  // runs.
  binds_.assign(n, MYSQL_BIND{});
  lengths_.assign(n, 0);
  times_.assign(n, MYSQL_TIME{});
  booleans_.assign(n, 0);

  for (size_t i = 0; i < n; ++i) {
    // Not const: the integer and double binds point at the cell itself, not at a copy.
    Value& v = cells_[begin + i];
    MYSQL_BIND& b = binds_[i];
    switch (v.kind) {
      case Value::Kind::Null:
        b.buffer_type = MYSQL_TYPE_NULL;
        break;
      case Value::Kind::Integer:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &v.integer;
        break;
      case Value::Kind::Boolean:
        // Any nonzero integer is sent as 1 in a one-byte TINY.
        booleans_[i] = v.integer != 0 ? 1 : 0;
        b.buffer_type = MYSQL_TYPE_TINY;
        b.buffer = &booleans_[i];
        break;
      case Value::Kind::Double:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &v.number;
        break;
      case Value::Kind::Text: {
        const Text& text = texts_[begin + i];
        // length and buffer_length are both the text's size, because the server reads the bytes
        // straight out of the arena.
        lengths_[i] = static_cast<unsigned long>(text.length);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = arena_.data() + text.offset;
        b.buffer_length = lengths_[i];
        b.length = &lengths_[i];
        break;
      }
      case Value::Kind::DateTime:
        times_[i] = TimeOf(v.date);
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &times_[i];
        break;
    }
  }
  return binds_.data();
}

// Each field is checked before it is bound. If a field holds Integer, Null and Double, its kind
// becomes Integer and then Double clashes with it, so nullptr is returned. A field that is all
// NULL is bound as STRING and every one of its indicators is set to NULL.
MYSQL_BIND* RowBatch::BindColumns(int first, int count) {
  const size_t f = static_cast<size_t>(fieldCount_);
  const size_t n = static_cast<size_t>(count);
  const size_t begin = static_cast<size_t>(first) * f;
  binds_.assign(f, MYSQL_BIND{});
  // Cells start as NONE; the loop below marks only the NULL ones.
  indicators_.assign(f * n, STMT_INDICATOR_NONE);
  lengths_.assign(f * n, 0);
  pointers_.assign(f * n, nullptr);
  // resize keeps any old contents. Only the slots of a field's own kind are written, and only
  // those are read through its bind.
  integers_.resize(f * n);
  doubles_.resize(f * n);
  booleans_.resize(f * n);
  times_.resize(f * n);
  for (size_t j = 0; j < f; ++j) {
    Value::Kind kind = Value::Kind::Null;
    for (size_t i = 0; i < n; ++i) {
      const Value::Kind k = cells_[begin + i * f + j].kind;
      if (k == Value::Kind::Null || k == kind) continue;
      if (kind != Value::Kind::Null) return nullptr;
      kind = k;
    }
    MYSQL_BIND& b = binds_[j];
    // Field j's n values are contiguous: with 4 rows, field 2's values take slots 8 to 11.
    const size_t at = j * n;
    b.u.indicator = &indicators_[at];
    // Fixed-size values lie one after the other, texts and times are
    // pointed to.
    switch (kind) {
      case Value::Kind::Null:
      case Value::Kind::Text:
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = &pointers_[at];
        b.length = &lengths_[at];
        break;
      case Value::Kind::Integer:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &integers_[at];
        break;
      case Value::Kind::Boolean:
        b.buffer_type = MYSQL_TYPE_TINY;
        b.buffer = &booleans_[at];
        break;
      case Value::Kind::Double:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &doubles_[at];
        break;
      case Value::Kind::DateTime:
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &pointers_[at];
        break;
    }
    for (size_t i = 0; i < n; ++i) {
      const size_t cell = begin + i * f + j;
      const Value& v = cells_[cell];
      switch (v.kind) {
        case Value::Kind::Null:
          indicators_[at + i] = STMT_INDICATOR_NULL;
          break;
        case Value::Kind::Text:
          pointers_[at + i] = arena_.data() + texts_[cell].offset;
          lengths_[at + i] = static_cast<unsigned long>(texts_[cell].length);
          break;
        case Value::Kind::Integer:
          integers_[at + i] = v.integer;
          break;
        case Value::Kind::Boolean:
          booleans_[at + i] = v.integer != 0 ? 1 : 0;
          break;
        case Value::Kind::Double:
          doubles_[at + i] = v.number;
          break;
        case Value::Kind::DateTime:
          times_[at + i] = TimeOf(v.date);
          // times_ was sized before the loop, so this address stays put until the next bind.
          pointers_[at + i] = &times_[at + i];
          break;
      }
    }
  }
  return binds_.data();
}

}  // namespace tabulift
