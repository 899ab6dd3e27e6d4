/*
 * Reads a source file into a TableSelection and keeps its chosen list and sheet map in step.
 * SelectTables opens the source as its detected kind and reads either every table or only the
 * named ones. It records a reason for each table that came back without records, then chooses
 * tables and attaches their column choices. Each edit to chosen_ ends with SyncMap, which rebuilds
 * the map so its order follows the chosen order. ListTables asks the source only for table names.
 */
#include "conversion/TableSelection.h"

#include <algorithm>
#include <memory>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/DisplayName.h"
#include "sources/SourceKind.h"

namespace tabulift {

namespace {

// The chosen table of a source table, or null; const or not as `chosen` is.
template <typename Chosen>
auto* FindChosen(Chosen& chosen, const std::string& source) {
  // Comparison is exact and the first match wins; Choose keeps names unique, so there is at most
  // one.
  auto it = std::find_if(chosen.begin(), chosen.end(), [&](const ChosenTable& c) { return c.source == source; });
  return it == chosen.end() ? nullptr : &*it;
}

}  // namespace

const ChosenTable* TableSelection::Find(const std::string& source) const { return FindChosen(chosen_, source); }

// Copies the source table's record pointer, header flag, unreadable reason and column choices as
// they stand at this moment.
bool TableSelection::Choose(size_t index, const std::string& target) {
  const SourceTable& t = tables_.at(index);
  // A name already chosen is refused before anything changes, so the earlier target stays.
  if (Find(t.name)) return false;
  chosen_.push_back({t.name, target, t.records, t.namedColumns, t.unreadable, t.choices});
  SyncMap();
  return true;
}

void TableSelection::ChooseAll() {
  // The false from an already-chosen table is ignored, so earlier choices keep their targets and
  // the rest are appended in source order.
  for (size_t i = 0; i < tables_.size(); ++i) Choose(i, tables_[i].name);
}

void TableSelection::Rename(size_t index, const std::string& target) {
  if (ChosenTable* c = FindChosen(chosen_, tables_.at(index).name)) {
    c->target = target;
    SyncMap();
  } else {
    Choose(index, target);
  }
}

void TableSelection::Drop(size_t index) {
  const std::string& name = tables_.at(index).name;
  // The source table's choices stay in tables_, so choosing it again later brings them back.
  std::erase_if(chosen_, [&](const ChosenTable& c) { return c.source == name; });
  SyncMap();
}

void TableSelection::SetColumnChoices(size_t index, TableChoices choices) {
  SourceTable& t = tables_.at(index);
  t.choices = std::move(choices);
  // Stored on the source table first, then copied into the chosen entry when there is one, so the
  // two stay equal.
  if (ChosenTable* c = FindChosen(chosen_, t.name)) c->choices = t.choices;
}

void TableSelection::SyncMap() {
  // The map is cleared and refilled rather than patched, so a drop or rename can never leave a
  // stale entry.
  map_.Clear();
  for (const ChosenTable& c : chosen_) map_.Add(c.source, c.target);
}

namespace {

std::unique_ptr<ISource> OpenSource(const std::string& file, bool header, const std::string& separator,
                                    const std::string& encoding, const ReadingOptions& reading, Messenger& messenger,
                                    SourceKind& kind) {
  // kind is an out parameter, set before the source is made. Every setter runs before any table is
  // read.
  kind = DetectSourceKind(file);
  auto source = MakeSource(kind, messenger);
  source->SetFileName(file);
  source->SetDelimiter(separator);
  source->SetEncoding(encoding);
  source->SetUseFirstLineForColumnNames(header);
  source->SetReading(reading);
  return source;
}

// Why the source could not read a table, as it said it.
std::string UnreadableReason(const ISource& source, const std::string& tableName, const std::string& displayName) {
  const auto& failures = source.ReadFailures();
  // The source's own message is keyed by the raw table name; the fallback uses the display name.
  if (auto it = failures.find(tableName); it != failures.end()) return it->second;
  return "The table '" + displayName + "' could not be read.";
}

std::vector<std::string> DisplayNames(const std::vector<std::string>& tableNames, SourceKind kind) {
  std::vector<std::string> names;
  // DisplayName is told only whether the source is CSV.
  for (const std::string& n : tableNames) names.push_back(DisplayName(n, kind == SourceKind::Csv));
  return names;
}

}  // namespace

TableSelection SelectTables(const std::string& file, bool header, const std::string& separator,
                            const std::string& encoding, const std::vector<TableChoice>& choices, Messenger& messenger,
                            const ReadingOptions& reading) {
  SourceKind kind;
  auto source = OpenSource(file, header, separator, encoding, reading, messenger, kind);
  const std::vector<std::string> tableNames = source->GetTableNames();
  const std::vector<std::string> names = DisplayNames(tableNames, kind);
  // An empty file is refused before any records are read.
  if (names.empty()) throw Error(error_kind::InvalidArgument, "Tabulift", "The file '" + file + "' holds no table.");
  // Compares display names and returns names.size() when a name is absent; callers treat that
  // value as not found.
  auto indexOf = [&](const std::string& name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };

  // Only the tables asked for are read: a workbook's other sheets may be
  // large, or damaged.
  RecordSetArray recordSets(names.size());
  if (choices.empty()) {
    recordSets = source->GetSourceRecordSets();
    // Both reads come from the same source, so their table counts must agree for the positions
    // below to line up.
    if (recordSets.size() != names.size())
      throw Error(error_kind::InvalidArgument, "Tabulift",
                  "The file '" + file + "' gave a different number of tables on a second read.");
  } else {
    std::vector<size_t> wanted;
    for (const TableChoice& c : choices) {
      const size_t i = indexOf(c.sheet);
      // Unknown and repeated names are quietly dropped here; the choosing loop below reports them.
      if (i < names.size() && std::find(wanted.begin(), wanted.end(), i) == wanted.end()) wanted.push_back(i);
    }
    std::vector<std::string> wantedNames;
    for (size_t i : wanted) wantedNames.push_back(tableNames[i]);
    const RecordSetArray read = source->GetChosenRecordSets(wantedNames);
    // Results are paired with the wanted tables by position. If fewer come back, the remaining
    // entries keep their empty values and are marked unreadable below.
    for (size_t k = 0; k < wanted.size() && k < read.size(); ++k) recordSets[wanted[k]] = read[k];
  }

  std::vector<SourceTable> tables;
  for (size_t i = 0; i < names.size(); ++i) {
    // The header flag becomes namedColumns for every table.
    tables.push_back({names[i], recordSets[i], header});
    // Tables that were not asked for also lack records, so they get a reason too, though they are
    // never chosen.
    if (!recordSets[i]) tables.back().unreadable = UnreadableReason(*source, tableNames[i], names[i]);
  }
  TableSelection selection(std::move(tables));
  selection.encodingRead_ = source->EncodingRead();
  if (choices.empty()) {
    selection.ChooseAll();
  } else {
    for (const TableChoice& c : choices) {
      const size_t i = indexOf(c.sheet);
      if (i >= names.size()) {
        std::string known;
        for (const std::string& n : names) known += (known.empty() ? "'" : ", '") + n + "'";
        throw TableChoiceError("'" + file + "' has no table named '" + c.sheet + "'; its tables are " + known);
      }
      // The unknown-name check runs first, so only a name the file has can be reported as chosen
      // twice.
      if (!selection.Choose(i, c.target)) throw TableChoiceError("table '" + c.sheet + "' is chosen twice");
      selection.SetColumnChoices(i, c.columns);
    }
  }
  // Nothing to convert when no chosen table could be read.
  const auto& chosen = selection.Chosen();
  // At least one table is chosen by this point, so front() is valid; the message names only the
  // first chosen table.
  if (std::none_of(chosen.begin(), chosen.end(), [](const ChosenTable& c) { return c.records != nullptr; }))
    throw Error(error_kind::InvalidArgument, "Tabulift",
                "The table '" + chosen.front().source + "' could not be read.");
  return selection;
}

std::vector<std::string> ListTables(const std::string& file, const std::string& separator, Messenger& messenger) {
  SourceKind kind;
  // Listing needs no header, encoding or reading options.
  auto source = OpenSource(file, false, separator, "", {}, messenger, kind);
  // A text source names its table without opening the file.
  CheckSourceFile(file, kind);
  std::vector<std::string> names = DisplayNames(source->GetTableNames(), kind);
  if (names.empty()) throw Error(error_kind::InvalidArgument, "Tabulift", "The file '" + file + "' holds no table.");
  return names;
}

}  // namespace tabulift
