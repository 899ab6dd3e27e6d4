/*
 * Turns one field's value into the text of a MySQL literal. The field's ADO type code picks a
 * literal group, and the value's own kind then picks the form within that group. Numbers are
 * written as digits, text is quoted and escaped, dates become a quoted "YYYY-MM-DD hh:mm:ss",
 * booleans become 1 or 0, and nulls become NULL. AppendFractional lays out doubles to a set number
 * of significant digits, and OtherKindAsText reuses it and the date writer to put non-text values
 * into text columns. A type code outside every group throws.
 */
#include "mysql/DataValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Error.h"
#include "sources/AdoType.h"

namespace tabulift {

namespace {

enum class LiteralGroup { Integer, Fractional, Boolean, DateTime, Character, None };

// Any code not listed falls to None, which makes AppendDataValue throw.
LiteralGroup GroupOf(int type) {
  switch (type) {
    case ado::SmallInt: case ado::Integer: case ado::TinyInt: case ado::UnsignedTinyInt:
    case ado::UnsignedSmallInt: case ado::UnsignedInt: case ado::BigInt: case ado::UnsignedBigInt:
      return LiteralGroup::Integer;
    case ado::Single: case ado::Double: case ado::Currency: case ado::Decimal:
    case ado::Numeric: case ado::VarNumeric:
      return LiteralGroup::Fractional;
    case ado::Boolean:
      return LiteralGroup::Boolean;
    case ado::Date: case ado::DBDate: case ado::DBTime: case ado::DBTimeStamp:
      return LiteralGroup::DateTime;
    case ado::Char: case ado::VarChar: case ado::LongVarChar: case ado::VarWChar: case ado::LongVarWChar:
      return LiteralGroup::Character;
    default:
      return LiteralGroup::None;
  }
}

void AppendInteger(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendTwoDigits(std::string& out, int v) {
  // Only the last two decimal digits are written: 7 gives "07" and 123 gives "23".
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

void AppendDateTime(std::string& out, const DateTime& d) {
  char buf[8];
  // The year is zero-padded to four digits, so 987 gives "0987".
  std::snprintf(buf, sizeof buf, "%04d", d.year);
  out.push_back('\'');
  out.append(buf);
  out.push_back('-');
  AppendTwoDigits(out, d.month);
  out.push_back('-');
  AppendTwoDigits(out, d.day);
  out.push_back(' ');
  AppendTwoDigits(out, d.hour);
  out.push_back(':');
  AppendTwoDigits(out, d.minute);
  out.push_back(':');
  AppendTwoDigits(out, d.second);
  out.push_back('\'');
}

// A value of another kind standing in a text column is written as its text.
std::string OtherKindAsText(const Value& v) {
  // A Double is laid out at 15 digits, then its sign space and any trailing ".0" are dropped, so
  // 3.0 becomes "3" and 2.5 stays "2.5". A date loses its quotes, and any other kind gives an
  // empty string.
  std::string s;
  switch (v.kind) {
    case Value::Kind::Integer: AppendInteger(s, v.integer); break;
    case Value::Kind::Boolean: s = v.integer ? "True" : "False"; break;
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
    default: break;
  }
  return s;
}

void AppendCharacter(std::string& out, std::string_view text) {
  out.push_back('\'');
  size_t start = 0;
  // start marks the first byte not yet copied, so runs without special bytes are appended whole.
  // LF and tab pass through raw.
  for (size_t i = 0; i < text.size(); ++i) {
    const char* esc = nullptr;
    switch (text[i]) {
      case '\\': esc = "\\\\"; break;
      case '\'': esc = "\\'"; break;
      // The mysql client drops a raw CR inside a literal, and NUL / Ctrl-Z are
      // unsafe there; MySQL's own escapes keep them intact.
      case '\r': esc = "\\r"; break;
      case '\0': esc = "\\0"; break;
      case '\x1a': esc = "\\Z"; break;
      default: continue;
    }
    out.append(text.substr(start, i - start));
    out.append(esc);
    start = i + 1;
  }
  out.append(text.substr(start));
  out.push_back('\'');
}

}  // namespace

void AppendFractional(std::string& out, double value, int digits) {
  if (!std::isfinite(value)) {  // no number MySQL could read stands for these
    out.append("NULL");
    return;
  }
  // A non-negative value takes a space in the sign position, and negative zero also gets the space
  // because it does not compare below 0.
  out.push_back(value < 0 ? '-' : ' ');
  if (value == 0) {
    out.append("0.0");
    return;
  }
  // Round to the significant digits first, then lay the digits out.
  char buf[40];
  // With digits - 1 places after the point, %e yields exactly `digits` significant digits:
  // 1234.5678 at 7 gives "1.234568e+03", so the mantissa is "1234568" and the exponent is 3.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
  std::string mantissa;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mantissa.push_back(*p);
  int exponent = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int n = static_cast<int>(mantissa.size());

  // Plain form is used for exponents from -5 up to digits - 1. For example, 0.00123 gives
  // "0.00123", 1200 gives "1200.0", and 1234.568 gives "1234.568".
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
    // For example, 1e20 at 15 digits gives "1.0E+20", and 1.5e-7 gives "1.5E-7".
    out.append(n > 1 ? mantissa.substr(1) : "0");
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    AppendInteger(out, std::abs(exponent));
  }
}

void AppendDataValue(std::string& out, const Field& fld) {
  const Value& v = fld.Value;
  // NULL is written before the type is looked at, so a null cell never throws.
  if (v.IsNull()) {
    out.append("NULL");
    return;
  }
  switch (GroupOf(fld.Type)) {
    case LiteralGroup::Integer:
      // llround rounds halves away from zero, so 2.5 gives 3; text in an integer column is written
      // quoted.
      if (v.kind == Value::Kind::Double) AppendInteger(out, std::llround(v.number));
      else if (v.kind == Value::Kind::Text) AppendCharacter(out, v.text);
      else AppendInteger(out, v.integer);
      return;
    case LiteralGroup::Fractional:
      if (v.kind == Value::Kind::Integer) {
        // An integer in a fractional column is written as " 42.0" or "-42.0", matching
        // AppendFractional's sign position.
        if (v.integer >= 0) out.push_back(' ');
        AppendInteger(out, v.integer);
        out.append(".0");
      } else if (v.kind == Value::Kind::Text) {
        AppendCharacter(out, v.text);
      } else {
        // Single gets 7 significant digits and every other fractional type gets 15.
        AppendFractional(out, v.number, fld.Type == ado::Single ? 7 : 15);
      }
      return;
    case LiteralGroup::Boolean:
      out.push_back(v.integer != 0 || (v.kind == Value::Kind::Double && v.number != 0) ? '1' : '0');
      return;
    case LiteralGroup::DateTime:
      // A value that is not a date is written as quoted text for MySQL to parse.
      if (v.kind == Value::Kind::DateTime) AppendDateTime(out, v.date);
      else AppendCharacter(out, v.kind == Value::Kind::Text ? std::string(v.text) : OtherKindAsText(v));
      return;
    case LiteralGroup::Character:
      if (v.kind == Value::Kind::Text) AppendCharacter(out, v.text);
      else AppendCharacter(out, OtherKindAsText(v));
      return;
    case LiteralGroup::None:
      break;
  }
  // The message names the column and its type code.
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
