#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "sources/ISource.h"

namespace tabulift {

class Workbook;

// The workbook source: an Excel workbook (.xls, Excel 5.0 to 2003, or .xlsx)
// or an OpenDocument spreadsheet (.ods), one table per worksheet. Chart, macro and dialog sheets are not tables.
// Every call reads the file afresh; failures throw tabulift::Error whose
// description names the file and the reason.
class Excell : public ISource {
 public:
  // A worksheet that cannot be read fails the whole call.
  Excell() = default;
  // A worksheet that cannot be read is shown through the messenger (error
  // icon) and leaves its element null; the other worksheets are read.
  explicit Excell(Messenger& messenger) : messenger_(&messenger) {}

  // One record set per worksheet, in sheet order, each on its first row.
  // Throws when the workbook cannot be read or holds no worksheet.
  RecordSetArray GetSourceRecordSets() override;
  // The worksheet names in sheet order, exactly as the workbook holds them.
  // Throws when the workbook cannot be read.
  std::vector<std::string> GetTableNames() override;
  // Only the named worksheets are read.
  RecordSetArray GetChosenRecordSets(const std::vector<std::string>& tableNames) override;

 private:
  std::unique_ptr<Workbook> Open() const;
  RecordSetArray Read(Workbook& book, const std::vector<std::string>& names, const std::vector<size_t>& which);

  Messenger* messenger_ = nullptr;
};

}  // namespace tabulift
