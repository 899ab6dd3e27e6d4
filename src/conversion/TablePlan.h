#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "conversion/PlanType.h"
#include "mysql/dialect/ColumnType.h"
#include "records/RecordSet.h"

namespace tabulift {

// What the user asks of one table's columns, each named by its source
// column name.
struct TableChoices {
  std::vector<std::pair<std::string, std::string>> types;  // column, type as typed
  std::vector<std::string> skipped;
  std::vector<std::string> key;                            // in key order
  std::vector<std::pair<std::string, std::string>> names;  // column, target column name
  // Into an existing table: column, the table's column it goes to instead of
  // the one of its own name; an empty target leaves the column out. A table
  // that is created takes the targets as column names.
  std::vector<std::pair<std::string, std::string>> map;

  bool Empty() const { return types.empty() && skipped.empty() && key.empty() && names.empty() && map.empty(); }
};

// Choices for every table of a run.
struct PlanOptions {
  bool bestTypes = false;        // every column gets the exact narrower type its values allow
  bool convertWhatFits = false;  // a value a chosen type cannot take is stored as NULL and counted
};

// One source column in the plan.
struct ColumnPlan {
  std::string source;    // its name in the source
  std::string target;    // the MySQL column it goes to
  std::string inferred;  // what the default mapping makes of it ("int", "varchar(255)")
  std::string reason;    // why: "text: row 18,442 holds 'N/A'"
  std::string offered;   // the exact narrower type its values allow; the inferred one when none
  std::string offeredReason;
  std::string chosen;  // what it gets
  // The type the values are fitted to when it is not the inferred one (by
  // hand or best types); nullopt: values pass as read.
  std::optional<PlanType> fitted;
  bool byHand = false;  // chosen by the user: every value is checked before the run
  bool skipped = false;
  bool key = false;
};

// How a table's columns are stored: computed from the source's full reading
// and the user's choices, cheap to show.
struct TablePlan {
  std::vector<ColumnPlan> columns;
  bool convertWhatFits = false;

  // Output exactly as without a plan.
  bool Default() const;
  // The data must be read once before the run: a type chosen by hand, a key,
  // or values to count.
  bool NeedsCheck() const;
};

// A choice that does not fit the table: an unknown column, a type MySQL does
// not know, a skipped key column, two columns with one name.
class PlanError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Throws PlanError. `table` names the table in messages.
TablePlan MakeTablePlan(const std::string& table, const RecordSet& rs, const TableChoices& choices,
                        const PlanOptions& options, ColumnFlavour flavour);

// "18,442": counts in messages.
std::string GroupedNumber(int64_t n);

}  // namespace tabulift
