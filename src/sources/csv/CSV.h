#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "sources/ISource.h"
#include "sources/csv/ByteSource.h"

namespace tabulift {

// The text file at `path`, opened as the reader reads it: it refuses what is
// no regular file (without waiting on a pipe) and a file named as a workbook.
// Throws tabulift::Error.
// A gzip file reads as the text it holds; a zip archive of text files as its
// first file. Throws tabulift::Error.
std::unique_ptr<ByteSource> OpenTextFile(const std::string& path);

// The tables a text file holds, each with a way to open its bytes: the file
// itself, named after it; the text a gzip file holds, named after the file
// less its ".gz"; or each file of a zip archive of text files, named after
// the file in the archive, less its folders (a gzip file in the archive as
// the text it holds; a zip file in it is a table whose opening says it is not read). Throws tabulift::Error when the
// file cannot be opened or the archive read.
struct TextTable {
  std::string name;
  std::function<std::unique_ptr<ByteSource>()> open;
};
std::vector<TextTable> OpenTextTables(const std::string& path);

// A delimited text file as a source: one table, named after the file (or one
// per file of a zip archive, see OpenTextTables), and as many more as it is
// given more files, each read with the source's options or, where it has
// them, its own separator and header (MoreFileReadings). Open failures are shown
// through the messenger (error icon) and leave that record-set element null;
// nothing is thrown to the caller.
class CSV : public ISource {
 public:
  explicit CSV(Messenger& messenger) : messenger_(messenger) {}

  // One record set, or a null element after the failure has been shown.
  RecordSetArray GetSourceRecordSets() override;
  // The file name without its folder (see OpenTextTables); a file that
  // cannot be opened still has its name, and its reading says why.
  std::vector<std::string> GetTableNames() override;
  RecordSetArray GetChosenRecordSets(const std::vector<std::string>& tableNames) override;
  bool NamedColumns(const std::string& tableName) const override;

 private:
  struct FileTable {
    TextTable text;
    TextReading reading;  // of the file it is in
  };
  RecordSetPtr OpenTextRecordSet(const FileTable& table);
  // The tables of the file and of the more files; a file that cannot be
  // opened is one table whose opening throws why.
  std::vector<FileTable> Tables();

  Messenger& messenger_;
  // Each table's header, by name, as the last Tables() gave it.
  std::map<std::string, bool> headers_;
};

}  // namespace tabulift
