#include "common/SheetMap.h"

#include <algorithm>

namespace tabulift {

const std::string* SheetMap::Find(const std::string& key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  return it == entries_.end() ? nullptr : &it->second;
}

bool SheetMap::Add(const std::string& key, const std::string& item) {
  if (Exists(key)) return false;
  entries_.emplace_back(key, item);
  return true;
}

bool SheetMap::Remove(const std::string& key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

bool SheetMap::SetItem(const std::string& key, const std::string& item) {
  for (Entry& e : entries_) {
    if (e.first == key) {
      e.second = item;
      return true;
    }
  }
  return false;
}

const std::string* SheetMap::Item(const std::string& key) const { return Find(key); }

}  // namespace tabulift
