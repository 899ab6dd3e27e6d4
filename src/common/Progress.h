#pragma once

#include <cstdint>

namespace tabulift {

// The two bars of a conversion: overall (one step per table) and per table
// (one step per row). Writers report through this; the default does nothing.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetOverallMaximum(int64_t) {}
  virtual void SetOverallValue(int64_t) {}
  virtual void SetTableMaximum(int64_t) {}
  virtual void SetTableValue(int64_t) {}
};

}  // namespace tabulift
