/*
 * Applies the reading options to single field values: which fields count as null, numbers written
 * with a decimal comma, and dates whose day and month are numbers. Classify tries the value as a
 * number first, rewriting decimal-comma text to the plain form, and then as a date. With
 * DateOrder::Auto it parses both day-first and month-first and narrows the caller's orders bits to
 * those the value allows, leaving the column's final order to the caller.
 */
#include "sources/csv/CsvFieldRules.h"

namespace tabulift {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to `most` digits at s[p]; false when there are none or more.
bool Digits(std::string_view s, size_t& p, size_t least, size_t most, int& value) {
  // p moves on even when the read fails; callers then give up on the whole text.
  size_t start = p;
  value = 0;
  while (p < s.size() && IsDigit(s[p]) && p - start < most) value = value * 10 + (s[p++] - '0');
  // Fails when a further digit follows: "12345" read with most 4 stops before the 5 and returns
  // false.
  return p - start >= least && (p == s.size() || !IsDigit(s[p]));
}

bool ValidDate(const DateTime& d) {
  // February has 28 here; leap years are added below.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  const int days = d.month == 2 && leap ? 29 : kDays[d.month - 1];
  // Hour, minute and second are checked too; they stay 0 for text with no time.
  return d.day <= days && d.hour <= 23 && d.minute <= 59 && d.second <= 59;
}

// The decimal-comma number 1.234,56 (or 1234,56, 1,7, -1.234) written the
// plain way (1234.56); empty when the text is not such a number. Dots must
// group the integer digits by three.
std::string PlainNumber(std::string_view s) {
  std::string out;
  size_t p = 0;
  if (p < s.size() && s[p] == '-') out += s[p++];
  const size_t start = p;
  bool grouped = false;
  size_t group = 0;  // digits since the last dot
  for (; p < s.size() && (IsDigit(s[p]) || s[p] == '.'); ++p) {
    if (s[p] == '.') {
      // A dot cannot lead; the first group has 1 to 3 digits and later ones exactly 3: "1.234.567"
      // passes, "1234.567" and "12.34" do not.
      if (p == start || (grouped && group != 3) || (!grouped && group > 3)) return {};
      grouped = true;
      group = 0;
      continue;
    }
    out += s[p];
    ++group;
  }
  // Also rejects text with no digits before the comma, and a final group of other than three
  // digits, as in "1.23".
  if (p == start || (grouped && group != 3)) return {};
  if (p < s.size()) {
    // Only a comma may follow, with digits after it: "1,7" gives "1.7", "1," and "1,x" give empty.
    if (s[p] != ',' || p + 1 == s.size()) return {};
    out += '.';
    for (++p; p < s.size(); ++p) {
      if (!IsDigit(s[p])) return {};
      out += s[p];
    }
  }
  return out;
}

}  // namespace

bool ParseNumericDate(std::string_view s, DateOrder order, DateTime& date) {
  // "1/1/2000" is the shortest date, eight characters.
  if (order == DateOrder::Text || s.size() < 8 || !IsDigit(s[0])) return false;
  DateTime d;
  d.hour = d.minute = d.second = 0;
  size_t p = 0;
  // Four leading digits mark the year-first form, as in "2024-03-05".
  const bool yearFirst = s.size() > 4 && IsDigit(s[1]) && IsDigit(s[2]) && IsDigit(s[3]);
  char sep = 0;
  auto separator = [&] {
    if (p >= s.size() || (s[p] != '/' && s[p] != '.' && s[p] != '-')) return false;
    // Both separators must match: "1/2-2000" is rejected.
    if (sep && s[p] != sep) return false;
    sep = s[p++];
    return true;
  };
  if (yearFirst) {
    if (!Digits(s, p, 4, 4, d.year) || !separator() || !Digits(s, p, 1, 2, d.month) || !separator() ||
        !Digits(s, p, 1, 2, d.day))
      return false;
  } else {
    // YMD accepts only the year-first form.
    if (order == DateOrder::YMD) return false;
    int first = 0, second = 0;
    if (!Digits(s, p, 1, 2, first) || !separator() || !Digits(s, p, 1, 2, second) || !separator() ||
        !Digits(s, p, 4, 4, d.year))
      return false;
    const bool dayFirst = order == DateOrder::DMY;
    d.day = dayFirst ? first : second;
    d.month = dayFirst ? second : first;
  }
  if (p < s.size()) {
    // A time needs a space, a 1- or 2-digit hour, a colon and a 2-digit minute.
    if (s[p++] != ' ' || !Digits(s, p, 1, 2, d.hour) || p >= s.size() || s[p++] != ':' || !Digits(s, p, 2, 2, d.minute))
      return false;
    // Seconds, if present, must follow a colon and end the text.
    if (p < s.size() && (s[p++] != ':' || !Digits(s, p, 2, 2, d.second) || p != s.size())) return false;
  }
  // "31/02/2024" parses but fails here.
  if (!ValidDate(d)) return false;
  date = d;
  return true;
}

CsvFieldRules::CsvFieldRules(const ReadingOptions& options)
    : plain_(options.nullRule == NullRule::EmptyUnquoted && options.dateOrder == DateOrder::Text &&
             !options.decimalComma),
      nullRule_(options.nullRule),
      marker_(options.nullMarker),
      dateOrder_(options.dateOrder),
      decimalComma_(options.decimalComma) {}

CsvCell CsvFieldRules::Classify(std::string_view text, DateOrder order, uint8_t& orders) const {
  // With a decimal comma "1.5" is no number, as its last dot group has one digit; it then goes on
  // to the date checks.
  if (decimalComma_ && text.find_first_of(".,") != std::string_view::npos) {
    // A dot is a thousands separator here, so 1.5 is not a number.
    std::string plain = PlainNumber(text);
    if (!plain.empty()) {
      CsvCell cell = ClassifyCsvValue(plain);
      if (cell.type != CsvType::Text) return cell;
    }
  } else {
    CsvCell cell = ClassifyCsvValue(text);
    // Without a decimal comma, a number, or any value when dates are read as text, is final here.
    if (cell.type != CsvType::Text || order == DateOrder::Text) return cell;
  }
  CsvCell cell;
  if (order != DateOrder::Auto) {
    if (ParseNumericDate(text, order, cell.date)) cell.type = CsvType::DateTime;
    return cell;
  }
  DateTime dayFirst, monthFirst;
  const bool asDmy = ParseNumericDate(text, DateOrder::DMY, dayFirst);
  const bool asMdy = ParseNumericDate(text, DateOrder::MDY, monthFirst);
  if (!asDmy && !asMdy) return cell;
  // Both readings agree and the fifth character is a separator (all three sort below '0') only for
  // a year-first date, which tells nothing about the day/month order.
  const bool yearFirst = asDmy && asMdy && dayFirst == monthFirst && text.size() > 4 && text[4] < '0';
  if (!yearFirst)
    orders = static_cast<uint8_t>((orders & ((asDmy ? kDayFirst : 0) | (asMdy ? kMonthFirst : 0))) | kDayMonthSeen);
  cell.type = CsvType::DateTime;
  // The day-first reading is returned when both parse; the caller fixes the column's order later.
  cell.date = asDmy ? dayFirst : monthFirst;
  return cell;
}

}  // namespace tabulift
