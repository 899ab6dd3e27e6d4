/*
 * Keeps the entries in a vector and finds keys by linear search, so entries stay in the order they
 * were first set; a pointer from Find points into the vector and holds only until the next Set,
 * Remove or Clear.
 */
#include "wizard/SheetMap.h"

#include <algorithm>

namespace tabulift::wizard {

const std::string* SheetMap::Find(const std::string& key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  return it == entries_.end() ? nullptr : &it->item;
}

void SheetMap::Set(const std::string& key, std::string item) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (it == entries_.end())
    entries_.push_back({key, std::move(item)});
  else
    it->item = std::move(item);
}

void SheetMap::Remove(const std::string& key) {
  std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
}

}  // namespace tabulift::wizard
