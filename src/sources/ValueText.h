#pragma once

#include <optional>
#include <string_view>

#include "records/Value.h"

namespace tabulift {

// How values written as text read: the pieces the CSV reader types columns
// by and the table plan checks chosen types with. Inline: the reader runs
// them for every value.

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit's value, or something above 9 for any other character.
inline unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

inline int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Two digits as a number; above 99 when either is not a digit.
inline unsigned TwoDigits(const char* p) {
  unsigned a = DigitValue(p[0]), b = DigitValue(p[1]);
  return a <= 9 && b <= 9 ? a * 10 + b : 100;
}

// YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS, all fields in range.
inline bool ParseIsoDateTime(std::string_view s, DateTime& d) {
  const size_t n = s.size();
  if (n != 10 && n != 16 && n != 19) return false;
  const char* p = s.data();
  unsigned century = TwoDigits(p), year = TwoDigits(p + 2), month = TwoDigits(p + 5), day = TwoDigits(p + 8);
  if (century > 99 || year > 99 || p[4] != '-' || p[7] != '-') return false;
  unsigned hour = 0, minute = 0, second = 0;
  if (n >= 16) {
    if (p[10] != ' ' || p[13] != ':') return false;
    hour = TwoDigits(p + 11);
    minute = TwoDigits(p + 14);
    if (n == 19) {
      if (p[16] != ':') return false;
      second = TwoDigits(p + 17);
    }
  }
  d.year = static_cast<int>(century * 100 + year);
  d.month = static_cast<int>(month);
  d.day = static_cast<int>(day);
  d.hour = static_cast<int>(hour);
  d.minute = static_cast<int>(minute);
  d.second = static_cast<int>(second);
  return d.year >= 1 && month >= 1 && month <= 12 && day >= 1 && d.day <= DaysInMonth(d.year, d.month) && hour <= 23 &&
         minute <= 59 && second <= 59;
}

// TRUE/FALSE or yes/no in any case.
inline bool IsTruthWord(std::string_view t) {
  auto is = [&](std::string_view word) {
    if (t.size() != word.size()) return false;
    for (size_t k = 0; k < t.size(); ++k)
      if ((t[k] | 0x20) != word[k]) return false;
    return true;
  };
  return is("true") || is("false") || is("yes") || is("no");
}

// The word's truth; text must be a truth word.
inline bool TruthOf(std::string_view t) { return !t.empty() && ((t[0] | 0x20) == 't' || (t[0] | 0x20) == 'y'); }

// A time of day or duration as MySQL's time type reads it exactly: H:MM or
// H:MM:SS, one to three hour digits up to 838, minutes and seconds below 60.
inline bool IsTimeValue(std::string_view t) {
  const size_t colon = t.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon > 3) return false;
  unsigned hours = 0;
  for (size_t k = 0; k < colon; ++k) {
    if (!IsDigit(t[k])) return false;
    hours = hours * 10 + DigitValue(t[k]);
  }
  const size_t n = t.size();
  if (hours > 838 || (n != colon + 3 && n != colon + 6)) return false;
  if (TwoDigits(t.data() + colon + 1) > 59) return false;
  return n == colon + 3 || (t[colon + 3] == ':' && TwoDigits(t.data() + colon + 4) <= 59);
}

// A number written plainly: [-]digits[.digits] or [-].digits, without a
// leading zero before other digits and not a negative zero. intPart has no
// lone leading 0 ("0.5" gives "" and "5"); fracPart keeps trailing zeros.
struct PlainDecimal {
  bool negative = false;
  std::string_view intPart;
  std::string_view fracPart;
};
std::optional<PlainDecimal> ParsePlainDecimal(std::string_view text);

}  // namespace tabulift
