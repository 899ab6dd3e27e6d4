/*
 * Wraps a source record set so its rows come out as a table plan stores them. The constructor
 * keeps the unskipped columns under their target names and fitted types, and Load refits the
 * current row after every move. Check walks every row once before writing, raising the first
 * misfit and any missing or repeated key, then rewinds.
 */
#include "conversion/PlannedRecordSet.h"

#include <unordered_map>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "common/MySqlNames.h"

namespace tabulift {

namespace {

// The value as a key compares it: text as MySQL's default collation sees
// case and trailing blanks, other kinds by kind and exact value.
void AppendKeyPart(std::string& key, const Value& v) {
  switch (v.kind) {
    case Value::Kind::Text: {
      // Trailing blanks are cut before folding, so "ab " and "ab" make the same key.
      std::string_view t = v.text;
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      key += 'T';
      key += FoldedMySqlName(t);
      break;
    }
    case Value::Kind::Integer:
    case Value::Kind::Boolean:
      // Kind tags keep text "5" apart from integer 5; Booleans share the integer tag, so true
      // matches 1.
      key += 'I' + std::to_string(v.integer);
      break;
    default:
      key += 'V' + ShownValue(v);
      break;
  }
  // The unit separator ends each part, so ("ab", "c") and ("a", "bc") give different keys.
  key += '\x1f';
}

}  // namespace

PlannedRecordSet::PlannedRecordSet(std::string table, RecordSetPtr source, const TablePlan& plan)
    : table_(std::move(table)), source_(std::move(source)), convertWhatFits_(plan.convertWhatFits) {
  for (size_t i = 0; i < plan.columns.size(); ++i) {
    const ColumnPlan& c = plan.columns[i];
    if (c.skipped) continue;
    Field f = source_->Fields(static_cast<int>(i));
    f.Name = c.target;
    f.PrimaryKey = c.key;
    if (c.fitted) {
      f.Type = PlanTypeAdo(*c.fitted);
      f.SqlType = PlanTypeText(*c.fitted);
    }
    fields_.push_back(std::move(f));
    // columns_ runs parallel to fields_, holding the source index each kept column reads.
    columns_.push_back({static_cast<int>(i), c.fitted});
  }
  // One scratch string per kept column, so a fitted text lives until that column's next Load.
  scratch_.resize(columns_.size());
  SetFirstRowNumber(source_->FirstRowNumber());
  // Fits the first row at once, so the constructor itself throws when that row misfits and the
  // plan does not convert what fits.
  Load();
}

void PlannedRecordSet::MoveFirst() {
  source_->MoveFirst();
  row_ = 0;
  // The count of NULLed values covers one pass and starts over here.
  nulled_ = 0;
  Load();
}

void PlannedRecordSet::MoveNext() {
  source_->MoveNext();
  ++row_;
  Load();
}

void PlannedRecordSet::Load() {
  const bool atEnd = source_->Eof();
  for (size_t k = 0; k < columns_.size(); ++k) {
    Field& f = fields_[k];
    // Past the end every field reads NULL.
    if (atEnd) {
      f.Value = Value::Null();
      continue;
    }
    const Column& c = columns_[k];
    const Value& v = source_->Fields(c.source).Value;
    if (!c.fitted) {
      f.Value = v;
      continue;
    }
    if (std::optional<Value> fitted = FitValue(v, *c.fitted, scratch_[k])) {
      f.Value = *fitted;
      continue;
    }
    if (convertWhatFits_) {
      f.Value = Value::Null();
      ++nulled_;
      continue;
    }
    throw Error(error_kind::TypeMismatch, "Tabulift",
                "Table '" + table_ + "', column `" + f.Name + "`: row " + GroupedNumber(FirstRowNumber() + row_) +
                    " holds '" + ShownValue(v) + "', which a column of type " + f.SqlType +
                    " cannot hold exactly. Nothing was written.");
  }
}

int64_t PlannedRecordSet::Check() {
  std::vector<size_t> key;
  for (size_t k = 0; k < fields_.size(); ++k)
    if (fields_[k].PrimaryKey) key.push_back(k);
  std::unordered_map<std::string, int64_t> seen;
  // The max keeps reserve at zero when RecordCount is negative.
  if (!key.empty()) seen.reserve(static_cast<size_t>(std::max<int64_t>(0, RecordCount())));
  MoveFirst();
  std::string value;
  for (; !Eof(); MoveNext()) {
    // Without a key the loop still moves through every row, since each move runs Load and so finds
    // values that do not fit.
    if (key.empty()) continue;
    value.clear();
    std::string shown;
    for (size_t k : key) {
      const Field& f = fields_[k];
      if (f.Value.IsNull())
        throw Error(error_kind::TypeMismatch, "Tabulift",
                    "Table '" + table_ + "': row " + GroupedNumber(FirstRowNumber() + row_) +
                        " has no value in the key column `" + f.Name + "`. Nothing was written.");
      AppendKeyPart(value, f.Value);
      shown += (shown.empty() ? "'" : ", '") + ShownValue(f.Value) + "'";
    }
    // emplace keeps the row first stored for a key, so it->second names the earlier of the two
    // rows.
    const auto [it, fresh] = seen.emplace(value, row_);
    if (!fresh) {
      std::string names;
      for (size_t k : key) names += (names.empty() ? "`" : ", `") + fields_[k].Name + "`";
      throw Error(error_kind::TypeMismatch, "Tabulift",
                  "Table '" + table_ + "': the key (" + names + ") is not unique: rows " +
                      GroupedNumber(FirstRowNumber() + it->second) + " and " + GroupedNumber(FirstRowNumber() + row_) +
                      " both hold " + shown + ". Nothing was written.");
    }
  }
  // Saved here because the MoveFirst below zeroes the count.
  const int64_t nulled = nulled_;
  MoveFirst();
  return nulled;
}

}  // namespace tabulift
