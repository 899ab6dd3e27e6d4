/*
 * Turns a type a user types for a column into a PlanType, spells it back as MySQL writes it and
 * picks the ADO code the writers send it with. It then fits each source value to that type exactly
 * or refuses it. FitValue is the core: for each kind it reads the value through WholeOf,
 * ExactDigits, ParseIsoDateTime or TextOf. It returns a value the column keeps without rounding,
 * with any new text held in the caller's scratch string. ShownValue and ShownText render a value
 * short and printable for error messages.
 */
#include "conversion/PlanType.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "mysql/dialect/NumberDigits.h"
#include "records/AdoType.h"
#include "sources/Unicode.h"
#include "sources/ValueText.h"

namespace tabulift {

namespace {

// Drops every space and tab, not only those at the ends, and lowercases ASCII letters only, so "
// Decimal( 12, 2 ) " becomes "decimal(12,2)".
std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t') out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  return out;
}

// "name(a)" or "name(a,b)": the numbers; false when the text is not so.
bool Sizes(std::string_view t, std::string_view name, int& a, int& b, bool& two) {
  // Needs at least one character between the parentheses. Example: "decimal(12,2)" gives inner
  // "12,2", a = 12, b = 2, two = true; "decimal()" fails here.
  if (!t.starts_with(name) || t.size() < name.size() + 3 || t[name.size()] != '(' || t.back() != ')') return false;
  std::string_view inner = t.substr(name.size() + 1, t.size() - name.size() - 2);
  const size_t comma = inner.find(',');
  auto number = [](std::string_view d, int& v) {
    // At most five characters, all of them consumed by from_chars, so "12x" or an empty part
    // fails; a leading minus parses and is left to the caller's range checks.
    if (d.empty() || d.size() > 5) return false;
    auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
    return ec == std::errc() && end == d.data() + d.size();
  };
  // Only the first comma splits, so "1,2,3" leaves "2,3" as the second number, which fails.
  two = comma != std::string_view::npos;
  if (!two) return number(inner, a);
  return number(inner.substr(0, comma), a) && number(inner.substr(comma + 1), b);
}

// The digits of a whole or decimal number kept exactly, or nullopt.
std::optional<std::string> ExactDigits(const Value& v) {
  char buf[64];
  switch (v.kind) {
    case Value::Kind::Integer:
      return std::to_string(v.integer);
    case Value::Kind::Double: {
      // Infinity and NaN have no digits a decimal column could take.
      if (!std::isfinite(v.number)) return std::nullopt;
      // The 15 significant digits a double column stores (a workbook's
      // number as Excel shows it), as the shortest digits that read back as
      // that: the source's own digits for a number read from text.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, SignificantDouble(v.number, 15), std::chars_format::fixed);
      if (ec != std::errc()) return std::nullopt;
      return std::string(buf, end);
    }
    // Text is returned unchanged; whether it is a number is left to the caller's
    // ParsePlainDecimal.
    case Value::Kind::Text:
      return std::string(v.text);
    default:
      return std::nullopt;
  }
}

std::optional<int64_t> WholeOf(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Integer:
    case Value::Kind::Boolean:
      return v.integer;
    case Value::Kind::Double:
      // Only whole doubles inside the int64 range convert; 2^63 itself is excluded because it does
      // not fit, while -2^63 does. 3.0 gives 3, 3.5 gives nullopt.
      if (v.number == std::trunc(v.number) && v.number >= -9223372036854775808.0 && v.number < 9223372036854775808.0)
        return static_cast<int64_t>(v.number);
      return std::nullopt;
    case Value::Kind::Text: {
      std::optional<PlainDecimal> d = ParsePlainDecimal(v.text);
      // Text with a fraction, or ending in a point as in "7.", is not a whole number even when the
      // fraction would be zero.
      if (!d || !d->fracPart.empty() || v.text.empty() || v.text.back() == '.') return std::nullopt;
      // With no whole digits parsed, only the exact text "0" counts, as zero.
      if (d->intPart.empty()) return v.text == "0" ? std::optional<int64_t>(0) : std::nullopt;
      int64_t n = 0;
      // from_chars must consume the whole text and fit in int64, so text past the int64 range is
      // refused rather than wrapped.
      auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
      if (ec != std::errc() || end != v.text.data() + v.text.size()) return std::nullopt;
      return n;
    }
    default:
      return std::nullopt;
  }
}

