#pragma once

#include <cstdint>
#include <string_view>

#include "records/Value.h"

namespace tabulift {

// What a CSV column holds, from narrowest to widest. Every value is
// classified on its own; a column's type is all its values widened together.
enum class CsvType : uint8_t {
  Null,        // no value yet: nulls do not vote
  Integer,     // fits 32 bits
  BigInt,      // fits 64 bits, and a double keeps it to its last digit
  WideBigInt,  // fits 64 bits only as an integer (more than 15 significant digits)
  Double,      // a decimal of at most 15 significant digits
  DateTime,    // YYYY-MM-DD, optionally followed by " HH:MM" or " HH:MM:SS"
  Text,        // anything else, and any mix the types above cannot hold
};

// A value as read: its class and, for numbers and dates, the value itself.
struct CsvCell {
  CsvType type = CsvType::Text;
  int64_t integer = 0;  // Integer, BigInt, WideBigInt
  double number = 0;    // Double
  DateTime date;        // DateTime
  // A plain decimal number ([-]digits[.digits], no leading zero, not a
  // negative zero) of any length, and its digits before (without a lone
  // leading 0) and after the point: what an exact decimal column needs.
  bool plain = false;
  uint16_t intDigits = 0;
  uint16_t fracDigits = 0;
};

// Classifies one non-null value. Numbers that would lose information as
// numbers stay text: leading zeros ("007"), a leading '+', "-0", thousands
// separators, blanks around the digits, exponents, and digits beyond what a
// double written with 15 significant digits gives back.
CsvCell ClassifyCsvValue(std::string_view text);

// The narrowest type that holds both: the column type after a value of type b
// joins a column of type a. Commutative and associative.
CsvType WidenCsvType(CsvType a, CsvType b);

// The ADO type code of a column; longText says that some value of the column
// is longer than a varchar column holds (which only matters for text).
int AdoTypeOf(CsvType type, bool longText);

// The field value of a non-null cell in a column of the given type. The cell
// must widen into the column type (WidenCsvType(column, cell.type) == column).
// Inline: the reader calls it for every value and it then builds the value in place.
inline Value CsvCellValue(CsvType column, const CsvCell& cell, std::string_view text) {
  switch (column) {
    case CsvType::Integer:
    case CsvType::BigInt:
    case CsvType::WideBigInt:
      return Value::OfInteger(cell.integer);
    case CsvType::Double:
      return Value::OfDouble(cell.type == CsvType::Double ? cell.number : static_cast<double>(cell.integer));
    case CsvType::DateTime:
      return Value::OfDateTime(cell.date);
    case CsvType::Null:
    case CsvType::Text:
      break;
  }
  return Value::OfText(text);
}

}  // namespace tabulift
