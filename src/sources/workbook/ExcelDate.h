#pragma once

#include <optional>
#include <string>

#include "records/Value.h"

namespace tabulift {

// The largest date serial a workbook can show: 9999-12-31 23:59:59 (1900
// system); the 1904 system's range ends 1462 days earlier.
constexpr double kMaxDateSerial1900 = 2958466.0;

// Whether a date-formatted number is a date Excel can show (0 up to the end of
// 9999); outside that range, or NaN, the cell is a plain number.
bool IsDateSerial(double serial, bool date1904);

// The calendar date and time of a date serial, rounded to the second, or
// nothing when IsDateSerial is false. In the 1900 system serials below 61 are
// one day off the OLE Automation date, since Excel counts the nonexistent
// 1900-02-29 (serial 60, which gives 1900-02-28); serials below 1 are times
// of day on 1899-12-30. In the 1904 system serial 0 is 1904-01-01, as Excel
// shows it there.
std::optional<DateTime> SerialToDateTime(double serial, bool date1904);

// The serial of a calendar date and time (for cells stored as ISO text).
double DateTimeToSerial(const DateTime& d, bool date1904);

// "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" at midnight.
std::string DateTimeText(const DateTime& d);

}  // namespace tabulift
