#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/MemoryRecordSet.h"
#include "sources/workbook/SharedStrings.h"

namespace tabulift {

// What the sheets read from one workbook may expand to in memory, all
// together: a small file can describe a vast data area, and a zip can pack
// gigabytes of cells into kilobytes. Each sheet read takes its share; going
// past the limits throws tabulift::Error naming them.
class ExpansionBudget {
 public:
  static constexpr uint64_t kDefaultCells = 100'000'000;  // 16 bytes each in a record set
  static constexpr uint64_t kDefaultTextBytes = uint64_t{2} << 30;

  explicit ExpansionBudget(uint64_t cells = kDefaultCells, uint64_t textBytes = kDefaultTextBytes)
      : maxCells_(cells), maxText_(textBytes), cellsLeft_(cells), textLeft_(textBytes) {}

  uint64_t MaxCells() const { return maxCells_; }
  // Throws unless this many more cells or bytes of text fit.
  void CheckCells(uint64_t cells) const;
  void CheckText(uint64_t bytes) const;
  void TakeCells(uint64_t cells);
  void TakeText(uint64_t bytes);

 private:
  uint64_t maxCells_, maxText_;
  uint64_t cellsLeft_, textLeft_;
};

// Collects the cells of one worksheet as a reader finds them (any order; a
// later cell at the same place wins) and turns them into a record set: the
// data area from the first to the last used row and column, the first row as
// column names when asked, and one type per column decided from every cell.
//
// Column types: numbers that are all integral within 32 bits are Integer,
// within 64 bits BigInt, else Double; dates DateTime; booleans Boolean; text
// VarWChar, or LongVarWChar when a value exceeds 255 characters. A column
// mixing these kinds is text, numbers then written in full (NumberText),
// dates as ISO text and booleans as TRUE/FALSE. Error cells are null. A sheet
// without cells gives one empty text column F1.
class SheetBuilder {
 private:
  enum class Kind : uint8_t { Number, Date, Boolean, Error, SharedText, Text };
  struct Cell {
    uint32_t row;
    uint16_t col;
    Kind kind;
    union {
      double number;  // Number, Date
      uint64_t ref;   // SharedText: index; Text: offset of [length][bytes] in the text store
      bool boolean;
    };
  };

 public:
  // The memory a reader may keep from sheet to sheet, so that each sheet does
  // not allocate its cell list anew.
  class Storage {
    friend class SheetBuilder;
    std::vector<Cell> cells;
    std::string text;
  };

  // budget: the workbook's, or null for one of the builder's own; storage:
  // kept by the caller, or null for the builder's own.
  SheetBuilder(const SharedStrings* shared, bool date1904, ExpansionBudget* budget = nullptr,
               Storage* storage = nullptr);

  void Reserve(size_t cells);
  // dateFormat: the cell's number format shows a date (ignored for numbers
  // outside the range of dates).
  void AddNumber(uint32_t row, uint32_t col, double value, bool dateFormat);
  void AddBoolean(uint32_t row, uint32_t col, bool value);
  void AddError(uint32_t row, uint32_t col);
  // index must be below the shared table's Count().
  void AddSharedText(uint32_t row, uint32_t col, uint32_t index);
  void AddText(uint32_t row, uint32_t col, std::string_view utf8);

  // Throws tabulift::Error when the data area exceeds the budget, else takes
  // its cells and text from it. Leaves the storage empty for the next sheet.
  std::shared_ptr<MemoryRecordSet> Build(bool header);

 private:
  Cell& Push(uint32_t row, uint32_t col, Kind kind);
  void SortAndMerge();
  std::string_view TextOf(const Cell& c) const;
  std::string DisplayText(const Cell& c) const;

  const SharedStrings* shared_;
  bool date1904_;
  ExpansionBudget ownBudget_;
  ExpansionBudget& budget_;
  Storage own_;
  Storage& store_;
  bool ordered_ = true;
};

}  // namespace tabulift
