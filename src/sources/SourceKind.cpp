#include "sources/SourceKind.h"

#include <strings.h>

#include <string_view>

#include "common/Error.h"
#include "sources/FileContent.h"
#include "sources/csv/CSV.h"
#include "sources/csv/CsvSniffer.h"
#include "sources/csv/FileByteSource.h"
#include "sources/csv/ZipTextArchive.h"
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
  const std::string_view magic(head, got);
  if (!LooksLikeWorkbook(magic)) return SourceKind::Csv;
  // A zip of text files is read as text. A damaged zip is left to the
  // workbook reader, which says what is wrong with it, unless its name says
  // it is an archive.
  if (LooksLikeZip(magic)) {
    try {
      if (!ZipTextArchive(path).HoldsWorkbook()) return SourceKind::Csv;
    } catch (const Error&) {
      if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".zip") == 0) return SourceKind::Csv;
    }
  }
  return SourceKind::Excel;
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

TextReading ChooseTextReading(const std::string& path, const std::string& encoding, const std::string& separator,
                              std::optional<bool> header, const ReadingOptions& reading, const std::string& fallback,
                              TextLayout* shown) {
  const TextLayout layout = DetectTextLayout(path, encoding, separator, reading);
  if (shown) *shown = layout;
  TextReading chosen{separator, header.value_or(layout.header)};
  if (chosen.separator.empty()) chosen.separator = layout.separator.empty() ? fallback : layout.separator;
  return chosen;
}

std::unique_ptr<ISource> MakeSource(SourceKind kind, Messenger& messenger) {
  if (kind == SourceKind::Excel) return std::make_unique<Excell>(messenger);
  return std::make_unique<CSV>(messenger);
}

SourceFactory ReaderFactory(Messenger& messenger) {
  return [&messenger](SourceKind kind) { return MakeSource(kind, messenger); };
}

}  // namespace tabulift
