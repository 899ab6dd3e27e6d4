#include "sources/csv/GzipByteSource.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

namespace {
constexpr size_t kInputChunk = 256 * 1024;
// Blocks the inflating thread keeps ready: memory stays a few MiB.
constexpr size_t kBlock = 1 << 20;
constexpr size_t kBlocksAhead = 4;
}  // namespace

bool LooksLikeGzip(std::string_view head) { return head.starts_with("\x1f\x8b\x08"); }

// Inflates the compressed bytes into the buffers it is given, on one thread,
// with ISA-L's inflate, which reads the gzip header and checks the trailer's
// CRC-32 and length as zlib does, at about three times zlib's speed.
class GzipByteSource::Inflater {
 public:
  Inflater(std::unique_ptr<ByteSource> compressed, std::string name)
      : compressed_(std::move(compressed)), name_(std::move(name)), input_(kInputChunk) {
    Reset();
  }
  size_t Read(char* dst, size_t n);
  void Rewind() {
    compressed_->Rewind();
    inputEnded_ = finished_ = false;
    Reset();
  }

 private:
  void Reset() {
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_GZIP;
    state_.avail_in = 0;
  }
  [[noreturn]] void Damaged(const std::string& why) const {
    throw Error(csv_error::BadArchive, "CSV", "The compressed file is damaged (" + why + "): " + name_);
  }
  // Puts more compressed bytes after the `keep` unread ones; false at the end.
  bool Fill();

  std::unique_ptr<ByteSource> compressed_;
  std::string name_;
  inflate_state state_{};
  std::vector<unsigned char> input_;
  bool inputEnded_ = false;
  bool finished_ = false;  // the last member's trailer was read
};

bool GzipByteSource::Inflater::Fill() {
  if (inputEnded_) return false;
  const size_t keep = state_.avail_in;
  if (keep > 0) std::memmove(input_.data(), state_.next_in, keep);
  const size_t want = input_.size() - keep;
  const size_t got = compressed_->Read(reinterpret_cast<char*>(input_.data() + keep), want);
  if (got < want) inputEnded_ = true;
  state_.next_in = input_.data();
  state_.avail_in = static_cast<uint32_t>(keep + got);
  return got > 0;
}

size_t GzipByteSource::Inflater::Read(char* dst, size_t n) {
  size_t total = 0;
  while (total < n && !finished_) {
    const bool noMore = state_.avail_in == 0 && !Fill();
    state_.next_out = reinterpret_cast<uint8_t*>(dst + total);
    const size_t want = std::min<size_t>(n - total, 1u << 30);
    state_.avail_out = static_cast<uint32_t>(want);
    const int rc = isal_inflate(&state_);
    const size_t produced = want - state_.avail_out;
    total += produced;
    switch (rc) {
      case ISAL_DECOMP_OK:
      case ISAL_END_INPUT:
      case ISAL_OUT_OVERFLOW:
        break;
      case ISAL_INCORRECT_CHECKSUM:
        Damaged("incorrect data check: its checksum or length does not match the data");
      case ISAL_INVALID_WRAPPER:
      case ISAL_UNSUPPORTED_METHOD:
        Damaged("incorrect header check");
      default:
        Damaged("invalid compressed data");
    }
    if (state_.block_state == ISAL_BLOCK_FINISH) {
      // Another member may follow; anything else after a member is not
      // gzip data, and reading on would pass it over unseen.
      if (state_.avail_in < 2 && !inputEnded_) Fill();
      if (state_.avail_in == 0) {
        finished_ = true;
      } else {
        if (state_.avail_in < 2 || state_.next_in[0] != 0x1f || state_.next_in[1] != 0x8b)
          Damaged("bytes that are no gzip data follow the compressed data");
        uint8_t* next = state_.next_in;
        const uint32_t left = state_.avail_in;
        Reset();
        state_.next_in = next;
        state_.avail_in = left;
      }
    } else if (noMore && produced == 0) {
      Damaged("it ends in the middle of the data; the file is cut short");
    }
  }
  return total;
}

GzipByteSource::GzipByteSource(std::unique_ptr<ByteSource> compressed, std::string name)
    : inflater_(std::make_unique<Inflater>(std::move(compressed), std::move(name))) {}

GzipByteSource::~GzipByteSource() { Stop(); }

void GzipByteSource::Start() {
  ended_ = stopping_ = false;
  failure_ = nullptr;
  worker_ = std::thread([this] { Run(); });
}

void GzipByteSource::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
  ready_.clear();
}

void GzipByteSource::Run() {
  try {
    for (;;) {
      std::string block(kBlock, '\0');
      block.resize(inflater_->Read(block.data(), block.size()));
      const bool last = block.size() < kBlock;
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || ready_.size() < kBlocksAhead; });
      if (stopping_) return;
      if (!block.empty()) ready_.push_back(std::move(block));
      if (last) {
        ended_ = true;
        changed_.notify_all();
        return;
      }
      changed_.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
    ended_ = true;
    changed_.notify_all();
  }
}

bool GzipByteSource::NextBlock() {
  if (!worker_.joinable()) Start();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
  if (ready_.empty()) {
    // Every byte inflated before a failure has been read: now the failure.
    if (failure_) std::rethrow_exception(failure_);
    return false;
  }
  current_ = std::move(ready_.front());
  ready_.pop_front();
  position_ = 0;
  changed_.notify_all();
  return true;
}

size_t GzipByteSource::Read(char* dst, size_t n) {
  size_t total = 0;
  while (total < n) {
    if (position_ == current_.size() && !NextBlock()) break;
    const size_t count = std::min(n - total, current_.size() - position_);
    std::memcpy(dst + total, current_.data() + position_, count);
    position_ += count;
    total += count;
  }
  return total;
}

void GzipByteSource::Rewind() {
  Stop();
  inflater_->Rewind();
  current_.clear();
  position_ = 0;
}

}  // namespace tabulift
