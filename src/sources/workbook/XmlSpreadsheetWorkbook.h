#pragma once

#include <gsf/gsf.h>

#include <string>
#include <vector>

#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/SharedStrings.h"
#include "sources/workbook/Workbook.h"

namespace tabulift {

// An Excel 2003 XML workbook (XML Spreadsheet, "SpreadsheetML"), as web
// applications export it, often under an .xls name. Every cell states its
// type, so no styles are read. Each ReadSheet streams the document anew and
// keeps only the cells of its sheet.
class XmlSpreadsheetWorkbook final : public Workbook {
 public:
  explicit XmlSpreadsheetWorkbook(GsfPtr<GsfInput> input);

  std::vector<std::string> SheetNames() override;
  std::shared_ptr<MemoryRecordSet> ReadSheet(size_t index, bool header) override;

 private:
  GsfPtr<GsfInput> input_;
  std::vector<std::string> names_;
  SharedStrings noShared_;
  SheetBuilder::Storage storage_;
};

// Whether the first bytes of a file are those of an Excel 2003 XML workbook.
bool LooksLikeXmlSpreadsheet(std::string_view head);

}  // namespace tabulift