// The day-zero dates of the two spreadsheet date systems; FitValue takes a date-time falling on
// either as a bare time of day.
bool DayZero(const DateTime& d) {
  return (d.year == 1899 && d.month == 12 && d.day == 30) || (d.year == 1904 && d.month == 1 && d.day == 1);
}

// Writes "YYYY-MM-DD", "HH:MM:SS" or both joined by one blank, each part zero-padded; n counts
// what snprintf wrote, so the string ends right after it.
std::string DateText(const DateTime& d, bool date, bool time) {
  char buf[40];
  int n = 0;
  if (date) n += std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  if (date && time) buf[n++] = ' ';
  if (time)
    n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%02d:%02d:%02d", d.hour, d.minute, d.second);
  return std::string(buf, static_cast<size_t>(n));
}

std::string TextOf(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Text:
      return std::string(v.text);
    case Value::Kind::Boolean:
      // Booleans read as the words TRUE and FALSE, not as 1 and 0.
      return v.integer ? "TRUE" : "FALSE";
    case Value::Kind::DateTime:
      return DateText(v.date, true, true);
    case Value::Kind::Double: {
      char buf[40];
      // The shortest digits that read back as the same double, in to_chars' default format.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.number);
      return ec == std::errc() ? std::string(buf, end) : std::string();
    }
    case Value::Kind::Integer:
      return std::to_string(v.integer);
    // Null, like any kind not listed, gives empty text.
    case Value::Kind::Null:
      break;
  }
  return {};
}

// The returned value refers to scratch, so the next Kept into the same scratch replaces the text
// an earlier value showed.
Value Kept(std::string text, std::string& scratch) {
  scratch = std::move(text);
  return Value::OfText(scratch);
}

}  // namespace

std::optional<PlanType> ParsePlanType(std::string_view text) {
  const std::string t = Lower(text);
  using K = PlanType::Kind;
  // Plain names match exactly after Lower, so "INT" and " int " both give Int; "tinyint(1)" is its
  // own spelling and becomes Truth, not TinyInt.
  if (t == "int" || t == "integer") return PlanType{K::Int};
  if (t == "tinyint") return PlanType{K::TinyInt};
  if (t == "smallint") return PlanType{K::SmallInt};
  if (t == "bigint") return PlanType{K::BigInt};
  if (t == "double" || t == "real" || t == "float") return PlanType{K::Double};
  if (t == "date") return PlanType{K::Date};
  if (t == "time") return PlanType{K::Time};
  if (t == "datetime") return PlanType{K::DateTime};
  if (t == "tinyint(1)" || t == "boolean" || t == "bool") return PlanType{K::Truth};
  if (t == "text") return PlanType{K::Text};
  int a = 0, b = 0;
  bool two = false;
  // A decimal without a scale takes scale 0, so "numeric(10)" gives decimal(10,0); a scale above
  // the precision is refused.
  if (Sizes(t, "decimal", a, b, two) || Sizes(t, "numeric", a, b, two)) {
    if (!two) b = 0;
    if (a < 1 || a > 65 || b < 0 || b > 30 || b > a) return std::nullopt;
    return PlanType{K::Decimal, a, b};
  }
  // Only one size is allowed: "varchar(10,2)" and "varchar(0)" give nullopt.
  if (Sizes(t, "varchar", a, b, two) && !two && a >= 1 && a <= 16383)
    return PlanType{K::Varchar, 0, 0, static_cast<uint32_t>(a)};
  return std::nullopt;
}

