#pragma once

#include <gsf/gsf.h>

#include <string>
#include <vector>

#include "sources/workbook/CellFormats.h"
#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/SharedStrings.h"
#include "sources/workbook/Workbook.h"

namespace tabulift {

// An Excel 2007+ workbook (Office Open XML, transitional or strict) read from
// its zip package. Names and order come from workbook.xml and its
// relationships when opened; shared strings and styles are loaded on the first
// ReadSheet; each sheet is streamed through expat when read.
class XlsxWorkbook final : public Workbook {
 public:
  // Throws when the package holds no spreadsheet or an .xlsb one.
  explicit XlsxWorkbook(GsfPtr<GsfInfile> zip);

  std::vector<std::string> SheetNames() override;
  std::shared_ptr<MemoryRecordSet> ReadSheet(size_t index, bool header) override;

 private:
  struct Sheet {
    std::string name;
    std::string part;
  };

  GsfPtr<GsfInput> OpenPart(const std::string& path) const;
  void LoadSharedParts();

  GsfPtr<GsfInfile> zip_;
  std::vector<Sheet> sheets_;
  bool date1904_ = false;
  std::string sharedStringsPart_;
  std::string stylesPart_;
  bool sharedLoaded_ = false;
  SharedStrings sst_;
  CellFormats formats_;
  SheetBuilder::Storage storage_;  // reused from sheet to sheet
};

// Replaces OOXML's _xHHHH_ escapes (characters XML cannot carry, such as a
// carriage return as _x000D_) in s from position from on.
void DecodeOoxmlEscapes(std::string& s, size_t from = 0);

}  // namespace tabulift
