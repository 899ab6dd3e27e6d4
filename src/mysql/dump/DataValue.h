#pragma once

#include <string>

#include "records/Field.h"

namespace tabulift {

// The SQL literal of a field's current value, as the dump writes it: NULL,
// integers in plain digits, fractional numbers with a blank before a
// non-negative value and always a decimal point (" 42.0"), booleans as 1/0,
// date-times as 'yyyy-mm-dd hh:mm:ss', text between apostrophes with
// backslash, apostrophe, CR, NUL and Ctrl-Z escaped.
// Throws tabulift::Error (error_kind::TypeMismatch) for a non-null value
// whose type code has no literal form.
std::string DataValue(const Field& fld);
void AppendDataValue(std::string& out, const Field& fld);

}  // namespace tabulift
