#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "common/Messenger.h"
#include "common/SheetMap.h"
#include "sources/ISource.h"

namespace tabulift::cli {

// A source file read and the tables chosen from it, the way the wizard's
// sheet page would have them: display names, one record set per table and
// the sheet map in the order the tables were chosen.
struct SourceSelection {
  std::unique_ptr<ISource> source;
  RecordSetArray recordSets;
  std::vector<std::string> displayNames;
  SheetMap sheets;

  size_t IndexOf(const std::string& key) const;
};

// Reads FILE and picks `choices` (all tables in source order when empty).
// Throws tabulift::Error when the file cannot be read and UsageError for a
// table name the file does not have.
SourceSelection SelectTables(const std::string& file, bool header, const std::string& separator,
                             const std::string& encoding, const std::vector<TableChoice>& choices,
                             Messenger& messenger);

// The display names of the file's tables, without reading their rows. Throws
// tabulift::Error when the file cannot be read or holds no table.
std::vector<std::string> ListTables(const std::string& file, const std::string& separator, Messenger& messenger);

}  // namespace tabulift::cli
