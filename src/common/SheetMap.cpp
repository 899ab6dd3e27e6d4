/*
 * Keeps entries in a vector searched front to back, so each lookup is linear in the count and
 * order is the order keys first arrived. Keys stay unique because Add and Set append only when
 * Position finds no match.
 */
#include "common/SheetMap.h"

#include <algorithm>

namespace tabulift {

std::vector<SheetMap::Entry>::const_iterator SheetMap::Position(const std::string& key) const {
  return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
}

const std::string* SheetMap::Find(const std::string& key) const {
  auto it = Position(key);
  return it == entries_.end() ? nullptr : &it->item;
}

bool SheetMap::Add(const std::string& key, const std::string& item) {
  if (Exists(key)) return false;
  entries_.push_back({key, item});
  return true;
}

void SheetMap::Set(const std::string& key, const std::string& item) {
  auto it = Position(key);
  if (it == entries_.end())
    entries_.push_back({key, item});
  else
    entries_[static_cast<size_t>(it - entries_.begin())].item = item;
}

bool SheetMap::Remove(const std::string& key) {
  auto it = Position(key);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

}  // namespace tabulift
