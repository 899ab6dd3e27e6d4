#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "records/RecordSet.h"

namespace tabulift::test {

// A file of tests/fixtures/workbook.
inline std::string WorkbookFixture(const std::string& name) {
  return std::string(TABULIFT_FIXTURES) + "/workbook/" + name;
}

// A record set as text: the first line "name:type" per field, then one line
// per row. Nulls show as NULL, dates as "YYYY-MM-DD HH:MM:SS", booleans as
// true/false, doubles to 15 digits; text stands as it is.
inline std::string Show(const Value& v) {
  char buffer[64];
  switch (v.kind) {
    case Value::Kind::Null:
      return "NULL";
    case Value::Kind::Integer:
      return std::to_string(v.integer);
    case Value::Kind::Double:
      std::snprintf(buffer, sizeof buffer, "%.15g", v.number);
      return buffer;
    case Value::Kind::Boolean:
      return v.integer ? "true" : "false";
    case Value::Kind::Text:
      return std::string(v.text);
    case Value::Kind::DateTime:
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", v.date.year, v.date.month, v.date.day,
                    v.date.hour, v.date.minute, v.date.second);
      return buffer;
  }
  return "?";
}

using Table = std::vector<std::vector<std::string>>;

inline Table Render(RecordSet& rs) {
  Table t;
  std::vector<std::string> head;
  for (int i = 0; i < rs.FieldCount(); ++i) head.push_back(rs.Fields(i).Name + ":" + std::to_string(rs.Fields(i).Type));
  t.push_back(head);
  rs.MoveFirst();
  for (; !rs.Eof(); rs.MoveNext()) {
    std::vector<std::string> row;
    for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(Show(rs.Fields(i).Value));
    t.push_back(row);
  }
  rs.MoveFirst();
  return t;
}

}  // namespace tabulift::test
