#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/TablePlan.h"
#include "records/RecordSet.h"

namespace tabulift {

// A source table as its plan stores it: skipped columns left out, the others
// under their target names, with their chosen types and each value fitted
// to that type. A value that does not fit is stored as NULL and counted when
// the plan converts what fits; else moving to its row throws tabulift::Error
// naming the row, the column and the value.
class PlannedRecordSet : public RecordSet {
 public:
  PlannedRecordSet(std::string table, RecordSetPtr source, const TablePlan& plan);

  int64_t RecordCount() const override { return source_->RecordCount(); }
  void MoveFirst() override;
  void MoveNext() override;
  bool Eof() const override { return source_->Eof(); }
  void Close() override { source_->Close(); }

  // Values stored as NULL since the last MoveFirst.
  int64_t Nulled() const { return nulled_; }

  // Reads the table once before anything is written: every value fits its
  // chosen type (else throws, naming the first that does not) and the key's
  // values are present and unique (else throws, naming the first duplicate
  // and the row before that holds it). Ends back on the first row; returns
  // the values that a plan converting what fits stores as NULL.
  int64_t Check();

 private:
  struct Column {
    int source;  // index in the source
    std::optional<PlanType> fitted;
  };
  void Load();

  std::string table_;
  RecordSetPtr source_;
  bool convertWhatFits_;
  std::vector<Column> columns_;
  std::vector<std::string> scratch_;
  int64_t row_ = 0;
  int64_t nulled_ = 0;
};

}  // namespace tabulift
