#include "mysql/server/RowBatch.h"

#include "mysql/dump/DataValue.h"

namespace tabulift {

void RowBatch::Append(const RecordSet& rs, int64_t sourceRow) {
  for (int j = 0; j < fieldCount_; ++j) {
    const Field& field = rs.Fields(j);
    Value v = field.Value;
    Text text;
    // The value the dump's literal stands for, so both routes store the same.
    if (v.kind == Value::Kind::Double) v.number = SignificantDouble(v.number, SignificantDigits(field.Type));
    if (v.kind == Value::Kind::Text) {
      text = {arena_.size(), v.text.size()};
      arena_.append(v.text);
      v.text = {};
    }
    cells_.push_back(v);
    texts_.push_back(text);
  }
  ++rows_;
  rowEnds_.push_back(arena_.size());
  sourceRows_.push_back(sourceRow);
}

void RowBatch::AppendFrom(const RowBatch& other, int row) {
  const size_t begin = static_cast<size_t>(row) * static_cast<size_t>(fieldCount_);
  for (size_t j = 0; j < static_cast<size_t>(fieldCount_); ++j) {
    const Text& from = other.texts_[begin + j];
    Text text;
    if (other.cells_[begin + j].kind == Value::Kind::Text) {
      text = {arena_.size(), from.length};
      arena_.append(other.arena_, from.offset, from.length);
    }
    cells_.push_back(other.cells_[begin + j]);
    texts_.push_back(text);
  }
  ++rows_;
  rowEnds_.push_back(arena_.size());
  sourceRows_.push_back(other.SourceRow(row));
}

Value RowBatch::Cell(int i, int j) const {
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
  binds_.assign(n, MYSQL_BIND{});
  lengths_.assign(n, 0);
  times_.assign(n, MYSQL_TIME{});
  booleans_.assign(n, 0);

  for (size_t i = 0; i < n; ++i) {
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
        lengths_[i] = static_cast<unsigned long>(text.length);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = arena_.data() + text.offset;
        b.buffer_length = lengths_[i];
        b.length = &lengths_[i];
        break;
      }
      case Value::Kind::DateTime: {
        MYSQL_TIME& t = times_[i];
        t.year = static_cast<unsigned>(v.date.year);
        t.month = static_cast<unsigned>(v.date.month);
        t.day = static_cast<unsigned>(v.date.day);
        t.hour = static_cast<unsigned>(v.date.hour);
        t.minute = static_cast<unsigned>(v.date.minute);
        t.second = static_cast<unsigned>(v.date.second);
        t.time_type = MYSQL_TIMESTAMP_DATETIME;
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &t;
        break;
      }
    }
  }
  return binds_.data();
}

}  // namespace tabulift
