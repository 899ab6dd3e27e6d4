/*
 * Turns a path into named tables whose bytes open on demand, and turns those tables into record
 * sets for the CSV source. OpenTextTables looks at the first four bytes: a gzip file gives one
 * table read through GzipByteSource, a zip archive that holds no workbook gives one table per
 * member, and anything else is the plain file, reopened on each open. CSV::Tables gathers the
 * tables of the main file and of the more files, pairs each with its separator and header, and
 * records each header by table name in headers_. The record-set methods open each table through
 * OpenTextRecordSet, which shows failures through the messenger and returns null instead of
 * throwing.
 */
#include "sources/csv/CSV.h"

#include <strings.h>

#include <cerrno>
#include <new>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/FileContent.h"
#include "sources/csv/CsvRecordSet.h"
#include "sources/csv/FileByteSource.h"
#include "sources/csv/GzipByteSource.h"
#include "sources/csv/ZipTextArchive.h"

namespace tabulift {

namespace {

// Split at the last slash, or backslash, so Windows paths work too.
std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  // With no slash the whole path is the name; "dir/a.csv" gives "a.csv".
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string WithoutGz(const std::string& name) {
  // The size check keeps a name that is only ".gz"; the match ignores case, so "DATA.CSV.GZ" gives
  // "DATA.CSV".
  if (name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".gz") == 0) return name.substr(0, name.size() - 3);
  return name;
}

std::unique_ptr<ByteSource> OpenPlainFile(const std::string& path) {
  auto file = std::make_unique<FileByteSource>(path);
  // A file named as a workbook is never taken for delimited text: web pages
  // and XML spreadsheets saved as .xls would have their markup stored as rows.
  if (HasWorkbookExtension(path)) {
    // Only up to the first 4096 bytes are described; the resize trims the buffer to what Read
    // returned.
    std::string head(4096, '\0');
    head.resize(file->Read(head.data(), head.size()));
    ContentDescription content = DescribeContent(head);
    // For a path with no slash, npos + 1 wraps to 0, so the whole path is the name.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    throw Error(csv_error::WorkbookFile, "CSV",
                "The file '" + name + "' is named as a workbook but holds " + content.what +
                    ", so it is not read as delimited text: " + content.advice + ".");
  }
  return file;
}

// A zip member is a table by what it holds, as a file is: a gzip member the
// text it holds, named without its ".gz"; a zip member, which would only give
// binary rows, refused by name when it is opened.
TextTable MemberTable(const std::shared_ptr<const ZipTextArchive>& archive, size_t i, const std::string& path) {
  // Copied so the lambdas below can capture it by value.
  const std::string member = archive->Members()[i].path;
  char head[4] = {};
  // The member is opened once here only for its first bytes; each open below opens it again, and
  // the shared archive is kept alive by every lambda that captures it.
  const std::string_view magic(head, archive->Open(i)->Read(head, sizeof head));
  if (LooksLikeGzip(magic))
    return {WithoutGz(BaseName(member)), [archive, i, name = member + " in " + path] {
              return std::unique_ptr<ByteSource>(std::make_unique<GzipByteSource>(archive->Open(i), name));
            }};
  // The error is thrown only when the table is opened, so the nested zip still shows up as a table
  // name.
  if (LooksLikeZip(magic))
    return {BaseName(member), [member, path]() -> std::unique_ptr<ByteSource> {
              throw Error(csv_error::BadArchive, "CSV",
                          "The zip file holds another zip file, " + member +
                              ", which is not read: unzip it and choose the files it holds: " + path);
            }};
  return {BaseName(member), [archive, i] { return archive->Open(i); }};
}

}  // namespace

std::vector<TextTable> OpenTextTables(const std::string& path) {
  // Throws here for a file named as a workbook, before any sniffing.
  std::unique_ptr<ByteSource> file = OpenPlainFile(path);
  char head[4] = {};
  // A file shorter than four bytes gives a shorter magic, and the checks judge on what was read.
  const std::string_view magic(head, file->Read(head, sizeof head));
  if (LooksLikeGzip(magic))
    return {{WithoutGz(BaseName(path)), [path] {
               // Each open reopens the path, so every call gets a fresh source from the first
               // byte.
               return std::unique_ptr<ByteSource>(std::make_unique<GzipByteSource>(OpenPlainFile(path), path));
             }}};
  if (LooksLikeZip(magic)) {
    auto archive = std::make_shared<const ZipTextArchive>(path);
    // An archive holding a workbook falls through and is offered as the plain file.
    if (!archive->HoldsWorkbook()) {
      std::vector<TextTable> tables;
      for (size_t i = 0; i < archive->Members().size(); ++i) tables.push_back(MemberTable(archive, i, path));
      return tables;
    }
  }
  // The probing handle is released; the returned table reopens the path when it is opened.
  file.reset();
  return {{BaseName(path), [path] { return OpenPlainFile(path); }}};
}

