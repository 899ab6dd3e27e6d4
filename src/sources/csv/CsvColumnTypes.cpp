#include "sources/csv/CsvColumnTypes.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "records/AdoType.h"
#include "sources/ValueText.h"

namespace tabulift {

namespace {

// A double written with 15 significant digits reads back as the same number.
constexpr int kDoubleDigits = 15;

}  // namespace

CsvCell ClassifyCsvValue(std::string_view s) {
  CsvCell cell;  // text unless proven otherwise
  const size_t n = s.size();
  if (n == 0 || !(IsDigit(s[0]) || s[0] == '-' || s[0] == '.')) return cell;

  if (n >= 10 && s[4] == '-') {
    if (ParseIsoDateTime(s, cell.date)) cell.type = CsvType::DateTime;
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

  // Digits of the integer part that a decimal column counts.
  const auto countedIntDigits = [&] {
    return static_cast<uint16_t>(std::min<size_t>(intDigits == 1 && s[intStart] == '0' ? 0 : intDigits, 999));
  };
  if (i == n) {
    if (intDigits == 0) return cell;
    cell.plain = !(negative && mantissa == 0 && intDigits == 1);
    cell.intDigits = countedIntDigits();
    if (intDigits > 19) return cell;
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
  cell.plain = true;
  cell.intDigits = countedIntDigits();
  cell.fracDigits = static_cast<uint16_t>(std::min<size_t>(n - fractionStart, 999));

  const size_t digits = n - intStart - 1;
  if (mantissa == 0 && digits <= 19) {
    if (negative) {  // "-0.0": the sign would be lost
      cell.plain = false;
      return cell;
    }
    cell.type = CsvType::Double;
    cell.number = 0;
    return cell;
  }
  if (digits > static_cast<size_t>(kDoubleDigits)) {
    size_t significant = significantDigits(dot);
    if (significant > static_cast<size_t>(kDoubleDigits)) return cell;
    if (significant == 0) {
      if (negative) {
        cell.plain = false;
        return cell;
      }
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
