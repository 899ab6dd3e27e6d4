#pragma once

#include <string>

#include "records/Field.h"

namespace tabulift {

// The SQL literal of a field's current value, as the dump writes it: NULL,
// integers in plain digits, fractional numbers with a blank before a
// non-negative value and always a decimal point (" 42.0"), booleans as 1/0,
// date-times as 'yyyy-mm-dd hh:mm:ss', text between apostrophes with
// backslash, apostrophe, CR, NUL and Ctrl-Z escaped.
// Throws tabulift::Error (number kUnsupportedTypeError) for a non-null value
// whose type code has no literal form.
std::string DataValue(const Field& fld);
void AppendDataValue(std::string& out, const Field& fld);

// The fractional text of a number rounded to `digits` significant digits
// (15 for double precision, 7 for single).
void AppendFractional(std::string& out, double value, int digits);

// The number that text reads back as: the value rounded to `digits`
// significant digits. The server route stores this one too, so that both
// routes keep the same value (the one Excel shows), not the binary tail a
// calculation left (265.17456, not 265.17456000000004).
double SignificantDouble(double value, int digits);
// The significant digits a fractional column keeps: 7 for Single, else 15.
int SignificantDigits(int adoType);

constexpr long kUnsupportedTypeError = 13;

}  // namespace tabulift
