#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/MemoryRecordSet.h"
#include "sources/workbook/SheetBuilder.h"

namespace tabulift {

// An opened workbook (.xls, .xlsx, .ods): its worksheets' names in sheet order and
// each worksheet's rows as a record set. Chart, macro and dialog sheets are
// not worksheets and are left out. Failures throw tabulift::Error (see
// WorkbookError.h).
class Workbook {
 public:
  virtual ~Workbook() = default;

  virtual std::vector<std::string> SheetNames() = 0;
  // index counts the sheets of SheetNames().
  virtual std::shared_ptr<MemoryRecordSet> ReadSheet(size_t index, bool header) = 0;

  // What all sheets read from this object may expand to together.
  void SetExpansionLimits(uint64_t cells, uint64_t textBytes) { budget_ = ExpansionBudget(cells, textBytes); }

 protected:
  ExpansionBudget budget_;
};

// Whether the first bytes of a file are those of a binary workbook: an OLE2
// or zip container, or a BIFF stream of any Excel version (IsBareBiff).
bool LooksLikeWorkbook(std::string_view head);
bool IsBareBiff(std::string_view head);

// Opens a workbook file; its content, not its name, decides how it is read:
// .xls (BIFF5/8), .xlsx, OpenDocument (.ods, flat .fods) or Excel 2003 XML.
// Web pages, other text and Excel 2.x-4.0 files are refused, naming what
// they are.
std::unique_ptr<Workbook> OpenWorkbook(const std::string& path);
// The same for a workbook held in memory (the bytes are copied).
std::unique_ptr<Workbook> OpenWorkbookFromMemory(const void* data, size_t size);

}  // namespace tabulift
