#include "sources/csv/CSV.h"

#include <cerrno>
#include <new>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/FileContent.h"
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

std::unique_ptr<ByteSource> OpenTextFile(const std::string& path) {
  auto file = std::make_unique<FileByteSource>(path);
  // A file named as a workbook is never taken for delimited text: web pages
  // and XML spreadsheets saved as .xls would have their markup stored as rows.
  if (HasWorkbookExtension(path)) {
    std::string head(4096, '\0');
    head.resize(file->Read(head.data(), head.size()));
    ContentDescription content = DescribeContent(head);
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    throw Error(csv_error::WorkbookFile, "CSV",
                "The file '" + name + "' is named as a workbook but holds " + content.what +
                    ", so it is not read as delimited text: " + content.advice + ".");
  }
  return file;
}

RecordSetPtr CSV::OpenTextRecordSet() {
  long number = 0;
  std::string description;
  SetEncodingRead("");
  try {
    CsvOptions options;
    options.separator = Delimiter();
    options.header = UseFirstLineForColumnNames();
    options.encoding = Encoding();
    options.reading = Reading();
    auto recordSet = CsvRecordSet::Open(OpenTextFile(FileName()), options);
    SetEncodingRead(recordSet->Format().encoding);
    return recordSet;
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
