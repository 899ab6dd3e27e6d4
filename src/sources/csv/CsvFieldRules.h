#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sources/ReadingOptions.h"
#include "sources/csv/CsvColumnTypes.h"
#include "sources/csv/CsvTokenizer.h"

namespace tabulift {

// The orders a day/month date allows, as bits: what a column read with
// DateOrder::Auto keeps of them decides its order.
constexpr uint8_t kDayFirst = 1;
constexpr uint8_t kMonthFirst = 2;
constexpr uint8_t kEitherOrder = kDayFirst | kMonthFirst;
constexpr uint8_t kDayMonthSeen = 4;  // a date with a day and a month was read

// Reads a date whose day and month are numbers: D/M/YYYY or M/D/YYYY as
// `order` says (DMY or MDY; separators '/', '.' or '-', the same twice; one or
// two digits for day and month), or YYYY/M/D in any order but Text, each
// optionally followed by " H:MM" or " H:MM:SS". All fields in range.
bool ParseNumericDate(std::string_view s, DateOrder order, DateTime& date);

// The reading options as the text reader applies them to each field: which
// fields are NULL and what class a value has. With the default options
// (Plain) the reader keeps its own faster path.
class CsvFieldRules {
 public:
  explicit CsvFieldRules(const ReadingOptions& options);

  bool Plain() const { return plain_; }
  bool IsNull(const CsvField& f) const {
    switch (nullRule_) {
      case NullRule::EmptyUnquoted:
        return f.text.empty() && !f.quoted;
      case NullRule::NeverNull:
        return false;
      case NullRule::Marker:
        return !f.quoted && f.text == marker_;
    }
    return false;
  }
  // The class of a non-null value in a column read in `order` (the options'
  // order, or for Auto the one the column settled on). For Auto, `orders`
  // keeps only the day/month orders this value allows, and kDayMonthSeen
  // once a value had a day and a month.
  CsvCell Classify(std::string_view text, DateOrder order, uint8_t& orders) const;
  DateOrder Order() const { return dateOrder_; }

 private:
  bool plain_;
  NullRule nullRule_;
  std::string marker_;
  DateOrder dateOrder_;
  bool decimalComma_;
};

}  // namespace tabulift
