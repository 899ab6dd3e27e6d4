#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "records/RecordSet.h"

namespace tabulift {

// A record set held in memory: cells row by row in one flat array, all text in
// one arena, so a table costs 16 bytes a cell plus its text.
class MemoryRecordSet : public RecordSet {
 public:
  explicit MemoryRecordSet(std::vector<Field> fields);

  // Appends a row; missing trailing values are null, extra values are an error.
  void AppendRow(std::span<const Value> values);
  void SetFieldName(int i, std::string name) { fields_[static_cast<size_t>(i)].Name = std::move(name); }
  void SetFieldType(int i, int type) { fields_[static_cast<size_t>(i)].Type = type; }
  void Reserve(int64_t rows);
  // Room for this many bytes of text, so that filling does not regrow it.
  void ReserveText(size_t bytes) { arena_.reserve(bytes); }
  // Text held elsewhere that must not change while the record set lives: a
  // value appended from inside it is referred to rather than copied, so a
  // string that a million cells share stays one copy.
  void ReferTo(std::shared_ptr<const std::string> text) { external_ = std::move(text); }

  int64_t RecordCount() const override { return rows_; }
  void MoveFirst() override;
  void MoveNext() override;
  bool Eof() const override { return current_ >= rows_; }
  void Close() override;

 private:
  struct Cell {
    Value::Kind kind = Value::Kind::Null;
    bool external = false;  // text in external_, not in the arena
    uint32_t length = 0;    // text length
    union {
      int64_t integer;
      double number;
      uint64_t offset;  // text start in the arena
      int64_t packedDate;
    };
    Cell() : integer(0) {}
  };

  void Load();
  bool IsExternal(std::string_view text) const;

  std::vector<Cell> cells_;
  std::string arena_;
  std::shared_ptr<const std::string> external_;
  int64_t rows_ = 0;
  int64_t current_ = 0;
  const char* loadedArena_ = nullptr;  // the arena the loaded row's text points into
};

}  // namespace tabulift
