/*
 * Runs a CsvRowReader either on demand or on a worker thread that fills a small pool of batches
 * ahead of the consumer. Batches move between a free queue and a ready queue under one mutex, and
 * one condition variable wakes both sides. Restart stops any thread before rewinding the reader,
 * then starts a fresh one with every batch free.
 */
#include "sources/csv/CsvReadAhead.h"

#include <system_error>

namespace tabulift {

namespace {
// One batch being read, one ready, one being used.
constexpr int kBatches = 3;
}  // namespace

CsvReadAhead::CsvReadAhead(CsvRowReader& reader, bool threaded) : reader_(reader), threaded_(threaded) {
  // Without a thread one batch is enough, since Next refills that same batch on every call.
  for (int i = 0; i < (threaded ? kBatches : 1); ++i) batches_.push_back(std::make_unique<CsvRowBatch>());
}

CsvReadAhead::~CsvReadAhead() { Stop(); }

void CsvReadAhead::Restart() {
  Stop();
  reader_.Restart();
  if (threaded_) Start();
}

void CsvReadAhead::Start() {
  ready_.clear();
  free_.clear();
  for (auto& batch : batches_) free_.push_back(batch.get());
  stop_ = false;
  try {
    thread_ = std::thread(&CsvReadAhead::Run, this);
  } catch (const std::system_error&) {
    threaded_ = false;  // no thread to be had: read on demand
  }
}

void CsvReadAhead::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // Run sees stop_ while waiting for a free batch or after its current Fill, so the reader is no
  // longer touched once this returns.
  thread_.join();
}

void CsvReadAhead::Run() {
  for (;;) {
    CsvRowBatch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !free_.empty(); });
      if (stop_) return;
      batch = free_.front();
      free_.pop_front();
    }
    reader_.Fill(*batch);
    // Read while this thread still owns the batch; once it is in ready_ the consumer may take it.
    const bool last = batch->last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_.push_back(batch);
    }
    changed_.notify_all();
    if (last) return;
  }
}

CsvRowBatch* CsvReadAhead::Next(CsvRowBatch* done) {
  if (!threaded_) {
    CsvRowBatch* batch = batches_.front().get();
    reader_.Fill(*batch);
    return batch;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (done) {
    // Handing the used batch back first lets Run refill it while this call waits for the next one.
    free_.push_back(done);
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return !ready_.empty(); });
  CsvRowBatch* batch = ready_.front();
  ready_.pop_front();
  return batch;
}

}  // namespace tabulift
