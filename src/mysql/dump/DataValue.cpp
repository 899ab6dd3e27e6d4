#include "mysql/dump/DataValue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdlib>

#include "common/Error.h"
#include "records/AdoType.h"

namespace tabulift {

namespace {

enum class LiteralGroup { Integer, Fractional, Boolean, DateTime, Character, None };

LiteralGroup GroupOf(int type) {
  switch (type) {
    case ado::SmallInt:
    case ado::Integer:
    case ado::TinyInt:
    case ado::UnsignedTinyInt:
    case ado::UnsignedSmallInt:
    case ado::UnsignedInt:
    case ado::BigInt:
    case ado::UnsignedBigInt:
      return LiteralGroup::Integer;
    case ado::Single:
    case ado::Double:
    case ado::Currency:
    case ado::Decimal:
    case ado::Numeric:
    case ado::VarNumeric:
      return LiteralGroup::Fractional;
    case ado::Boolean:
      return LiteralGroup::Boolean;
    case ado::Date:
    case ado::DBDate:
    case ado::DBTime:
    case ado::DBTimeStamp:
      return LiteralGroup::DateTime;
    case ado::Char:
    case ado::VarChar:
    case ado::LongVarChar:
    case ado::VarWChar:
    case ado::LongVarWChar:
      return LiteralGroup::Character;
    default:
      return LiteralGroup::None;
  }
}

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

void AppendDateTime(std::string& out, const DateTime& d) {
  char buf[] = "'0000-00-00 00:00:00'";
  int year = d.year < 0 ? 0 : d.year % 10000;
  PutTwoDigits(buf + 1, year / 100);
  PutTwoDigits(buf + 3, year % 100);
  PutTwoDigits(buf + 6, d.month);
  PutTwoDigits(buf + 9, d.day);
  PutTwoDigits(buf + 12, d.hour);
  PutTwoDigits(buf + 15, d.minute);
  PutTwoDigits(buf + 18, d.second);
  out.append(buf, sizeof buf - 1);
}

// A value of another kind standing in a text column is written as its text.
std::string OtherKindAsText(const Value& v) {
  std::string s;
  switch (v.kind) {
    case Value::Kind::Integer:
      AppendInteger(s, v.integer);
      break;
    case Value::Kind::Boolean:
      s = v.integer ? "True" : "False";
      break;
    case Value::Kind::Double: {
      AppendFractional(s, v.number, 15);
      if (!s.empty() && s[0] == ' ') s.erase(0, 1);
      if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
      break;
    }
    case Value::Kind::DateTime:
      AppendDateTime(s, v.date);
      s = s.substr(1, s.size() - 2);
      break;
    default:
      break;
  }
  return s;
}

// The bytes NeedsEscape is true for, as a table: one load per byte for the
// short tails the sixteen-byte scan leaves.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'\\', '\'', '\r', '\0', '\x1a'}) table[c] = true;
  return table;
}();

bool NeedsEscape(unsigned char c) { return kNeedsEscape[c]; }

// Where the next character that needs escaping stands, sixteen bytes at a time.
size_t FindEscape(std::string_view text, size_t i) {
#ifdef __SSE2__
  const __m128i backslash = _mm_set1_epi8('\\'), apostrophe = _mm_set1_epi8('\'');
  const __m128i cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128(), ctrlZ = _mm_set1_epi8(0x1a);
  for (; i + 16 <= text.size(); i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, apostrophe)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, nul)), _mm_cmpeq_epi8(x, ctrlZ)));
    if (int mask = _mm_movemask_epi8(hits)) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < text.size() && !NeedsEscape(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

void AppendCharacter(std::string& out, std::string_view text) {
  out.push_back('\'');
  size_t start = 0;
  for (size_t i = FindEscape(text, 0); i < text.size(); i = FindEscape(text, i + 1)) {
    out.append(text.data() + start, i - start);
    switch (text[i]) {
      case '\\':
        out.append("\\\\");
        break;
      case '\'':
        out.append("\\'");
        break;
      // The mysql client drops a raw CR inside a literal, and NUL / Ctrl-Z are
      // unsafe there; MySQL's own escapes keep them intact.
      case '\r':
        out.append("\\r");
        break;
      case '\0':
        out.append("\\0");
        break;
      default:
        out.append("\\Z");
        break;
    }
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out.push_back('\'');
}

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

void AppendDataValue(std::string& out, const Field& fld) {
  const Value& v = fld.Value;
  if (v.IsNull()) {
    out.append("NULL");
    return;
  }
  switch (GroupOf(fld.Type)) {
    case LiteralGroup::Integer:
      if (v.kind == Value::Kind::Double)
        AppendInteger(out, std::llround(v.number));
      else if (v.kind == Value::Kind::Text)
        AppendCharacter(out, v.text);
      else
        AppendInteger(out, v.integer);
      return;
    case LiteralGroup::Fractional:
      if (v.kind == Value::Kind::Integer) {
        if (v.integer >= 0) out.push_back(' ');
        AppendInteger(out, v.integer);
        out.append(".0");
      } else if (v.kind == Value::Kind::Text) {
        AppendCharacter(out, v.text);
      } else {
        AppendFractional(out, v.number, SignificantDigits(fld.Type));
      }
      return;
    case LiteralGroup::Boolean:
      out.push_back(v.integer != 0 || (v.kind == Value::Kind::Double && v.number != 0) ? '1' : '0');
      return;
    case LiteralGroup::DateTime:
      if (v.kind == Value::Kind::DateTime)
        AppendDateTime(out, v.date);
      else
        AppendCharacter(out, v.kind == Value::Kind::Text ? std::string(v.text) : OtherKindAsText(v));
      return;
    case LiteralGroup::Character:
      if (v.kind == Value::Kind::Text)
        AppendCharacter(out, v.text);
      else
        AppendCharacter(out, OtherKindAsText(v));
      return;
    case LiteralGroup::None:
      break;
  }
  throw Error(kUnsupportedTypeError, "MySqlScript",
              "Column `" + fld.Name + "` has the data type code " + std::to_string(fld.Type) +
                  ", which has no SQL literal; the conversion was stopped.");
}

std::string DataValue(const Field& fld) {
  std::string s;
  AppendDataValue(s, fld);
  return s;
}

}  // namespace tabulift
