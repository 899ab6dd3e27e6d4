#include "sources/csv/CsvColumnTypes.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "records/AdoType.h"

namespace tabulift {

namespace {

// A double written with 15 significant digits reads back as the same number.
constexpr int kDoubleDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit's value, or something above 9 for any other character.
unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Two digits as a number; above 99 when either is not a digit.
unsigned TwoDigits(const char* p) {
  unsigned a = DigitValue(p[0]), b = DigitValue(p[1]);
  return a <= 9 && b <= 9 ? a * 10 + b : 100;
}

// YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS, all fields in range.
bool ParseDateTime(std::string_view s, DateTime& d) {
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

}  // namespace

CsvCell ClassifyCsvValue(std::string_view s) {
  CsvCell cell;  // text unless proven otherwise
  const size_t n = s.size();
  if (n == 0 || !(IsDigit(s[0]) || s[0] == '-' || s[0] == '.')) return cell;

  if (n >= 10 && s[4] == '-') {
    if (ParseDateTime(s, cell.date)) cell.type = CsvType::DateTime;
    return cell;
  }

  // The digits' value, exact while there are at most 19 of them.
  const bool negative = s[0] == '-';
  const size_t intStart = negative ? 1 : 0;
  size_t i = intStart;
  uint64_t mantissa = 0;
  for (unsigned digit; i < n && (digit = DigitValue(s[i])) <= 9; ++i) mantissa = mantissa * 10 + digit;
  const size_t intDigits = i - intStart;
  if (intDigits > 1 && s[intStart] == '0') return cell;  // leading zero

  // Digits from the first non-zero one to the last, which a double must keep.
  auto significantDigits = [&](size_t dot) {
    size_t first = n, last = n;
    for (size_t k = intStart; k < n; ++k) {
      if (k == dot || s[k] == '0') continue;
      if (first == n) first = k;
      last = k;
    }
    return first == n ? 0 : last - first + 1 - (first < dot && last > dot ? 1 : 0);
  };

  if (i == n) {
    if (intDigits == 0 || intDigits > 19) return cell;
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
      if (mantissa == 0 || mantissa > kMax + 1) return cell;  // "-0", or below INT64_MIN
      cell.integer = mantissa == kMax + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mantissa);
    } else {
      if (mantissa > kMax) return cell;
      cell.integer = static_cast<int64_t>(mantissa);
    }
    if (cell.integer >= std::numeric_limits<int32_t>::min() && cell.integer <= std::numeric_limits<int32_t>::max())
      cell.type = CsvType::Integer;
    else  // trailing zeros cost a double nothing
      cell.type = significantDigits(n) <= static_cast<size_t>(kDoubleDigits) ? CsvType::BigInt : CsvType::WideBigInt;
    return cell;
  }

  if (s[i] != '.') return cell;
  const size_t dot = i++;
  const size_t fractionStart = i;
  for (unsigned digit; i < n && (digit = DigitValue(s[i])) <= 9; ++i)
    if (i - intStart <= 19) mantissa = mantissa * 10 + digit;
  if (i != n || i == fractionStart) return cell;  // something else follows, or no fraction digits

  const size_t digits = n - intStart - 1;
  if (mantissa == 0 && digits <= 19) {
    if (negative) return cell;  // "-0.0": the sign would be lost
    cell.type = CsvType::Double;
    cell.number = 0;
    return cell;
  }
  if (digits > static_cast<size_t>(kDoubleDigits)) {
    size_t significant = significantDigits(dot);
    if (significant > static_cast<size_t>(kDoubleDigits)) return cell;
    if (significant == 0) {
      if (negative) return cell;
      cell.type = CsvType::Double;
      cell.number = 0;
      return cell;
    }
  }
  // Most decimals are short: digits that fit 53 bits, divided by an exact
  // power of ten, round correctly with one division. The rest go the long way.
  const size_t fractionDigits = n - fractionStart;
  if (digits <= 19 && fractionDigits <= 22 && mantissa <= (uint64_t{1} << 53)) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double value = static_cast<double>(mantissa) / kPowers[fractionDigits];
    cell.type = CsvType::Double;
    cell.number = negative ? -value : value;
    return cell;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + n, value);
  // Too large, or so small that a double no longer keeps 15 digits of it.
  if (ec != std::errc() || end != s.data() + n || !std::isfinite(value) || std::fabs(value) < DBL_MIN) return cell;
  cell.type = CsvType::Double;
  cell.number = value;
  return cell;
}

CsvType WidenCsvType(CsvType a, CsvType b) {
  if (a == b || b == CsvType::Null) return a;
  if (a == CsvType::Null) return b;
  if (a > b) std::swap(a, b);
  // A date joins nothing but dates; text joins everything as text.
  if (b == CsvType::DateTime || b == CsvType::Text) return CsvType::Text;
  // Both numbers, a narrower than b.
  if (a == CsvType::WideBigInt && b == CsvType::Double) return CsvType::Text;
  return b;
}

int AdoTypeOf(CsvType type, bool longText) {
  switch (type) {
    case CsvType::Integer:
      return ado::Integer;
    case CsvType::BigInt:
    case CsvType::WideBigInt:
      return ado::BigInt;
    case CsvType::Double:
      return ado::Double;
    case CsvType::DateTime:
      return ado::Date;
    case CsvType::Null:
      return ado::VarWChar;
    case CsvType::Text:
      break;
  }
  return longText ? ado::LongVarWChar : ado::VarWChar;
}

}  // namespace tabulift
