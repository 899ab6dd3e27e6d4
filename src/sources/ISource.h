#pragma once

#include <string>
#include <vector>

#include "records/RecordSet.h"

namespace tabulift {

// What the wizard and the command line read a source file through, whatever
// its kind. The three properties are plain values; each method call reads the
// file anew with the values current at that moment.
class ISource {
 public:
  virtual ~ISource() = default;

  bool UseFirstLineForColumnNames() const { return useFirstLineForColumnNames_; }
  void SetUseFirstLineForColumnNames(bool v) { useFirstLineForColumnNames_ = v; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string v) { fileName_ = std::move(v); }
  const std::string& Delimiter() const { return delimiter_; }
  void SetDelimiter(std::string v) { delimiter_ = std::move(v); }

  // One record set per table, in the order of GetTableNames. An element is
  // null when that table could not be opened (the source has reported it).
  virtual RecordSetArray GetSourceRecordSets() = 0;
  // The names of the source's tables, index 0 first.
  virtual std::vector<std::string> GetTableNames() = 0;

 private:
  bool useFirstLineForColumnNames_ = false;
  std::string fileName_;
  std::string delimiter_;
};

}  // namespace tabulift
