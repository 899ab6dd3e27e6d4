#include "mysql/server/KeyPartition.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "common/MySqlNames.h"

namespace tabulift {

namespace {

bool OneOf(const std::string& type, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return type == n; });
}

// FNV-1a, then a final mix so that the low bits spread too.
class Hasher {
 public:
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ULL;
  }
  void Add(uint8_t tag) { Add(&tag, 1); }
  void Add(int64_t v) { Add(&v, sizeof v); }
  uint64_t Done() const {
    uint64_t x = h_;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
  }

 private:
  uint64_t h_ = 0xcbf29ce484222325ULL;
};

bool ValidDate(const DateTime& d) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  if (d.day > kDays[d.month - 1]) return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.month != 2 || d.day <= 28 || leap;
}

}  // namespace

KeyPartition::KeyPartition(const std::vector<TableColumn>& columns, const std::vector<std::vector<std::string>>& keys,
                           const std::vector<std::string>& fieldColumns, bool strict, bool primaryKey) {
  std::vector<std::string> fed;  // folded names of the columns the source fills
  for (const std::string& c : fieldColumns) fed.push_back(FoldedMySqlName(c));
  auto fieldOf = [&](const std::string& column) {
    const auto it = std::find(fed.begin(), fed.end(), FoldedMySqlName(column));
    return it == fed.end() ? -1 : static_cast<int>(it - fed.begin());
  };
  auto columnOf = [&](const std::string& name) -> const TableColumn* {
    for (const TableColumn& c : columns)
      if (FoldedMySqlName(c.Name) == FoldedMySqlName(name)) return &c;
    return nullptr;
  };
  if (!primaryKey) {
    splittable_ = false;
    why_ =
        "the table has no primary key, so it keeps its rows in the order they arrive, and they went through "
        "one connection";
    return;
  }
  for (const TableColumn& c : columns) {
    if (c.AutoIncrement && fieldOf(c.Name) < 0) {
      splittable_ = false;
      why_ = "the table numbers its rows itself (AUTO_INCREMENT column `" + c.Name +
             "`), in the order they arrive, so they went through one connection";
      return;
    }
  }
  // The source fields every key that can refuse a row has in common: rows
  // equal on any such key are equal on these.
  std::optional<std::set<int>> common;
  for (const std::vector<std::string>& key : keys) {
    std::set<int> present;
    for (const std::string& name : key) {
      const int f = fieldOf(name);
      if (f >= 0) present.insert(f);
    }
    std::set<int> kept;
    if (!common) {
      kept = present;
    } else {
      std::set_intersection(common->begin(), common->end(), present.begin(), present.end(),
                            std::inserter(kept, kept.begin()));
    }
    common = std::move(kept);
  }
  if (!common) return;  // no unique key: any split
  anySplit_ = false;
  for (const int f : *common) {
    const TableColumn* c = columnOf(fieldColumns[static_cast<size_t>(f)]);
    Family family = Family::Other;
    // Outside strict mode the server clips and cuts values to fit, so that
    // different values may meet as one.
    if (c && strict) {
      if (OneOf(c->DataType, {"tinyint", "smallint", "mediumint", "int", "bigint", "decimal"}))
        family = Family::Integer;
      else if (OneOf(c->DataType,
                     {"char", "varchar", "tinytext", "text", "mediumtext", "longtext", "binary", "varbinary"}))
        family = Family::Text;
      else if (OneOf(c->DataType, {"date", "datetime"}))
        family = Family::Date;
    }
    fields_.push_back({f, family});
  }
}

std::optional<uint64_t> KeyPartition::Hash(const RowBatch& batch, int i) const {
  Hasher h;
  for (const KeyField& k : fields_) {
    const Value v = batch.Cell(i, k.field);
    if (v.kind == Value::Kind::Null) {
      h.Add(uint8_t{0});
      continue;
    }
    switch (k.family) {
      case Family::Integer: {
        int64_t n = 0;
        if (v.kind == Value::Kind::Integer || v.kind == Value::Kind::Boolean) {
          n = v.integer;
        } else if (v.kind == Value::Kind::Double && std::nearbyint(v.number) == v.number &&
                   std::fabs(v.number) < 9007199254740992.0) {
          n = static_cast<int64_t>(v.number);  // 3.0 is stored as 3
        } else {
          return std::nullopt;
        }
        h.Add(uint8_t{1});
        h.Add(n);
        break;
      }
      case Family::Text: {
        std::string text;
        if (v.kind == Value::Kind::Text) {
          // Printable ASCII compares the same in every collation but for
          // letter case and trailing blanks; other characters may meet
          // others (ß and ss, é and e) as the collation says.
          text.assign(v.text);
          for (char& ch : text) {
            if (ch < 0x20 || ch > 0x7e) return std::nullopt;
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
          }
        } else if (v.kind == Value::Kind::Integer) {
          text = std::to_string(v.integer);
        } else {
          return std::nullopt;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        h.Add(uint8_t{2});
        h.Add(text.data(), text.size());
        h.Add(uint8_t{0xff});
        break;
      }
      case Family::Date:
        // The day only: a date column drops the time.
        if (v.kind != Value::Kind::DateTime || !ValidDate(v.date)) return std::nullopt;
        h.Add(uint8_t{3});
        h.Add(int64_t{v.date.year * 10000 + v.date.month * 100 + v.date.day});
        break;
      case Family::Other:
        return std::nullopt;
    }
  }
  return h.Done();
}

}  // namespace tabulift
