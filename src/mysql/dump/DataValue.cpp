/*
 * Writes a field's current value as the SQL literal the dump uses. The field's ADO type code picks
 * a literal group, and the value's own kind then picks how it is written: a double in an integer
 * column is rounded, and text in a numeric column is quoted as text. Text goes through FindEscape,
 * which uses SSE2 to scan sixteen bytes at a time when that is available, and AppendCharacter,
 * which copies the runs between escapes. A non-null value whose type code has no group stops the
 * conversion with a TypeMismatch error.
 */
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
#include "common/ErrorKinds.h"
#include "mysql/dialect/NumberDigits.h"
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

void AppendDateTime(std::string& out, const DateTime& d) {
  char buf[] = "'0000-00-00 00:00:00'";
  // A negative year is written as 0000 and a year above 9999 keeps its last four digits (12345
  // becomes 2345); PutTwoDigits keeps every other part modulo 100.
  int year = d.year < 0 ? 0 : d.year % 10000;
  PutTwoDigits(buf + 1, year / 100);
  PutTwoDigits(buf + 3, year % 100);
  PutTwoDigits(buf + 6, d.month);
  PutTwoDigits(buf + 9, d.day);
  PutTwoDigits(buf + 12, d.hour);
  PutTwoDigits(buf + 15, d.minute);
  PutTwoDigits(buf + 18, d.second);
  // sizeof buf - 1 leaves out the terminating NUL.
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
    // AppendFractional puts a blank before a non-negative value and always writes a point; both
    // are removed here, so 42.0 becomes "42" while 12.5 stays "12.5".
    case Value::Kind::Double: {
      AppendFractional(s, v.number, 15);
      if (!s.empty() && s[0] == ' ') s.erase(0, 1);
      if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
      break;
    }
    case Value::Kind::DateTime:
      AppendDateTime(s, v.date);
      // The apostrophes that AppendDateTime adds are cut off, because AppendCharacter quotes the
      // text again.
      s = s.substr(1, s.size() - 2);
      break;
    // Any other kind gives an empty string.
    default:
      break;
  }
  return s;
}

// The bytes NeedsEscape is true for, as a table: one load per byte for the
// short tails the sixteen-byte scan leaves.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  // Built at compile time; only these five bytes are true.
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
    // Each compare sets 0xFF in every matching byte, and movemask gathers their top bits into a
    // 16-bit mask.
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, apostrophe)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, nul)), _mm_cmpeq_epi8(x, ctrlZ)));
    // The lowest set bit is the first hit: a match at byte 3 of the block that starts at i gives
    // mask 0b1000 and returns i + 3.
    if (int mask = _mm_movemask_epi8(hits)) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < text.size() && !NeedsEscape(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

void AppendCharacter(std::string& out, std::string_view text) {
  out.push_back('\'');
  size_t start = 0;
  // start marks the end of what has been copied. "it's" gives 'it\'s', with the run "it" copied
  // before the escape and "s" after the loop.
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
      // Only Ctrl-Z reaches this branch, since FindEscape stops on nothing but the five bytes it
      // tests.
      default:
        out.append("\\Z");
        break;
    }
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out.push_back('\'');
}

}  // namespace

void AppendDataValue(std::string& out, const Field& fld) {
  const Value& v = fld.Value;
  if (v.IsNull()) {
    out.append("NULL");
    return;
  }
  switch (GroupOf(fld.Type)) {
    case LiteralGroup::Integer:
      // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
      if (v.kind == Value::Kind::Double)
        AppendInteger(out, std::llround(v.number));
      else if (v.kind == Value::Kind::Text)
        AppendCharacter(out, v.text);
      else
        AppendInteger(out, v.integer);
      return;
    case LiteralGroup::Fractional:
      if (v.kind == Value::Kind::Integer) {
        // The blank matches AppendFractional's layout: 42 gives " 42.0" and -3 gives "-3.0".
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
      // v.integer is tested whatever the kind; for a double, any nonzero number gives 1.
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
  // Reached only for LiteralGroup::None; a null value never gets this far, whatever its type code.
  throw Error(error_kind::TypeMismatch, "MySqlScript",
              "Column `" + fld.Name + "` has the data type code " + std::to_string(fld.Type) +
                  ", which has no SQL literal; the conversion was stopped.");
}

std::string DataValue(const Field& fld) {
  std::string s;
  AppendDataValue(s, fld);
  return s;
}

}  // namespace tabulift
