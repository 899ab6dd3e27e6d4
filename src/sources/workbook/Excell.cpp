/*
 * Reads a workbook file into record sets, one per worksheet, opening the file anew on each call.
 * Open and Read rewrap every Error so its text names the file, and Read also names the worksheet.
 * With a messenger, a failing worksheet is shown, recorded under its name and left as a null
 * element while the rest still load. Without one, the first failure is thrown.
 */
#include "sources/workbook/Excell.h"

#include "sources/workbook/Workbook.h"
#include "sources/workbook/WorkbookError.h"

namespace tabulift {

namespace {

Error InFile(const Error& e, const std::string& path) {
  std::string d = e.Description();
  // Ends the description with a full stop, unless it has one, before it is embedded in the file
  // message. The number and source are kept.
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

RecordSetArray Excell::Read(Workbook& book, const std::vector<std::string>& names, const std::vector<size_t>& which) {
  RecordSetArray sets;
  sets.reserve(which.size());
  // Cleared on each call, so the recorded failures belong to this read only.
  ReadFailuresToSet().clear();
  for (size_t i : which) {
    try {
      sets.push_back(book.ReadSheet(i, UseFirstLineForColumnNames()));
    } catch (const Error& e) {
      const Error failure =
          InFile(Error(e.Number(), e.Source(), "worksheet \"" + names[i] + "\": " + e.Description()), FileName());
      if (!messenger_) throw failure;
      messenger_->Show(failure.Description(), MessageIcon::Error);
      ReadFailuresToSet()[names[i]] = failure.Description();
      // The null keeps the positions aligned: element k still belongs to worksheet which[k].
      sets.push_back(nullptr);
    }
  }
  return sets;
}

RecordSetArray Excell::GetSourceRecordSets() {
  std::unique_ptr<Workbook> book = Open();
  const std::vector<std::string> names = book->SheetNames();
  if (names.empty()) throw InFile(WorkbookError("it holds no worksheet"), FileName());
  std::vector<size_t> all(names.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return Read(*book, names, all);
}

RecordSetArray Excell::GetChosenRecordSets(const std::vector<std::string>& tableNames) {
  std::unique_ptr<Workbook> book = Open();
  const std::vector<std::string> names = book->SheetNames();
  std::vector<size_t> which;
  // Record sets follow the order of tableNames, and a name given twice is read twice.
  for (const std::string& name : tableNames) which.push_back(TableIndex(names, name));
  return Read(*book, names, which);
}

std::vector<std::string> Excell::GetTableNames() { return Open()->SheetNames(); }

}  // namespace tabulift
