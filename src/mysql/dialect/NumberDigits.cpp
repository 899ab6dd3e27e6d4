#include "mysql/dialect/NumberDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "records/AdoType.h"

namespace tabulift {

namespace {

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

void PutTwoDigits(char* p, int v) {
  const char* d = kTwoDigits + 2 * (static_cast<unsigned>(v) % 100);
  p[0] = d[0];
  p[1] = d[1];
}

// Writes the digits of v so that they end just before `end`; returns where
// they begin. Two digits per step, from a table.
char* PutDigits(char* end, uint64_t v) {
  while (v >= 100) {
    end -= 2;
    PutTwoDigits(end, static_cast<int>(v % 100));
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    PutTwoDigits(end, static_cast<int>(v));
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

void AppendInteger(std::string& out, int64_t v) {
  char buf[24];
  char* end = buf + sizeof buf;
  // The magnitude as unsigned, so that INT64_MIN has one too.
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char* begin = PutDigits(end, magnitude);
  if (v < 0) *--begin = '-';
  out.append(begin, static_cast<size_t>(end - begin));
}

namespace {

// Most numbers from files are short decimals (12.5, 1234.56): m / 10^k for a
// small k. When such a decimal reads back as exactly the value, it is also the
// value rounded to 15 digits. Gives k and m, or -1 for any other value.
int ShortDecimalScale(double magnitude, int64_t& m) {
  static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (!(magnitude >= 1e-5 && magnitude < 1e14)) return -1;
  for (int k = 0; k < 9; ++k) {
    const double scaled = magnitude * kPow10[k];
    if (scaled >= 1e15) return -1;
    m = static_cast<int64_t>(scaled + 0.5);  // scaled is positive
    if (static_cast<double>(m) / kPow10[k] == magnitude) return k;
  }
  return -1;
}

// Such a decimal's digits, laid out directly.
bool AppendShortDecimal(std::string& out, double value) {
  int64_t m = 0;
  const int k = ShortDecimalScale(std::fabs(value), m);
  if (k < 0) return false;
  // Laid out from the end: k fraction digits (at least one), the point, then
  // the whole part.
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  auto rest = static_cast<uint64_t>(m);
  if (k == 0) *--p = '0';
  for (int i = 0; i < k; ++i, rest /= 10) *--p = static_cast<char>('0' + rest % 10);
  *--p = '.';
  p = PutDigits(p, rest);
  out.append(p, static_cast<size_t>(end - p));
  return true;
}

// The magnitude in scientific form (d.ddde+XX) with at most `digits`
// significant digits: the shortest text that reads back as the value is the
// rounded one when it has no more digits than asked for; only longer ones
// need rounding. Returns the end of the text.
char* RoundedScientific(char* buf, size_t size, double magnitude, int digits) {
  auto r = std::to_chars(buf, buf + size, magnitude, std::chars_format::scientific);
  if (std::find(buf, r.ptr, 'e') - buf > digits + 1)
    r = std::to_chars(buf, buf + size, magnitude, std::chars_format::scientific, digits - 1);
  return r.ptr;
}

}  // namespace

void AppendFractional(std::string& out, double value, int digits) {
  if (!std::isfinite(value)) {  // no number MySQL could read stands for these
    out.append("NULL");
    return;
  }
  out.push_back(value < 0 ? '-' : ' ');
  if (value == 0) {
    out.append("0.0");
    return;
  }
  // Round to the significant digits first, then lay the digits out.
  if (digits == 15 && AppendShortDecimal(out, value)) return;
  char buf[40];
  const char* const end = RoundedScientific(buf, sizeof buf, std::fabs(value), digits);
  // buf holds d.ddddde+XX: collect the digits and the exponent.
  char digitsBuf[40];
  int n = 0;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digitsBuf[n++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  while (n > 1 && digitsBuf[n - 1] == '0') --n;
  const std::string_view mantissa(digitsBuf, static_cast<size_t>(n));

  if (exponent >= -5 && exponent < digits) {
    if (exponent < 0) {
      out.append("0.");
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out.append(mantissa);
    } else if (exponent + 1 >= n) {
      out.append(mantissa);
      out.append(static_cast<size_t>(exponent + 1 - n), '0');
      out.append(".0");
    } else {
      out.append(mantissa, 0, static_cast<size_t>(exponent + 1));
      out.push_back('.');
      out.append(mantissa, static_cast<size_t>(exponent + 1));
    }
  } else {
    // Exponent form keeps a point in the mantissa, so it stays a valid number.
    out.push_back(mantissa[0]);
    out.push_back('.');
    out.append(n > 1 ? mantissa.substr(1) : std::string_view("0"));
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    AppendInteger(out, std::abs(exponent));
  }
}

double SignificantDouble(double value, int digits) {
  if (!std::isfinite(value) || value == 0) return value;
  int64_t m = 0;
  if (digits == 15 && ShortDecimalScale(std::fabs(value), m) >= 0) return value;
  char buf[40];
  const char* const end = RoundedScientific(buf, sizeof buf, std::fabs(value), digits);
  double rounded = 0;
  std::from_chars(buf, end, rounded);
  return value < 0 ? -rounded : rounded;
}

int SignificantDigits(int adoType) { return adoType == ado::Single ? 7 : 15; }

}  // namespace tabulift