std::string PlanTypeText(const PlanType& type) {
  using K = PlanType::Kind;
  switch (type.kind) {
    case K::TinyInt:
      return "tinyint";
    case K::SmallInt:
      return "smallint";
    case K::Int:
      return "int";
    case K::BigInt:
      return "bigint";
    case K::Double:
      return "double";
    case K::Decimal:
      return "decimal(" + std::to_string(type.precision) + "," + std::to_string(type.scale) + ")";
    case K::Date:
      return "date";
    case K::Time:
      return "time";
    case K::DateTime:
      return "datetime";
    case K::Truth:
      // The same spelling ParsePlanType reads back as Truth.
      return "tinyint(1)";
    case K::Varchar:
      return "varchar(" + std::to_string(type.length) + ")";
    case K::Text:
      return "text";
  }
  // Reached only for a kind value outside the enumerators.
  return "text";
}

int PlanTypeAdo(const PlanType& type) {
  using K = PlanType::Kind;
  switch (type.kind) {
    case K::TinyInt:
      return ado::TinyInt;
    case K::SmallInt:
      return ado::SmallInt;
    case K::Int:
      return ado::Integer;
    case K::BigInt:
      return ado::BigInt;
    case K::Double:
      return ado::Double;
    case K::DateTime:
      // DateTime goes with the ADO date code; a plain Date is sent as text below.
      return ado::Date;
    case K::Truth:
      return ado::Boolean;
    // Decimals, dates, times and text go as exact text, which MySQL reads
    // into the column's type.
    default:
      return ado::VarWChar;
  }
}

