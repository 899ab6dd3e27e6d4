#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/MemoryRecordSet.h"
#include "sources/workbook/SheetBuilder.h"

namespace tabulift {

// An opened workbook (.xls or .xlsx): its worksheets' names in sheet order and
// each worksheet's rows as a record set. Chart, macro and dialog sheets are
// not worksheets and are left out. Failures throw tabulift::Error (see
// WorkbookError.h).
class Workbook {
 public:
  virtual ~Workbook() = default;

  virtual std::vector<std::string> SheetNames() = 0;
  // index counts the sheets of SheetNames().
  virtual std::shared_ptr<MemoryRecordSet> ReadSheet(size_t index, bool header) = 0;

  void SetMaxCellsPerSheet(uint64_t cells) { maxCells_ = cells; }

 protected:
  uint64_t maxCells_ = kDefaultMaxSheetCells;
};

// Opens a workbook file; its content, not its name, decides how it is read.
std::unique_ptr<Workbook> OpenWorkbook(const std::string& path);
// The same for a workbook held in memory (the bytes are copied).
std::unique_ptr<Workbook> OpenWorkbookFromMemory(const void* data, size_t size);

}  // namespace tabulift
