#include "sources/SourceKind.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

#include "common/Error.h"
#include "sources/csv/CSV.h"
#include "sources/workbook/Excell.h"
#include "sources/workbook/Workbook.h"

namespace tabulift {

namespace {

// Read as CSV, a web page or an XML export saved as .xls stores its markup
// as rows: a workbook's name always means the workbook reader, which reads
// what it can and names what it cannot.
bool HasWorkbookExtension(const std::string& path) {
  static constexpr std::array<std::string_view, 8> kExtensions = {".xls", ".xlsx", ".xlsm", ".xlsb",
                                                                  ".xlt", ".xltx", ".xltm", ".xlw"};
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

}  // namespace

SourceKind DetectSourceKind(const std::string& path) {
  if (HasWorkbookExtension(path)) return SourceKind::Excel;
  char head[8] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  return LooksLikeWorkbook(std::string_view(head, static_cast<size_t>(in.gcount()))) ? SourceKind::Excel
                                                                                     : SourceKind::Csv;
}

std::unique_ptr<ISource> MakeSource(SourceKind kind, Messenger& messenger) {
  if (kind == SourceKind::Excel) return std::make_unique<Excell>(messenger);
  return std::make_unique<CSV>(messenger);
}

SourceFactory ReaderFactory(Messenger& messenger) {
  return [&messenger](SourceKind kind) { return MakeSource(kind, messenger); };
}

}  // namespace tabulift
