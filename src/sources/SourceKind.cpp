#include "sources/SourceKind.h"

#include <string_view>

#include "common/Error.h"
#include "sources/FileContent.h"
#include "sources/csv/CSV.h"
#include "sources/csv/CsvSniffer.h"
#include "sources/csv/FileByteSource.h"
#include "sources/workbook/Excell.h"
#include "sources/workbook/Workbook.h"

namespace tabulift {

SourceKind DetectSourceKind(const std::string& path) {
  // Read as text, a web page or an XML export saved as .xls would have its
  // markup stored as rows: the workbook reader reads it or names it.
  if (HasWorkbookExtension(path)) return SourceKind::Excel;
  char head[8] = {};
  size_t got = 0;
  try {
    // As the text reader opens it: a pipe is refused, not waited on.
    FileByteSource file(path);
    got = file.Read(head, sizeof head);
  } catch (const Error&) {
    return SourceKind::Csv;
  }
  return LooksLikeWorkbook(std::string_view(head, got)) ? SourceKind::Excel : SourceKind::Csv;
}

void CheckSourceFile(const std::string& path, SourceKind kind) {
  if (kind == SourceKind::Csv) OpenTextFile(path);
}

TextLayout DetectTextLayout(const std::string& path, const std::string& encoding, const std::string& separator,
                            const ReadingOptions& reading) {
  try {
    if (DetectSourceKind(path) != SourceKind::Csv) return {};
    std::unique_ptr<ByteSource> file = OpenTextFile(path);
    return SniffCsvLayout(*file, encoding, separator, reading);
  } catch (const std::exception&) {
    return {};
  }
}

std::unique_ptr<ISource> MakeSource(SourceKind kind, Messenger& messenger) {
  if (kind == SourceKind::Excel) return std::make_unique<Excell>(messenger);
  return std::make_unique<CSV>(messenger);
}

SourceFactory ReaderFactory(Messenger& messenger) {
  return [&messenger](SourceKind kind) { return MakeSource(kind, messenger); };
}

}  // namespace tabulift
