/*
 * Splits the input into records of fields. Next calls Parse, which either yields a record, reports
 * the end, or asks for more bytes. When it asks, Refill moves the unread tail to the front,
 * doubles the buffer if one record fills all of it, and reads more; Parse then starts that record
 * again from begin_. Unquoted fields are found through a 64-bit mask of stop bytes, built by
 * MarkStops and read by FindStop. That mask must be dropped whenever the buffer's bytes move.
 * LineOfRecord rewinds the input, so it is called only on the way to a throw.
 */
#include "sources/csv/CsvTokenizer.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

CsvTokenizer::CsvTokenizer(ByteSource& input, std::string separator, size_t maxFields, size_t bufferSize,
                           size_t maxRecordBytes)
    : input_(input),
      separator_(std::move(separator)),
      maxFields_(maxFields),
      maxRecordBytes_(maxRecordBytes),
      capacity_(std::max<size_t>(bufferSize, 1)) {
  // A UTF-8 character takes at most four bytes, and separatorLead_ reads byte 0, so an empty
  // separator must be refused here.
  if (separator_.empty() || separator_.size() > 4)
    throw Error(csv_error::BadSeparator, "CSV", "The separator must be one character.");
  separatorLead_ = separator_[0];
  // Only the first byte of the separator is a stop; SeparatorAt confirms the remaining bytes of a
  // multi-byte separator.
  stops_[static_cast<unsigned char>(separatorLead_)] = true;
  stops_['\r'] = true;
  stops_['\n'] = true;
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

// The buffer keeps its size; only the positions reset, and consumed_ counts from the start of the
// input again.
void CsvTokenizer::Rewind() {
  input_.Rewind();
  stopsBase_ = kNoStops;
  begin_ = end_ = 0;
  inputEnded_ = false;
  consumed_ = 0;
  fieldCount_ = 0;
}

bool CsvTokenizer::Next() {
  for (;;) {
    switch (Parse()) {
      case Outcome::Record:
        // scratch_ may reallocate while later fields are appended, so views into it are built from
        // stored offsets only once the record is whole.
        for (auto [index, offset] : scratchFields_)
          fields_[index].text = std::string_view(scratch_.data() + offset, fields_[index].text.size());
        return true;
      case Outcome::End:
        fieldCount_ = 0;
        return false;
      // Parse redoes the partial record from begin_; nothing found before the refill is kept.
      case Outcome::NeedMore:
        Refill();
        break;
    }
  }
}

void CsvTokenizer::Refill() {
  // The bytes are about to move, so the stop mask no longer matches their positions.
  stopsBase_ = kNoStops;
  if (begin_ > 0) {
    consumed_ += begin_;
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // After the shift begin_ is 0, so a full buffer means one record spans all of it. With the
  // defaults the buffer grows 1, 2, 4 … 256 MB, and it throws once 256 MB is still full.
  if (end_ == capacity_) {
    // One record fills the whole buffer: double it.
    if (end_ >= maxRecordBytes_)
      throw Error(csv_error::RecordTooLong, "CSV",
                  "Line " + std::to_string(LineOfRecord()) + " starts a record longer than " +
                      std::to_string(maxRecordBytes_ >> 20) + " MB; is a closing quote missing?");
    size_t grown = capacity_ * 2;
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  size_t wanted = capacity_ - end_;
  size_t got = input_.Read(buffer_.get() + end_, wanted);
  end_ += got;
  // A short read is taken as the end of the input, so Read must fill the whole request unless the
  // input ends.
  if (got < wanted) inputEnded_ = true;
}

int CsvTokenizer::SeparatorAt(size_t p) const {
  const char* b = buffer_.get();
  for (size_t k = 0; k < separator_.size(); ++k) {
    // At the end of the input no separator can follow, so the answer is 0; otherwise -1 asks the
    // caller to refill.
    if (p + k >= end_) return inputEnded_ ? 0 : -1;
    if (b[p + k] != separator_[k]) return 0;
  }
  return static_cast<int>(separator_.size());
}

void CsvTokenizer::MarkStops(size_t p) {
  uint64_t mask = 0;
#ifdef __SSE2__
  // Compare sixteen bytes at a time with the separator's first byte, CR and LF.
  const char* b = buffer_.get();
  const __m128i separator = _mm_set1_epi8(separatorLead_);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Four 16-byte loads cover 64 bytes; FindStop only calls this when p + 64 <= end_. Bit k of the
  // mask set means byte p + k is a stop.
  for (int k = 0; k < 4; ++k) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + 16 * k));
    __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(x, separator), _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hits))) << (16 * k);
  }
