#include "sources/SourceKind.h"

#include <cstring>

#include "common/Error.h"
#include "sources/csv/CSV.h"
#include "sources/csv/FileByteSource.h"
#include "sources/workbook/Excell.h"

namespace tabulift {

SourceKind DetectSourceKind(const std::string& path) {
  static constexpr unsigned char kOle2[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  static constexpr unsigned char kZip[] = {'P', 'K', 3, 4};
  unsigned char head[8] = {};
  try {
    // As the text reader opens it: a pipe is refused, not waited on.
    FileByteSource file(path);
    if (file.Read(reinterpret_cast<char*>(head), sizeof head) < sizeof head) return SourceKind::Csv;
  } catch (const Error&) {
    return SourceKind::Csv;
  }
  if (std::memcmp(head, kOle2, sizeof kOle2) == 0 || std::memcmp(head, kZip, sizeof kZip) == 0)
    return SourceKind::Excel;
  return SourceKind::Csv;
}

void CheckSourceFile(const std::string& path, SourceKind kind) {
  if (kind == SourceKind::Csv) OpenTextFile(path);
}

std::unique_ptr<ISource> MakeSource(SourceKind kind, Messenger& messenger) {
  if (kind == SourceKind::Excel) return std::make_unique<Excell>();
  return std::make_unique<CSV>(messenger);
}

SourceFactory ReaderFactory(Messenger& messenger) {
  return [&messenger](SourceKind kind) { return MakeSource(kind, messenger); };
}

}  // namespace tabulift
