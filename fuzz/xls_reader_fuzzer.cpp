// Feeds arbitrary bytes to the BIFF reader as a workbook stream, or, when they
// start like an OLE2 file, to the whole .xls path. Any outcome but a result or
// a tabulift::Error is a bug.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/Error.h"
#include "sources/workbook/Workbook.h"
#include "sources/workbook/XlsWorkbook.h"

namespace {

void ReadEverySheet(tabulift::Workbook& book) {
  book.SetExpansionLimits(1 << 20, 1 << 26);
  const size_t sheets = book.SheetNames().size();
  for (size_t i = 0; i < sheets; ++i) {
    auto rs = book.ReadSheet(i, i % 2 == 0);
    for (; !rs->Eof(); rs->MoveNext()) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kOle[4] = {0xD0, 0xCF, 0x11, 0xE0};
  try {
    if (size >= 4 && std::memcmp(data, kOle, 4) == 0) {
      auto book = tabulift::OpenWorkbookFromMemory(data, size);
      ReadEverySheet(*book);
    } else {
      tabulift::XlsWorkbook book(std::string(reinterpret_cast<const char*>(data), size));
      ReadEverySheet(book);
    }
  } catch (const tabulift::Error&) {
  }
  return 0;
}
