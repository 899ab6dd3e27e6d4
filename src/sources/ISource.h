#pragma once

#include <map>
#include <string>
#include <vector>

#include "records/RecordSet.h"
#include "sources/ReadingOptions.h"

namespace tabulift {

// What the wizard and the command line read a source file through, whatever
// its kind. The properties are plain values; each method call reads the
// file anew with the values current at that moment.
class ISource {
 public:
  virtual ~ISource() = default;

  bool UseFirstLineForColumnNames() const { return useFirstLineForColumnNames_; }
  void SetUseFirstLineForColumnNames(bool v) { useFirstLineForColumnNames_ = v; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string v) { fileName_ = std::move(v); }
  // A text source of several files: the ones read after FileName, each
  // file's tables after the one's before; workbooks ignore them.
  const std::vector<std::string>& MoreFileNames() const { return moreFileNames_; }
  void SetMoreFileNames(std::vector<std::string> v) { moreFileNames_ = std::move(v); }
  // How each of MoreFileNames is read, in their order, when files of one
  // source differ in separator or header; none: each as FileName is.
  const std::vector<TextReading>& MoreFileReadings() const { return moreFileReadings_; }
  void SetMoreFileReadings(std::vector<TextReading> v) { moreFileReadings_ = std::move(v); }
  const std::string& Delimiter() const { return delimiter_; }
  void SetDelimiter(std::string v) { delimiter_ = std::move(v); }
  // A text file's encoding: a name iconv knows, or empty or "auto" to let the
  // reader choose. Workbooks say their own.
  const std::string& Encoding() const { return encoding_; }
  void SetEncoding(std::string v) { encoding_ = std::move(v); }
  // How a text file's values are read; workbooks ignore it.
  const ReadingOptions& Reading() const { return reading_; }
  void SetReading(ReadingOptions v) { reading_ = std::move(v); }

  // The encoding the last GetSourceRecordSets read a text file in ("UTF-8",
  // "WINDOWS-1251"); empty for workbooks and before a text file was read.
  const std::string& EncodingRead() const { return encodingRead_; }

  // One record set per table, in the order of GetTableNames. An element is
  // null when that table could not be opened (the source has reported it).
  virtual RecordSetArray GetSourceRecordSets() = 0;
  // The names of the source's tables, index 0 first.
  virtual std::vector<std::string> GetTableNames() = 0;
  // The record sets of the named tables only (names as GetTableNames gives
  // them), in the order asked; a source of many tables reads no other. An
  // element is null when that table could not be read (the source has
  // reported it), so one damaged table does not hold the others back. Throws
  // tabulift::Error for a name the source does not have.
  virtual RecordSetArray GetChosenRecordSets(const std::vector<std::string>& tableNames);
  // Why the last GetSourceRecordSets or GetChosenRecordSets could not read a
  // table, by its name as GetTableNames gives it; tables read have no entry.
  const std::map<std::string, std::string>& ReadFailures() const { return readFailures_; }
  // Whether the table of that name (as GetTableNames gives it) takes its
  // column names from a header row.
  virtual bool NamedColumns(const std::string& tableName) const {
    (void)tableName;
    return useFirstLineForColumnNames_;
  }

 protected:
  void SetEncodingRead(std::string v) { encodingRead_ = std::move(v); }
  std::map<std::string, std::string>& ReadFailuresToSet() { return readFailures_; }

 private:
  bool useFirstLineForColumnNames_ = false;
  std::string fileName_;
  std::vector<std::string> moreFileNames_;
  std::vector<TextReading> moreFileReadings_;
  std::string delimiter_;
  std::string encoding_;
  ReadingOptions reading_;
  std::string encodingRead_;
  std::map<std::string, std::string> readFailures_;
};

// The index of `name` in `names`; throws tabulift::Error when it is not there.
size_t TableIndex(const std::vector<std::string>& names, const std::string& name);

}  // namespace tabulift
