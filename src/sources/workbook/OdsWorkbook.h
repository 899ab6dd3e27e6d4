#pragma once

#include <gsf/gsf.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/Value.h"
#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/SharedStrings.h"
#include "sources/workbook/Workbook.h"

namespace tabulift {

class XmlCursor;

// An OpenDocument spreadsheet: an .ods package (content.xml in a zip) or a
// flat .fods document. The sheet names are read when opened; each ReadSheet
// streams the document through expat, and reading the sheets in order reads
// it once, since the reader waits where the last sheet it read ended.
//
// Every cell states its type, so no styles are read: numbers, percentages and
// currencies are numbers; dates and times are date cells with the serials
// the same cell has in an .xlsx, and dates no worksheet serial holds (before
// 1900) are ISO text; a covered cell of a merged range is read as any other
// (empty unless a value was merged over); repeated rows and cells are
// expanded only when they hold values.
class OdsWorkbook final : public Workbook {
 public:
  // zip: an .ods package (throws when it has no content.xml); or flat: the
  // whole document.
  static std::unique_ptr<OdsWorkbook> FromPackage(GsfPtr<GsfInfile> zip);
  static std::unique_ptr<OdsWorkbook> FromFlat(GsfPtr<GsfInput> flat);
  ~OdsWorkbook() override;

  std::vector<std::string> SheetNames() override;
  std::shared_ptr<MemoryRecordSet> ReadSheet(size_t index, bool header) override;

  // Where a parse of the document stands, kept while it is paused between
  // sheets.
  struct Position {
    int depth = 0;
    int spreadsheetDepth = -1;  // of office:spreadsheet, once inside it
    size_t tablesSeen = 0;
  };

 private:
  OdsWorkbook(GsfPtr<GsfInfile> zip, GsfPtr<GsfInput> flat);
  GsfPtr<GsfInput> OpenContent() const;

  GsfPtr<GsfInfile> zip_;
  GsfPtr<GsfInput> flat_;
  std::string part_;
  std::vector<std::string> names_;
  // Where the last read stopped: the stream, the parse paused at the end of
  // sheet nextSheet_ - 1.
  GsfPtr<GsfInput> stream_;
  std::unique_ptr<XmlCursor> cursor_;
  Position position_;
  size_t nextSheet_ = 0;
  SharedStrings noShared_;
  SheetBuilder::Storage storage_;
};

// The mimetype an OpenDocument spreadsheet's package names.
inline constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

// Whether the first bytes of a file are those of a flat OpenDocument
// spreadsheet (.fods).
bool LooksLikeFlatOds(std::string_view head);

// OpenDocument's date values ("2024-03-05", "2024-03-05T14:07:09.25") and
// time values (durations: "PT14H07M09S", "-PT1H", "P1DT2H"); seconds may
// carry a fraction, returned apart. Each fails on anything else.
bool ParseOdfDate(std::string_view s, DateTime& d, double& fraction);
bool ParseOdfDuration(std::string_view s, double& seconds);

}  // namespace tabulift
