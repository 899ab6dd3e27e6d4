/*
 * Converts between worksheet date serials and calendar dates by way of the OLE Automation day
 * count, and writes a date as ISO text. SerialToDateTime and DateTimeToSerial apply the same two
 * shifts in opposite directions. The 1904 system is shifted by 1462 days, and 1900-system dates
 * before Excel's nonexistent 1900-02-29 by one day. Both conversions go through the civil-date
 * helpers, which count days from 1970-01-01.
 */
#include "sources/workbook/ExcelDate.h"

#include <cmath>
#include <cstdio>

namespace tabulift {

namespace {

// Day 0 of the OLE Automation date, 1899-12-30, counted from 1970-01-01.
constexpr int64_t kOleEpochDays = -25569;
constexpr double kDays1904 = 1462;  // 1904-01-01 as an OLE Automation date

// Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

bool IsDateSerial(double serial, bool date1904) {
  // The 1904 limit is lower by kDays1904 because that many days are added later, so both systems
  // end at the same moment. NaN fails both comparisons and is no date.
  return serial >= 0 && serial < kMaxDateSerial1900 - (date1904 ? kDays1904 : 0);
}

std::optional<DateTime> SerialToDateTime(double serial, bool date1904) {
  if (!IsDateSerial(serial, date1904)) return std::nullopt;
  double ole = serial;
  // Serial 1 becomes OLE 2, which is 1900-01-01, and serial 59 becomes 60, which is 1900-02-28.
  // Serial 60 is left as it is and also gives 1900-02-28. From 61 on, serials already match the
  // OLE count.
  if (date1904)
    ole += kDays1904;
  else if (serial >= 1 && serial < 60)
    ole += 1;
  double whole = std::floor(ole);
  int64_t days = static_cast<int64_t>(whole);
  int64_t seconds = std::llround((ole - whole) * 86400.0);
  // Rounding to the second can reach 86400, for example from a fraction of 0.999999999. The day is
  // then carried so the hour never reads 24.
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  DateTime d;
  CivilFromDays(days + kOleEpochDays, d.year, d.month, d.day);
  // Only that carry can pass 9999, because IsDateSerial keeps the unrounded serial below the
  // limit. Such a value is clamped to the last second.
  if (d.year > 9999) {  // rounded past the last second of 9999
    d = DateTime{9999, 12, 31, 23, 59, 59};
    return d;
  }
  d.hour = static_cast<int>(seconds / 3600);
  d.minute = static_cast<int>(seconds / 60 % 60);
  d.second = static_cast<int>(seconds % 60);
  return d;
}

double DateTimeToSerial(const DateTime& d, bool date1904) {
  // The time adds a fraction of 86400 seconds, so 12:00:00 adds 0.5.
  double ole = static_cast<double>(DaysFromCivil(d.year, d.month, d.day) - kOleEpochDays) +
               (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0;
  if (date1904) return ole - kDays1904;
  // Undoes the one-day shift of SerialToDateTime. OLE 2 becomes serial 1, while OLE 61
  // (1900-03-01) stays 61.
  if (ole >= 2 && ole < 61) return ole - 1;  // 1900-01-01 .. 1900-02-28
  return ole;
}

std::string DateTimeText(const DateTime& d) {
  char buffer[32];
  int n;
  // A time of exactly 00:00:00 is written as a date alone.
  if (d.hour == 0 && d.minute == 0 && d.second == 0)
    n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  else
    n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second);
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace tabulift
