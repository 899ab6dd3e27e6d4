#pragma once

#include <cstdint>
#include <string_view>

namespace tabulift {

// A calendar date and time of day, to the second.
struct DateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The value of one field at the current row. Text points into storage owned
// by the record set and stays valid until the record set moves.
struct Value {
  enum class Kind : uint8_t { Null, Integer, Double, Text, DateTime, Boolean };

  Kind kind = Kind::Null;
  int64_t integer = 0;  // Integer; Boolean as 0 or 1
  double number = 0;    // Double
  std::string_view text;
  tabulift::DateTime date;

  bool IsNull() const { return kind == Kind::Null; }

  static Value Null() { return {}; }
  static Value OfInteger(int64_t v) {
    Value x;
    x.kind = Kind::Integer;
    x.integer = v;
    return x;
  }
  static Value OfDouble(double v) {
    Value x;
    x.kind = Kind::Double;
    x.number = v;
    return x;
  }
  static Value OfText(std::string_view v) {
    Value x;
    x.kind = Kind::Text;
    x.text = v;
    return x;
  }
  static Value OfDateTime(const DateTime& v) {
    Value x;
    x.kind = Kind::DateTime;
    x.date = v;
    return x;
  }
  static Value OfBoolean(bool v) {
    Value x;
    x.kind = Kind::Boolean;
    x.integer = v ? 1 : 0;
    return x;
  }
};

}  // namespace tabulift
