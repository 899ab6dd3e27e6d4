/*
 * Builds the storage plan for one table. For each field of the record set it records the default
 * MySQL type from TableColumnTypes and a reason drawn from the field's evidence. It may also offer
 * a narrower exact type, which becomes the chosen type when bestTypes is set. The user's
 * TableChoices are applied in a fixed order: hand-typed columns, skips, renames, the map, then the
 * key. Key checks therefore see the skips and chosen types already in place. The finished plan is
 * then validated as a whole, and every broken rule throws PlanError naming the table.
 */
#include "conversion/TablePlan.h"

#include <algorithm>
#include <unordered_set>

#include "common/MySqlNames.h"
#include "records/AdoType.h"

namespace tabulift {

namespace {

// Only ASCII A to Z are lowered; every other byte, including those of UTF-8 sequences, passes
// unchanged.
std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Any varchar length and the three listed text sizes count as text, so Reason and Offered treat
// them alike.
bool IsTextType(std::string_view t) {
  return t.starts_with("varchar") || t == "text" || t == "mediumtext" || t == "longtext";
}

// Takes the first evidence that applies: boolean cells, a whole-number range, a quoted row and
// value, an empty wide-character column, or a generic phrase. For example, whole values from -3 to
// 12000 under an inferred "int" give "int: values from -3 to 12,000".
std::string Reason(const Field& f, const std::string& inferred) {
  const ColumnEvidence& e = f.Evidence;
  const std::string word = IsTextType(inferred) ? "text" : Lowered(inferred);
  if (f.Type == ado::Boolean && e.truth) return word + ": boolean cells, stored as 1 and 0";
  if (e.whole) {
    // With a non-negative least value only the upper bound is shown, e.g. "int: values up to
    // 12,000".
    if (e.least >= 0) return word + ": values up to " + GroupedNumber(e.greatest);
    return word + ": values from " + GroupedNumber(e.least) + " to " + GroupedNumber(e.greatest);
  }
  if (e.row > 0) return word + ": row " + GroupedNumber(e.row) + " holds '" + ShownText(e.value) + "'";
  // A LongestBytes of 0 in a wide-character column means no cell held any bytes.
  if (f.LongestBytes == 0 && (f.Type == ado::VarWChar || f.Type == ado::LongVarWChar))
    return word + ": the column holds no value";
  return word + ": as the source gives it";
}

// The exact narrower type the evidence allows, and why; nullopt when none.
std::optional<std::pair<PlanType, std::string>> Offered(const Field& f, const std::string& inferred) {
  // The checks run in priority order: truth, then date, time, decimal, and varchar. A column whose
  // evidence allows several gets only the first.
  const ColumnEvidence& e = f.Evidence;
  using K = PlanType::Kind;
  if (e.truth)
    return std::pair{PlanType{K::Truth}, std::string(f.Type == ado::Boolean ? "every value is a boolean cell"
                                                                            : "every value is TRUE/FALSE or yes/no")};
  if (e.dateOnly) return std::pair{PlanType{K::Date}, std::string("no value has a time of day")};
  if (e.timeOnly) return std::pair{PlanType{K::Time}, std::string("every value is a time of day")};
  const bool fractional = f.Type == ado::Double || f.Type == ado::Single;
  // A decimal is offered only to floating-point fields or to text-typed columns, never to integer
  // ones.
  if (e.decimal && (fractional || IsTextType(inferred))) {
    // For example, 4 integer digits and 2 fractional digits give decimal(6,2). The floor of 1
    // keeps the precision valid when both counts are 0.
    const uint32_t scale = e.fracDigits, precision = std::max<uint32_t>(1, e.intDigits + e.fracDigits);
    // 65 and 30 are MySQL's DECIMAL precision and scale limits; evidence beyond them offers
    // nothing.
    if (precision <= 65 && scale <= 30)
      return std::pair{PlanType{K::Decimal, static_cast<int>(precision), static_cast<int>(scale)},
                       "exact, up to " + std::to_string(e.intDigits) + " digits before the point and " +
                           std::to_string(scale) + " after"};
  }
  // Only the default varchar(255) is narrowed, to the longest value's byte count capped at
  // kVarcharLength; a longest value of 37 bytes offers varchar(37).
  if (inferred == "varchar(255)" && f.LongestBytes > 0) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(f.LongestBytes, kVarcharLength));
    return std::pair{PlanType{K::Varchar, 0, 0, n},
                     "the longest value takes " + GroupedNumber(static_cast<int64_t>(f.LongestBytes)) + " bytes"};
  }
  return std::nullopt;
}

// Matches the source name exactly and case by case; it serves both const and non-const lists.
template <typename List>
auto FindColumn(List& list, const std::string& name) {
  return std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.source == name; });
}

}  // namespace