#else
  const auto* ub = reinterpret_cast<const unsigned char*>(buffer_.get());
  for (int k = 0; k < 64; ++k) mask |= static_cast<uint64_t>(stops_[ub[p + k]]) << k;
#endif
  stopsBase_ = p;
  stopsMask_ = mask;
}

inline size_t CsvTokenizer::FindStop(size_t p) {
  for (;;) {
    // When there is no mask or p lies before stopsBase_, this subtraction wraps to a huge value
    // and the mask is skipped. Example: with stopsBase_ 100, p 110 and bit 15 set, the call
    // returns 115.
    size_t offset = p - stopsBase_;
    if (offset < 64) {
      uint64_t rest = stopsMask_ >> offset;
      if (rest != 0) return p + static_cast<size_t>(__builtin_ctzll(rest));
      // No stop remains in this block, so the search continues at the start of the next one.
      p = stopsBase_ + 64;
    }
    // With fewer than 64 bytes left, the tail is scanned byte by byte with the stops_ table.
    if (p + 64 > end_) break;
    MarkStops(p);
  }
  const auto* ub = reinterpret_cast<const unsigned char*>(buffer_.get());
  while (p < end_ && !stops_[ub[p]]) ++p;
  return p;
}

void CsvTokenizer::ThrowTooManyFields() {
  throw Error(csv_error::TooManyColumns, "CSV",
              "Line " + std::to_string(LineOfRecord()) + " has more than " + std::to_string(maxFields_) +
                  " fields; a MySQL table holds at most " + std::to_string(maxFields_) + " columns.");
}

[[gnu::always_inline]] inline void CsvTokenizer::AddField(const char* text, size_t size, bool quoted) {
  // Growth goes 8, 24, 56 … and is capped at maxFields_. A record one field wider than the cap
  // throws.
  if (fieldCount_ == fields_.size()) {
    if (fieldCount_ == maxFields_) ThrowTooManyFields();
    fields_.resize(std::min(fields_.size() * 2 + 8, maxFields_));
  }
  // Entries past fieldCount_ keep stale values from earlier records; Fields exposes only the first
  // fieldCount_.
  fields_[fieldCount_++] = {std::string_view(text, size), quoted};
}

void CsvTokenizer::AddScratchField(size_t offset) {
  scratchFields_.emplace_back(fieldCount_, offset);
  // The pointer stays null until Next fills it in; only the size is fixed here.
  AddField(nullptr, scratch_.size() - offset, true);
}

int64_t CsvTokenizer::LineOfRecord() {
  // This is the absolute offset of the record's first byte.
  const uint64_t offset = consumed_ + begin_;
  Rewind();
  int64_t line = 1;
  char previous = 0;
  std::string chunk(64 * 1024, '\0');
  for (uint64_t done = 0; done < offset;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), offset - done));
    size_t got = input_.Read(chunk.data(), want);
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      char c = chunk[i];
      if (c == '\r' || (c == '\n' && previous != '\r')) ++line;
      previous = c;
    }
    done += got;
  }
  // The tokenizer is left at the start of the input, and its position is lost.
  Rewind();
  return line;
}

