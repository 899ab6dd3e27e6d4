#pragma once

#include <string>
#include <vector>

namespace tabulift {

// The chosen tables: an insertion-ordered map from a source table's display
// name (key, compared exactly, case included) to the name of its MySQL table
// (item).
class SheetMap {
 public:
  struct Entry {
    std::string key;
    std::string item;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Appends a new entry at the end; false when the key is already there.
  bool Add(const std::string& key, const std::string& item);
  // Appends a missing key at the end, or changes a present key's item in place.
  void Set(const std::string& key, const std::string& item);
  // Removes the entry, closing the gap; false when there was none.
  bool Remove(const std::string& key);
  bool Exists(const std::string& key) const { return Find(key) != nullptr; }
  // The item of a key, or nullptr.
  const std::string* Find(const std::string& key) const;
  void Clear() { entries_.clear(); }

  size_t Count() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry>::const_iterator Position(const std::string& key) const;
  std::vector<Entry> entries_;
};

}  // namespace tabulift
