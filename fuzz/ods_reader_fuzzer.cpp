// Feeds arbitrary bytes to the OpenDocument reader as the content.xml of an
// .ods package: the sheet names are found, every sheet is read in order and
// the first once more (a fresh parse). Any outcome but a result or a
// tabulift::Error is a bug.
#include <gsf/gsf.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ZipPackage.h"
#include "common/Error.h"
#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/Workbook.h"

namespace {

std::string Package(std::string_view content) {
  return fuzz::ZipPackage([&](GsfOutfile* zip) {
    fuzz::AddPart(zip, "mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    fuzz::AddPart(zip, "content.xml", content);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tabulift::EnsureGsfInitialised();
  std::string zip = Package(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    auto book = tabulift::OpenWorkbookFromMemory(zip.data(), zip.size());
    book->SetExpansionLimits(1 << 20, 1 << 26);
    const size_t sheets = book->SheetNames().size();
    for (size_t i = 0; i < sheets; ++i) book->ReadSheet(i, true);
    if (sheets > 0) book->ReadSheet(0, false);
  } catch (const tabulift::Error&) {
  }
  return 0;
}