std::optional<Value> FitValue(const Value& v, const PlanType& type, std::string& scratch) {
  // Null passes for every kind, so an absent value is never refused.
  if (v.IsNull()) return v;
  using K = PlanType::Kind;
  switch (type.kind) {
    case K::TinyInt:
    case K::SmallInt:
    case K::Int:
    case K::BigInt: {
      std::optional<int64_t> n = WholeOf(v);
      if (!n) return std::nullopt;
      const int64_t limit = type.kind == K::TinyInt    ? 127
                            : type.kind == K::SmallInt ? 32767
                            : type.kind == K::Int      ? 2147483647
                                                       : std::numeric_limits<int64_t>::max();
      // Ranges are two's complement: for TinyInt 127 is the top and -128 the bottom, so 128 and
      // -129 are refused. For BigInt, -limit - 1 is the int64 minimum, so nothing WholeOf returns
      // is refused.
      if (*n > limit || *n < -limit - 1) return std::nullopt;
      return Value::OfInteger(*n);
    }
    case K::Double: {
      // A double is already what the column stores. Booleans and dates are refused.
      if (v.kind == Value::Kind::Double) return v;
      if (v.kind == Value::Kind::Integer) {
        // An integer larger than 2^53 in size is refused, since past that not every integer has an
        // exact double.
        if (std::llabs(v.integer) > (int64_t{1} << 53)) return std::nullopt;
        return Value::OfDouble(static_cast<double>(v.integer));
      }
      if (v.kind != Value::Kind::Text) return std::nullopt;
      std::optional<PlainDecimal> d = ParsePlainDecimal(v.text);
      if (!d) return std::nullopt;
      // Digits beyond 15 significant ones a double does not keep.
      std::string digits = std::string(d->intPart) + std::string(d->fracPart);
      // Counts from the first to the last non-zero digit, so leading and trailing zeros are free:
      // "1000000000000000000" counts 1, while "1234567890.1234567" counts 17 and is refused.
      const size_t first = digits.find_first_not_of('0'), last = digits.find_last_not_of('0');
      if (first != std::string::npos && last - first + 1 > 15) return std::nullopt;
      double x = 0;
      auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), x);
      if (ec != std::errc() || !std::isfinite(x)) return std::nullopt;
      return Value::OfDouble(x);
    }
    case K::Decimal: {
      // Works on digits: integers exactly, doubles as their 15 significant digits, text as it
      // stands.
      std::optional<std::string> text = ExactDigits(v);
      if (!text) return std::nullopt;
      std::optional<PlainDecimal> d = ParsePlainDecimal(*text);
      if (!d) return std::nullopt;
      std::string_view frac = d->fracPart;
      while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);  // trailing zeros are exact anyway
      // decimal(5,2) keeps three whole digits and two after the point: "123.450" gives "123.45",
      // while "1234.5" and "1.234" are refused.
      if (d->intPart.size() > static_cast<size_t>(type.precision - type.scale) ||
          frac.size() > static_cast<size_t>(type.scale))
        return std::nullopt;
      std::string out = d->negative ? "-" : "";
      // An empty whole part becomes "0", as in "0.5"; "-0" is written as "0" so the sign of zero
      // never reaches the column.
      out += d->intPart.empty() ? std::string_view("0") : d->intPart;
      if (!frac.empty()) out.append(".").append(frac);
      if (out == "-0") out = "0";
      return Kept(std::move(out), scratch);
    }
    case K::Date:
    case K::DateTime: {
      DateTime d;
      if (v.kind == Value::Kind::DateTime)
        d = v.date;
      else if (v.kind != Value::Kind::Text || !ParseIsoDateTime(v.text, d))
        return std::nullopt;
      if (type.kind == K::DateTime) return Value::OfDateTime(d);
      // A date column refuses a value with a time of day rather than drop it; midnight passes and
      // is written as date text.
      if (d.hour != 0 || d.minute != 0 || d.second != 0) return std::nullopt;
      return Kept(DateText(d, true, false), scratch);
    }
    case K::Time:
      // A date-time on a spreadsheet day zero is a time of day, and any other date-time is
      // refused. Text passes unchanged when IsTimeValue accepts it.
      if (v.kind == Value::Kind::DateTime && DayZero(v.date)) return Kept(DateText(v.date, false, true), scratch);
      if (v.kind == Value::Kind::Text && IsTimeValue(v.text)) return v;
      return std::nullopt;
    case K::Truth:
      if (v.kind == Value::Kind::Boolean) return v;
      if (v.kind == Value::Kind::Text && IsTruthWord(v.text)) return Value::OfBoolean(TruthOf(v.text));
      // Numbers count only as 0 and 1: 2 or 0.5 is refused rather than read as true.
      if (std::optional<int64_t> n = WholeOf(v); n && (*n == 0 || *n == 1)) return Value::OfBoolean(*n == 1);
      return std::nullopt;
    case K::Varchar:
    case K::Text: {
      if (v.kind == Value::Kind::Text) {
        // Byte length bounds character length, so the UTF-8 count runs only when the bytes exceed
        // the limit: 12 bytes making 6 two-byte characters fit varchar(10).
        if (type.kind == K::Varchar && v.text.size() > type.length && Utf8Length(v.text) > type.length)
          return std::nullopt;
        return v;
      }
      // Other kinds become text through TextOf and are checked by byte count.
      std::string text = TextOf(v);
      if (type.kind == K::Varchar && text.size() > type.length) return std::nullopt;
      return Kept(std::move(text), scratch);
    }
  }
  return std::nullopt;
}

std::string ShownText(std::string_view text) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Counts characters by UTF-8 lead bytes, skipping continuation bytes. On the 41st character
    // "..." replaces the rest, so a 45-character text shows its first 40 and the dots.
    if ((c & 0xC0) != 0x80 && ++chars > 40) {
      out += "...";
      break;
    }
    // Control bytes and DEL become blanks so a message stays on one line.
    out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
  }
  return out;
}

std::string ShownValue(const Value& v) {
  if (v.kind == Value::Kind::Double) {
    // Doubles show the same 15 significant digits a decimal column would be fitted from.
    if (std::optional<std::string> digits = ExactDigits(v)) return ShownText(*digits);
  }
  return ShownText(TextOf(v));
}

}  // namespace tabulift
