#pragma once

#include "sources/csv/ByteSource.h"
#include "sources/csv/TextEncoding.h"

namespace tabulift {

// Chooses how to read a file that turned out not to be valid UTF-8, from all
// of its bytes (after a mark of `bomSize` bytes). A file that is mostly UTF-8
// with some bytes that are not is refused: no encoding reads both right.
// Otherwise libuchardet names the encoding; where the file's bytes read the
// same in Windows-1252, that is the name given.
//
// Throws tabulift::Error csv_error::BadEncoding (with the line and offset of
// the first byte that is not UTF-8) when it cannot choose, and the input's
// read errors.
TextFormat ChooseNonUtf8Format(ByteSource& raw, size_t bomSize);

// For a file that the user said is UTF-8 and is not: throws
// csv_error::BadEncoding with the line and offset of the first bad byte.
[[noreturn]] void ThrowNotUtf8(ByteSource& raw, size_t bomSize);

}  // namespace tabulift
