#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/Unicode.h"
#include "sources/workbook/CellFormats.h"
#include "sources/workbook/SharedStrings.h"
#include "sources/workbook/Workbook.h"

namespace tabulift {

// An Excel 97-2003 (BIFF8) or Excel 5.0/95 (BIFF5) workbook, read from its
// Workbook or Book stream (already taken out of the OLE2 container). The
// workbook globals are parsed up front; a worksheet when it is read.
class XlsWorkbook final : public Workbook {
 public:
  // Throws for a stream that is no BIFF5/8 workbook, is password-protected
  // or is damaged.
  explicit XlsWorkbook(std::string stream);
  // The same for bytes owned elsewhere (a mapped file): keepAlive holds them.
  XlsWorkbook(std::string_view stream, std::shared_ptr<const void> keepAlive);
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;

  std::vector<std::string> SheetNames() override;
  std::shared_ptr<MemoryRecordSet> ReadSheet(size_t index, bool header) override;

  int BiffVersion() const { return biff_; }

 private:
  struct Sheet {
    std::string name;
    uint32_t offset;  // of the sheet's BOF record in the stream
  };

  void ParseGlobals();
  void ParseSharedStrings();
  bool IsWorksheet(uint8_t sheetType, uint32_t offset) const;
  void AppendByteString(std::string& out, const uint8_t* bytes, size_t count) const;

  std::string owned_;
  std::shared_ptr<const void> keepAlive_;
  std::string_view stream_;
  SheetBuilder::Storage storage_;  // reused from sheet to sheet
  int biff_ = 8;
  bool date1904_ = false;
  CellFormats formats_;
  SharedStrings sst_;
  std::vector<std::string_view> sstRecords_;  // SST and its CONTINUEs, parsed on the first ReadSheet
  bool sstParsed_ = false;
  mutable CodepageDecoder codepage_;
  std::vector<Sheet> sheets_;
};

}  // namespace tabulift