CsvTokenizer::Outcome CsvTokenizer::Parse() {
  const char* b = buffer_.get();
  size_t p = begin_;
  const bool oneByteSeparator = separator_.size() == 1;

  // Line ends before the record: blank lines, or the LF of a CR LF whose CR
  // ended the previous record. These are consumed for good.
  for (;;) {
    // Line ends before the end of the buffer are dropped for good by moving begin_, so they are
    // not kept across a refill.
    if (p == end_) {
      begin_ = p;
      return inputEnded_ ? Outcome::End : Outcome::NeedMore;
    }
    if (b[p] != '\n' && b[p] != '\r') break;
    ++p;
  }
  begin_ = p;

  // These are reset on every call, because a call that returned NeedMore leaves a half-built
  // record.
  fieldCount_ = 0;
  scratch_.clear();
  scratchFields_.clear();

  // Moves p past an unquoted run of text up to the next separator or line
  // end; false when the buffer ends before it is known where the run ends.
  auto scanUnquoted = [&]() -> bool {
    for (;;) {
      p = FindStop(p);
      // A run that reaches the end of the buffer is only finished if the input has ended.
      if (p == end_) return inputEnded_;
      if (oneByteSeparator || b[p] == '\r' || b[p] == '\n') return true;
      int sep = SeparatorAt(p);
      if (sep < 0) return false;
      if (sep > 0) return true;
      ++p;  // first byte of a longer separator, but not the separator
    }
  };

  for (;;) {
    if (p < end_ && b[p] == '"') {
      size_t segment = p + 1;
      size_t scratchStart = scratch_.size();
      bool inScratch = false;
      size_t closing;
      for (size_t q = segment;;) {
        // For "a""b", the text a" goes into scratch_, the search resumes at b, and the closing
        // quote then adds b.
        const void* hit = std::memchr(b + q, '"', end_ - q);
        if (!hit) {
          if (!inputEnded_) return Outcome::NeedMore;
          throw Error(
              csv_error::UnclosedQuote, "CSV",
              "Line " + std::to_string(LineOfRecord()) + ": a quoted field is not closed before the end of the file.");
        }
        size_t r = static_cast<size_t>(static_cast<const char*>(hit) - b);
        // A quote as the last byte may be the first of a doubled pair, so this cannot decide yet.
        if (r + 1 == end_ && !inputEnded_) return Outcome::NeedMore;
        if (r + 1 < end_ && b[r + 1] == '"') {
          // A doubled quote stands for one quote.
          scratch_.append(b + segment, r + 1 - segment);
          inScratch = true;
          q = segment = r + 2;
          continue;
        }
        closing = r;
        break;
      }
      p = closing + 1;
      bool atStop = p == end_ || b[p] == '\r' || b[p] == '\n';
      if (!atStop) {
        int sep = SeparatorAt(p);
        if (sep < 0) return Outcome::NeedMore;
        atStop = sep > 0;
      }
      // With no doubled quote and no trailing text, the field points straight into the buffer.
      if (atStop && !inScratch) {
        AddField(b + segment, closing - segment, true);
      } else {
        scratch_.append(b + segment, closing - segment);
        if (!atStop) {
          // Text after the closing quote belongs to the field as it stands.
          size_t tail = p;
          // For "ab"cd, scratch_ ends up holding abcd.
          if (!scanUnquoted()) return Outcome::NeedMore;
          scratch_.append(b + tail, p - tail);
        }
        AddScratchField(scratchStart);
      }
    } else {
      size_t start = p;
      if (!scanUnquoted()) return Outcome::NeedMore;
      AddField(b + start, p - start, false);
    }

    // p stands on a separator, a line end, or the end of the input.
    if (p == end_) break;
    if (b[p] == '\r' || b[p] == '\n') {
      ++p;  // the LF of a CR LF goes with the blank lines before the next record
      break;
    }
    // When a separator is the last byte of the input, the loop runs once more and adds a final
    // empty field: "a," gives a and an empty field.
    p += separator_.size();
    if (p == end_ && !inputEnded_) return Outcome::NeedMore;
  }

  begin_ = p;
  return Outcome::Record;
}

}  // namespace tabulift
