#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tabulift {

// The chosen tables: an insertion-ordered map from a source table's display
// name (key, compared exactly) to the name of its MySQL table (item).
class SheetMap {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Appends a new entry at the end; false when the key is already there.
  bool Add(const std::string& key, const std::string& item);
  // Removes the entry; false when there was none.
  bool Remove(const std::string& key);
  bool Exists(const std::string& key) const { return Find(key) != nullptr; }
  // Changes the item in place; false when the key is not there.
  bool SetItem(const std::string& key, const std::string& item);
  // The item of a key, or nullptr.
  const std::string* Item(const std::string& key) const;
  void Clear() { entries_.clear(); }

  size_t Count() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  const std::string* Find(const std::string& key) const;
  std::vector<Entry> entries_;
};

}  // namespace tabulift
