#include "sources/workbook/Excell.h"

#include "sources/workbook/Workbook.h"
#include "sources/workbook/WorkbookError.h"

namespace tabulift {

namespace {

Error InFile(const Error& e, const std::string& path) {
  std::string d = e.Description();
  if (!d.empty() && d.back() != '.') d += '.';
  return Error(e.Number(), e.Source(), "Cannot read the workbook \"" + path + "\": " + d);
}

}  // namespace

std::unique_ptr<Workbook> Excell::Open() const {
  try {
    return OpenWorkbook(FileName());
  } catch (const Error& e) {
    throw InFile(e, FileName());
  }
}

RecordSetArray Excell::GetSourceRecordSets() {
  std::unique_ptr<Workbook> book = Open();
  try {
    const std::vector<std::string> names = book->SheetNames();
    if (names.empty()) throw WorkbookError("it holds no worksheet");
    RecordSetArray sets;
    sets.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      try {
        sets.push_back(book->ReadSheet(i, UseFirstLineForColumnNames()));
      } catch (const Error& e) {
        throw Error(e.Number(), e.Source(), "worksheet \"" + names[i] + "\": " + e.Description());
      }
    }
    return sets;
  } catch (const Error& e) {
    throw InFile(e, FileName());
  }
}

std::vector<std::string> Excell::GetTableNames() { return Open()->SheetNames(); }

}  // namespace tabulift
