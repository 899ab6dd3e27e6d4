#include "sources/csv/CSV.h"

#include <cerrno>
#include <new>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/csv/CsvRecordSet.h"
#include "sources/csv/FileByteSource.h"

namespace tabulift {

RecordSetArray CSV::GetSourceRecordSets() { return {OpenTextRecordSet()}; }

std::vector<std::string> CSV::GetTableNames() {
  // Split at the last slash, or backslash, so Windows paths work too.
  const std::string& path = FileName();
  size_t cut = path.find_last_of("/\\");
  return {cut == std::string::npos ? path : path.substr(cut + 1)};
}

RecordSetPtr CSV::OpenTextRecordSet() {
  long number = 0;
  std::string description;
  try {
    CsvOptions options;
    options.separator = Delimiter();
    options.header = UseFirstLineForColumnNames();
    return CsvRecordSet::Open(std::make_unique<FileByteSource>(FileName()), options);
  } catch (const Error& e) {
    number = e.Number();
    description = e.Description();
  } catch (const std::bad_alloc&) {
    number = ENOMEM;
    description = "Not enough memory to read the file.";
  } catch (const std::exception& e) {
    description = e.what();
  }
  if (number == csv_error::FileInUse) {
    messenger_.Show("File already in use!", MessageIcon::Error);
  } else {
    messenger_.Show(
        "Unexpected error occured while trying to open the CSV file. " + std::to_string(number) + " - " + description,
        MessageIcon::Error);
  }
  return nullptr;
}

}  // namespace tabulift
