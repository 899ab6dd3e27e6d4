#pragma once

#include <memory>

#include "common/Messenger.h"
#include "sources/ISource.h"
#include "sources/csv/ByteSource.h"

namespace tabulift {

// The text file at `path`, opened as the reader reads it: it refuses what is
// no regular file (without waiting on a pipe) and a file named as a workbook.
// Throws tabulift::Error.
std::unique_ptr<ByteSource> OpenTextFile(const std::string& path);

// A delimited text file as a source: one table, named after the file. Open
// failures are shown through the messenger (error icon) and leave the single
// record-set element null; nothing is thrown to the caller.
class CSV : public ISource {
 public:
  explicit CSV(Messenger& messenger) : messenger_(messenger) {}

  // One record set, or a null element after the failure has been shown.
  RecordSetArray GetSourceRecordSets() override;
  // The file name without its folder; the file is not opened.
  std::vector<std::string> GetTableNames() override;

 private:
  RecordSetPtr OpenTextRecordSet();

  Messenger& messenger_;
};

}  // namespace tabulift