// Inserts a comma every three digits from the right, skipping a minus sign. For -1234567 the
// digits are "-1234567" with start 1: commas go in at 5, then at 2, giving "-1,234,567". The value
// 999 is left unchanged.
std::string GroupedNumber(int64_t n) {
  std::string digits = std::to_string(n);
  const size_t start = n < 0 ? 1 : 0;
  for (size_t i = digits.size(); i > start + 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

// byHand is not tested here because a hand-chosen type always sets fitted.
bool TablePlan::Default() const {
  return !convertWhatFits && std::none_of(columns.begin(), columns.end(), [](const ColumnPlan& c) {
    return c.fitted || c.skipped || c.key || c.target != c.source;
  });
}

// Best types alone need no prior read; only hand types, keys, or convertWhatFits do.
bool TablePlan::NeedsCheck() const {
  return convertWhatFits ||
         std::any_of(columns.begin(), columns.end(), [](const ColumnPlan& c) { return c.byHand || c.key; });
}

TablePlan MakeTablePlan(const std::string& table, const RecordSet& rs, const TableChoices& choices,
                        const PlanOptions& options, ColumnFlavour flavour) {
  TablePlan plan;
  plan.convertWhatFits = options.convertWhatFits;
  const std::vector<std::string_view> types = TableColumnTypes(rs.AllFields(), flavour);
  for (int i = 0; i < rs.FieldCount(); ++i) {
    const Field& f = rs.Fields(i);
    ColumnPlan& c = plan.columns.emplace_back();
    c.source = c.target = f.Name;
    c.inferred = c.chosen = std::string(types[static_cast<size_t>(i)]);
    c.reason = Reason(f, c.inferred);
    // offered starts as the inferred type, so a column with no narrower type still shows one.
    c.offered = c.inferred;
    if (auto offered = Offered(f, c.inferred)) {
      c.offered = PlanTypeText(offered->first);
      c.offeredReason = c.offered + ": " + offered->second;
      if (options.bestTypes) {
        c.chosen = c.offered;
        c.fitted = offered->first;
      }
    }
  }

  // Looks a column up by source name. An unknown name throws with the list of all source columns,
  // e.g. "'a', 'b'".
  auto column = [&](const std::string& name) -> ColumnPlan& {
    auto it = FindColumn(plan.columns, name);
    if (it != plan.columns.end()) return *it;
    std::string known;
    for (const ColumnPlan& c : plan.columns) known += (known.empty() ? "'" : ", '") + c.source + "'";
    throw PlanError("the table '" + table + "' has no column '" + name + "'; its columns are " + known);
  };
  // Hand types come first, so the key check below judges the type the user chose. A text column
  // given varchar(40) by hand can then be a key.
  for (const auto& [name, typed] : choices.types) {
    ColumnPlan& c = column(name);
    std::optional<PlanType> type = ParsePlanType(typed);
    if (!type)
      throw PlanError("'" + typed + "' (for column '" + name +
                      "') is not a type Tabulift can give a column; use int, bigint, smallint, tinyint, double, "
                      "decimal(P,S), date, time, datetime, tinyint(1), varchar(N) or text");
    c.fitted = type;
    c.chosen = PlanTypeText(*type);
    c.byHand = true;
  }
  for (const std::string& name : choices.skipped) column(name).skipped = true;
  // Map entries are applied after names, so a map target overrides a name given to the same
  // column; an empty map target skips the column instead.
  for (const auto& [name, target] : choices.names) column(name).target = ValidMySqlName(target, name);
  for (const auto& [name, target] : choices.map) {
    ColumnPlan& c = column(name);
    if (target.empty())
      c.skipped = true;
    else
      c.target = ValidMySqlName(target, name);
  }
  std::vector<std::string> key;
  // Each key column is checked against the skips and types already applied; a duplicate is caught
  // by the key flag it set on its first mention.
  for (const std::string& name : choices.key) {
    ColumnPlan& c = column(name);
    if (c.skipped) throw PlanError("the key column '" + name + "' of table '" + table + "' is skipped");
    if (c.key) throw PlanError("the column '" + name + "' is named twice in the key of table '" + table + "'");
    if (c.chosen == "text" || c.chosen == "mediumtext" || c.chosen == "longtext")
      throw PlanError("the column '" + name + "' of table '" + table + "' is a " + c.chosen +
                      " column, which cannot be a key; give it a varchar type");
    c.key = true;
  }
  // all_of is true on an empty list, so a table with no fields throws here as well.
  if (std::all_of(plan.columns.begin(), plan.columns.end(), [](const ColumnPlan& c) { return c.skipped; }))
    throw PlanError("every column of table '" + table + "' is skipped");
  std::unordered_set<std::string> targets;
  for (const ColumnPlan& c : plan.columns) {
    if (c.skipped) continue;
    // Targets are compared in their folded form, so two names that fold alike clash; skipped
    // columns claim no name.
    if (!targets.insert(FoldedMySqlName(c.target)).second)
      throw PlanError("two columns of table '" + table + "' would both be named `" + c.target + "`");
  }
  return plan;
}

}  // namespace tabulift
