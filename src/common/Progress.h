#pragma once

#include <cstdint>
#include <string>

namespace tabulift {

// The two bars of a conversion: overall (one step per table) and per table
// (one step per row). Writers report through this; the default does nothing.
// The table being written and the rows of the whole run let a front-end say
// what is happening and how long is left.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetOverallMaximum(int64_t) {}
  virtual void SetOverallValue(int64_t) {}
  virtual void SetTableMaximum(int64_t) {}
  virtual void SetTableValue(int64_t) {}
  // The rows of every table of the run together, told before the first table.
  virtual void SetTotalRows(int64_t) {}
  // A table begins: the MySQL table it goes to and its rows.
  virtual void BeginTable(const std::string& /*table*/, int64_t /*rows*/) {}
};

}  // namespace tabulift