std::unique_ptr<ByteSource> OpenTextFile(const std::string& path) {
  std::vector<TextTable> tables = OpenTextTables(path);
  // A zip archive with no members yields no tables.
  if (tables.empty()) throw Error(csv_error::NoData, "CSV", "The zip file holds no file to read: " + path);
  return tables.front().open();
}

std::vector<CSV::FileTable> CSV::Tables() {
  std::vector<std::string> files{FileName()};
  files.insert(files.end(), MoreFileNames().begin(), MoreFileNames().end());
  const TextReading own{Delimiter(), UseFirstLineForColumnNames()};
  std::vector<FileTable> tables;
  headers_.clear();
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string& file = files[k];
    // File k > 0 uses MoreFileReadings()[k - 1] when there is one, else the source's own options:
    // with two more files and one reading, the second more file reads with the source's options.
    const TextReading reading = k > 0 && k - 1 < MoreFileReadings().size() ? MoreFileReadings()[k - 1] : own;
    try {
      // A failure is kept as a table whose open rethrows it, so listing never throws and the error
      // surfaces when the table is opened.
      for (TextTable& table : OpenTextTables(file)) tables.push_back({std::move(table), reading});
    } catch (const std::exception&) {
      // Its reading says why.
      tables.push_back(
          {{BaseName(file),
            [failure = std::current_exception()]() -> std::unique_ptr<ByteSource> { std::rethrow_exception(failure); }},
           reading});
    }
  }
  // emplace keeps the first entry, so of two tables with the same name the earlier one's header
  // counts.
  for (const FileTable& t : tables) headers_.emplace(t.text.name, t.reading.header);
  return tables;
}

RecordSetArray CSV::GetSourceRecordSets() {
  RecordSetArray sets;
  // Cleared so the failures and the encoding read describe only this call.
  ReadFailuresToSet().clear();
  SetEncodingRead("");
  // One element per table, null where opening failed, in the order GetTableNames gives.
  for (const FileTable& table : Tables()) sets.push_back(OpenTextRecordSet(table));
  return sets;
}

std::vector<std::string> CSV::GetTableNames() {
  std::vector<std::string> names;
  for (const FileTable& table : Tables()) names.push_back(table.text.name);
  return names;
}

RecordSetArray CSV::GetChosenRecordSets(const std::vector<std::string>& tableNames) {
  // Tables is built once here so the names and the tables share indexes.
  const std::vector<FileTable> tables = Tables();
  std::vector<std::string> names;
  for (const FileTable& table : tables) names.push_back(table.text.name);
  ReadFailuresToSet().clear();
  SetEncodingRead("");
  RecordSetArray chosen;
  // The result follows the order of tableNames, not the order of the files.
  for (const std::string& name : tableNames) chosen.push_back(OpenTextRecordSet(tables[TableIndex(names, name)]));
  return chosen;
}

bool CSV::NamedColumns(const std::string& tableName) const {
  const auto it = headers_.find(tableName);
  // An unknown name falls back to the source's own header option.
  return it != headers_.end() ? it->second : UseFirstLineForColumnNames();
}

RecordSetPtr CSV::OpenTextRecordSet(const FileTable& table) {
  // Stays 0 for exceptions other than Error and bad_alloc, so the message then reads "0 - " and
  // their text.
  long number = 0;
  std::string description;
  try {
    CsvOptions options;
    options.separator = table.reading.separator;
    options.header = table.reading.header;
    options.encoding = Encoding();
    options.reading = Reading();
    auto recordSet = CsvRecordSet::Open(table.text.open(), options);
    // Only the first record set opened since the reset sets the encoding read.
    if (EncodingRead().empty()) SetEncodingRead(recordSet->Format().encoding);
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
  // Stored by table name; a later failure under the same name replaces the earlier text.
  ReadFailuresToSet()[table.text.name] = description;
  if (number == csv_error::FileInUse) {
    messenger_.Show("File already in use!", MessageIcon::Error);
  } else {
    messenger_.Show(
        "Unexpected error occured while trying to open the CSV file. " + std::to_string(number) + " - " + description,
        MessageIcon::Error);
  }
  // The caller gets a null element for this table.
  return nullptr;
}

}  // namespace tabulift
