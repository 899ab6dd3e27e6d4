#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "common/SheetMap.h"
#include "conversion/TablePlan.h"
#include "records/RecordSet.h"
#include "sources/ReadingOptions.h"

namespace tabulift {

// A table of a source as read: its display name and its record set (null
// when the source could not open it and has said why).
struct SourceTable {
  std::string name;
  RecordSetPtr records;
  // Its column names come from a header row, not F1..Fn: merging matches
  // them to a table's columns by name.
  bool namedColumns = false;
  std::string unreadable{};  // why records is null, as the source said it
  TableChoices choices{};    // how its columns are stored once it is chosen
};

// One table chosen for a run: the display name of its source table, the
// MySQL table it goes to, and that source table's own record set.
// A table whose source could not read it (a damaged sheet) may be chosen
// too: the run reports it as failed, with the reason, and converts the others.
struct ChosenTable {
  std::string source;
  std::string target;
  RecordSetPtr records;
  bool namedColumns = false;  // as its source table's
  std::string unreadable{};   // as its source table's
  TableChoices choices{};     // how its columns are stored
};

// A table asked for by name, into a MySQL table of the given name.
struct TableChoice {
  std::string sheet;
  std::string target;
  TableChoices columns{};  // how this table's columns are stored
};

// A choice the source cannot satisfy: a name it does not have, or a table
// chosen twice. The user's mistake, not a failure of the file.
class TableChoiceError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The tables of one read of a source, in source order, and the ones chosen
// from them, in the order chosen. A table is chosen at most once (names are
// compared exactly); each chosen table carries its own source table's record
// set from the moment it is chosen. Map() shows the same choices as the sheet
// map, display name to target name.
class TableSelection {
 public:
  TableSelection() = default;
  explicit TableSelection(std::vector<SourceTable> tables) : tables_(std::move(tables)) {}

  const std::vector<SourceTable>& Tables() const { return tables_; }
  const std::vector<ChosenTable>& Chosen() const { return chosen_; }
  const SheetMap& Map() const { return map_; }
  // The encoding a text source was read in ("UTF-8", "WINDOWS-1251"); empty
  // for workbooks and for selections not read by SelectTables.
  const std::string& EncodingRead() const { return encodingRead_; }
  // The chosen table of that source table, or null.
  const ChosenTable* Find(const std::string& source) const;

  // Appends source table `index` under `target`; false when a table of its
  // name is chosen already, which then stays as it was.
  bool Choose(size_t index, const std::string& target);
  // Every table under its own name, in source order.
  void ChooseAll();
  // Gives source table `index` the target, in place when it is chosen,
  // else by choosing it.
  void Rename(size_t index, const std::string& target);
  // Leaves source table `index` out; the later choices close the gap.
  void Drop(size_t index);
  // How the columns of source table `index` are stored, chosen or not; kept
  // over a Drop and a Choose again.
  void SetColumnChoices(size_t index, TableChoices choices);

 private:
  void SyncMap();
  friend TableSelection SelectTables(const std::string&, bool, const std::string&, const std::string&,
                                     const std::vector<TableChoice>&, Messenger&, const ReadingOptions&);

  std::vector<SourceTable> tables_;
  std::vector<ChosenTable> chosen_;
  SheetMap map_;
  std::string encodingRead_;
};

// Reads FILE as its first bytes show (workbook or delimited text; `encoding`
// a text file's, empty or "auto" to let the reader choose) and chooses
// `choices` in their order, or every table in source order when there are
// none; a text file's values are read as `reading` says. A chosen table the
// source cannot read (it has said why) stays chosen with the reason, so that
// the others still convert. Throws tabulift::Error when the file or every
// chosen table cannot be read, TableChoiceError for a name the file does not
// have or a table chosen twice.
TableSelection SelectTables(const std::string& file, bool header, const std::string& separator,
                            const std::string& encoding, const std::vector<TableChoice>& choices, Messenger& messenger,
                            const ReadingOptions& reading = {});

// The display names of FILE's tables, without reading their rows. Throws
// tabulift::Error when the file cannot be read or holds no table.
std::vector<std::string> ListTables(const std::string& file, const std::string& separator, Messenger& messenger);

}  // namespace tabulift
