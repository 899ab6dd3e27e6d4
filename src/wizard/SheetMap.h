#pragma once

#include <string>
#include <vector>

namespace tabulift::wizard {

// The chosen source tables, in the order they were chosen: the display name
// of a source table (compared exactly, case included) to the name of its
// MySQL table. Setting a missing key appends it; setting a present key
// changes its item in place; removing a key closes the gap.
class SheetMap {
 public:
  struct Entry {
    std::string key;
    std::string item;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  bool Exists(const std::string& key) const { return Find(key) != nullptr; }
  // The item of `key`, or null when the map lacks it.
  const std::string* Find(const std::string& key) const;
  void Set(const std::string& key, std::string item);
  void Remove(const std::string& key);
  void Clear() { entries_.clear(); }

  size_t Count() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace tabulift::wizard
