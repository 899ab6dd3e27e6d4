/*
 * Opens a source file through the factory for its detected kind and turns its tables into display
 * names, either to choose tables (SelectTables) or only to list them (ListTables). SelectTables
 * reads the record sets and the names and requires the two counts to agree. It then fills the
 * sheet map with every table, or with the user's choices in their order, refusing unknown,
 * unreadable or repeated tables.
 */
#include "cli/SourceSelection.h"

#include <algorithm>

#include "common/Error.h"
#include "sources/DisplayName.h"
#include "sources/SourceKind.h"

namespace tabulift::cli {

namespace {

std::unique_ptr<ISource> OpenSource(const std::string& file, bool header, const std::string& separator,
                                    const std::string& encoding, Messenger& messenger, SourceKind& kind) {
  // kind is an out parameter because callers need it afterwards to build display names.
  kind = DetectSourceKind(file);
  auto source = MakeSource(kind, messenger);
  source->SetFileName(file);
  source->SetDelimiter(separator);
  source->SetEncoding(encoding);
  source->SetUseFirstLineForColumnNames(header);
  return source;
}

std::vector<std::string> DisplayNames(const std::vector<std::string>& tableNames, SourceKind kind) {
  std::vector<std::string> names;
  for (const std::string& n : tableNames) names.push_back(DisplayName(n, kind == SourceKind::Csv));
  return names;
}

}  // namespace

size_t SourceSelection::IndexOf(const std::string& key) const {
  // Returns displayNames.size() when the key is absent, which callers test as not found.
  return static_cast<size_t>(std::find(displayNames.begin(), displayNames.end(), key) - displayNames.begin());
}

SourceSelection SelectTables(const std::string& file, bool header, const std::string& separator,
                             const std::string& encoding, const std::vector<TableChoice>& choices,
                             Messenger& messenger) {
  SourceSelection s;
  SourceKind kind;
  s.source = OpenSource(file, header, separator, encoding, messenger, kind);
  s.recordSets = s.source->GetSourceRecordSets();
  s.displayNames = DisplayNames(s.source->GetTableNames(), kind);
  // Record sets and names come from two separate calls; differing counts would pair names with the
  // wrong rows, so they are refused.
  if (s.recordSets.size() != s.displayNames.size())
    throw Error(5, "Tabulift", "The file '" + file + "' gave a different number of tables on a second read.");
  if (s.displayNames.empty()) throw Error(5, "Tabulift", "The file '" + file + "' holds no table.");

  // A null record set marks a table the source could not read.
  auto readable = [&](size_t i) {
    if (!s.recordSets[i])  // the source has already said why
      throw Error(5, "Tabulift", "The table '" + s.displayNames[i] + "' could not be read.");
  };
  if (choices.empty()) {
    for (size_t i = 0; i < s.displayNames.size(); ++i) {
      readable(i);
      // With no choices, each table is taken with its own display name as its target.
      s.sheets.Add(s.displayNames[i], s.displayNames[i]);
    }
    return s;
  }
  for (const TableChoice& c : choices) {
    size_t i = s.IndexOf(c.sheet);
    if (i >= s.displayNames.size()) {
      std::string known;
      // Lists every table name quoted and comma-separated, e.g. 'Sheet1', 'Sheet2'.
      for (const std::string& n : s.displayNames) known += (known.empty() ? "'" : ", '") + n + "'";
      throw UsageError{"'" + file + "' has no table named '" + c.sheet + "'; its tables are " + known};
    }
    readable(i);
    // A false from sheets.Add is reported as a table chosen twice.
    if (!s.sheets.Add(c.sheet, c.target)) throw UsageError{"table '" + c.sheet + "' is chosen twice"};
  }
  return s;
}

std::vector<std::string> ListTables(const std::string& file, const std::string& separator, Messenger& messenger) {
  SourceKind kind;
  // Only names are needed here, so the header is off, the encoding is empty and no record sets are
  // read.
  auto source = OpenSource(file, false, separator, "", messenger, kind);
  // A text source names its table without opening the file.
  CheckSourceFile(file, kind);
  std::vector<std::string> names = DisplayNames(source->GetTableNames(), kind);
  if (names.empty()) throw Error(5, "Tabulift", "The file '" + file + "' holds no table.");
  return names;
}

}  // namespace tabulift::cli
