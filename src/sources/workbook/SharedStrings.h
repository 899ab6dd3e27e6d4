#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabulift {

// A workbook's shared string table (BIFF SST, xlsx sharedStrings.xml): cells
// refer to its strings by index. All text sits in one UTF-8 arena, which the
// sheets' record sets share once the table is complete.
class SharedStrings {
 public:
  SharedStrings() { ends_.push_back(0); }

  size_t Count() const { return ends_.size() - 1; }
  std::string_view Get(size_t i) const { return std::string_view(*arena_).substr(ends_[i], ends_[i + 1] - ends_[i]); }
  // The string being built is appended to Arena(); EndString() closes it.
  std::string& Arena() { return *arena_; }
  void EndString() { ends_.push_back(arena_->size()); }
  void Reserve(size_t strings) { ends_.reserve(strings + 1); }
  // The arena for record sets to refer to; it must not change afterwards.
  std::shared_ptr<const std::string> Share() const { return arena_; }

 private:
  std::shared_ptr<std::string> arena_ = std::make_shared<std::string>();
  std::vector<uint64_t> ends_;
};

}  // namespace tabulift
