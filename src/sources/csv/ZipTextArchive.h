#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/csv/ByteSource.h"

namespace tabulift {

// Whether the first bytes are those of a zip file (an archive, or a workbook
// in a zip container).
bool LooksLikeZip(std::string_view head);

// A zip archive of text files, each file one table. Workbooks are zip files
// too: an archive that holds a workbook's parts ([Content_Types].xml, an
// OpenDocument mimetype or manifest) is not a text archive.
class ZipTextArchive {
 public:
  struct Member {
    std::string path;          // in the archive, folders joined by '/'
    std::vector<int> indices;  // child indices from the root down
  };

  // Throws tabulift::Error csv_error::BadArchive when the zip cannot be read.
  explicit ZipTextArchive(std::string path);

  // Holds a workbook's parts rather than text files.
  bool HoldsWorkbook() const { return workbook_; }
  // The files in archive order; folders and the metadata macOS archivers add
  // (__MACOSX/, ._NAME) are not files of the archive's content.
  const std::vector<Member>& Members() const { return members_; }
  // A member's bytes, read on their own (each opens the zip anew, so members
  // read on different threads share nothing). Throws tabulift::Error.
  std::unique_ptr<ByteSource> Open(size_t member) const;

 private:
  std::string path_;
  std::vector<Member> members_;
  bool workbook_ = false;
};

}  // namespace tabulift
