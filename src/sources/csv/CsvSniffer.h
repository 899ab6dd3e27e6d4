#pragma once

#include <string>

#include "sources/ReadingOptions.h"
#include "sources/csv/ByteSource.h"

namespace tabulift {

// Looks at the first lines of a text file (after the lines the options skip)
// and says what they show: the separator, unless `separator` is given, among
// comma, semicolon, tab, pipe and blank (quotes respected: the one that splits
// the lines into the same number of fields, two or more), and whether the first
// row reads as a header under that separator (or a comma when none stood out).
// `encoding` as for ProfileCsv. Throws tabulift::Error for the input's own
// errors; text it cannot make sense of says nothing. The layout names only a
// separator it found, none when one was given.
TextLayout SniffCsvLayout(ByteSource& raw, const std::string& encoding, const std::string& separator,
                          const ReadingOptions& reading);

}  // namespace tabulift
