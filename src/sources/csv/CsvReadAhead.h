#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sources/csv/CsvRowReader.h"

namespace tabulift {

// Keeps a CsvRowReader a few batches ahead of whoever reads the rows, on a
// thread of its own, so that reading the file overlaps with using its rows
// (writing the dump). Without the thread it fills each batch when asked.
class CsvReadAhead {
 public:
  CsvReadAhead(CsvRowReader& reader, bool threaded);
  ~CsvReadAhead();
  CsvReadAhead(const CsvReadAhead&) = delete;
  CsvReadAhead& operator=(const CsvReadAhead&) = delete;

  // Back to the first row. Throws tabulift::Error.
  void Restart();
  // Hands back the batch read last (or null) and returns the next one;
  // waits for it when it is not ready yet. Not after a batch marked last.
  CsvRowBatch* Next(CsvRowBatch* done);

 private:
  void Start();
  void Stop();
  void Run();

  CsvRowReader& reader_;
  bool threaded_;
  std::vector<std::unique_ptr<CsvRowBatch>> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<CsvRowBatch*> ready_;
  std::deque<CsvRowBatch*> free_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace tabulift
