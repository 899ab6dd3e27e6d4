#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "sources/ISource.h"

namespace tabulift::wizard::fakes {

// Rows 1..`rows` of one integer column that stop coming on the move past row
// `pauseAt` until the test lets them go (or a while has passed, so a failing
// test cannot hang). A writer has then counted `pauseAt` - 1 rows on the
// table bar. `pauseAt` 0: never pauses.
class GatedRecordSet : public MemoryRecordSet {
 public:
  GatedRecordSet(int rows, int pauseAt) : MemoryRecordSet({{"value", ado::Integer, {}}}), pauseAt_(pauseAt) {
    for (int i = 1; i <= rows; ++i) AppendRow(std::vector<Value>{Value::OfInteger(i)});
  }
  void MoveNext() override {
    MemoryRecordSet::MoveNext();
    if (++read_ != pauseAt_) return;
    std::unique_lock lock(mutex_);
    paused_ = true;
    released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
  }
  bool Paused() {
    std::lock_guard lock(mutex_);
    return paused_;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }

 private:
  int pauseAt_;
  int read_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool paused_ = false, release_ = false;
};

// A source whose tables are the given record sets, under the given names.
class GatedSource : public ISource {
 public:
  using Table = std::pair<std::string, std::shared_ptr<RecordSet>>;
  explicit GatedSource(std::vector<Table> tables) : tables_(std::move(tables)) {}
  RecordSetArray GetSourceRecordSets() override {
    RecordSetArray sets;
    for (const Table& t : tables_) sets.push_back(t.second);
    return sets;
  }
  std::vector<std::string> GetTableNames() override {
    std::vector<std::string> names;
    for (const Table& t : tables_) names.push_back(t.first);
    return names;
  }

 private:
  std::vector<Table> tables_;
};

}  // namespace tabulift::wizard::fakes
