#pragma once

#include <cstdint>
#include <string>

namespace tabulift {

// What a source's full reading saw of one column, kept so that its type can
// be explained and an exact narrower type offered. Rows are numbered as the
// user sees them in the source (the header row counts).
struct ColumnEvidence {
  // The value that settled the column's type: the first one at which the
  // type, read in source order, became what it is. Row 0 when no value did
  // (the column holds none).
  int64_t row = 0;
  std::string value;

  // Whole-number columns: the least and the greatest value.
  bool whole = false;
  int64_t least = 0;
  int64_t greatest = 0;

  // Narrower exact types that every value of the column allows.
  bool decimal = false;  // plain decimal numbers, digits before and after the point as below
  uint32_t intDigits = 0;
  uint32_t fracDigits = 0;
  bool truth = false;     // truth values: TRUE/FALSE, yes/no, boolean cells
  bool dateOnly = false;  // dates without a time of day
  bool timeOnly = false;  // times of day without a date
  // The characters of the longest value, as text; 0 when unknown.
  uint64_t longestChars = 0;
};

}  // namespace tabulift
