#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "records/RecordSet.h"
#include "support/RecordingMessenger.h"

namespace tabulift::testing {

using test::RecordingMessenger;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulift-csv-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = (path_ / name).string();
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A value as text with its kind, so whole rows compare in one expectation:
// NULL, i:42, d:12.5, t:text, dt:2024-03-05 14:07:09.
inline std::string Show(const Value& v) {
  char buf[64];
  switch (v.kind) {
    case Value::Kind::Null:
      return "NULL";
    case Value::Kind::Integer:
      return "i:" + std::to_string(v.integer);
    case Value::Kind::Boolean:
      return "b:" + std::to_string(v.integer);
    case Value::Kind::Double:
      std::snprintf(buf, sizeof buf, "d:%.15g", v.number);
      return buf;
    case Value::Kind::DateTime:
      std::snprintf(buf, sizeof buf, "dt:%04d-%02d-%02d %02d:%02d:%02d", v.date.year, v.date.month, v.date.day,
                    v.date.hour, v.date.minute, v.date.second);
      return buf;
    case Value::Kind::Text:
      return "t:" + std::string(v.text);
  }
  return "?";
}

using Rows = std::vector<std::vector<std::string>>;

// Every remaining row of the record set, from the current one on.
inline Rows ReadRows(RecordSet& rs) {
  Rows rows;
  for (; !rs.Eof(); rs.MoveNext()) {
    rows.emplace_back();
    for (int i = 0; i < rs.FieldCount(); ++i) rows.back().push_back(Show(rs.Fields(i).Value));
  }
  return rows;
}

inline std::vector<std::string> Names(const RecordSet& rs) {
  std::vector<std::string> names;
  for (const Field& f : rs.AllFields()) names.push_back(f.Name);
  return names;
}

inline std::vector<int> Types(const RecordSet& rs) {
  std::vector<int> types;
  for (const Field& f : rs.AllFields()) types.push_back(f.Type);
  return types;
}

}  // namespace tabulift::testing
