#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sources/csv/ByteSource.h"

namespace tabulift {

// The most columns a MySQL table can have; a wider file cannot be converted.
constexpr int kMaxCsvColumns = 4096;

// One field of a record: its text (quotes removed, doubled quotes undone) and
// whether it was quoted, which tells an empty string from a missing value.
struct CsvField {
  std::string_view text;
  bool quoted = false;
};

// Splits UTF-8 text into records, RFC 4180 style: a field that starts with a
// double quote runs to the matching quote and may hold the separator, line
// breaks and doubled quotes; a quote inside an unquoted field is an ordinary
// character, and so is text after a closing quote. Records end at CR LF, LF or
// CR; the last one needs no line end; lines without any character are skipped.
//
// The input is read in large chunks into one buffer that only grows for a
// record longer than itself. Field text points into that buffer (or, for a
// field with doubled quotes, into a scratch string) and stays valid until the
// next call of Next.
class CsvTokenizer {
 public:
  static constexpr size_t kDefaultBufferSize = 1 << 20;
  // A record is held whole in memory. Far beyond any real row (and beyond
  // what a MySQL statement takes), this mostly catches a missing quote.
  static constexpr size_t kDefaultMaxRecordBytes = size_t{256} << 20;

  // separator: one character in UTF-8 (one to four bytes), not a quote or a
  // line break. maxFields bounds a record's width, maxRecordBytes its size.
  CsvTokenizer(ByteSource& input, std::string separator, size_t maxFields, size_t bufferSize = kDefaultBufferSize,
               size_t maxRecordBytes = kDefaultMaxRecordBytes);

  // Reads the next record. False at the end of the input. Throws
  // tabulift::Error for a quoted field left open at the end of the input and
  // for a record wider than maxFields or larger than maxRecordBytes, and
  // passes on the input's errors.
  bool Next();
  std::span<const CsvField> Fields() const { return {fields_.data(), fieldCount_}; }

  // Back to the start of the input.
  void Rewind();

 private:
  enum class Outcome { Record, NeedMore, End };

  Outcome Parse();
  // Keeps the unread part, makes room (growing the buffer when one record
  // fills it) and reads more.
  void Refill();
  // Length of the separator at p (0 if none); -1 when the buffer ends inside
  // what may be a separator.
  int SeparatorAt(size_t p) const;
  // The first byte at or after p that may end an unquoted field, or end_.
  size_t FindStop(size_t p);
  // Finds the stops of the 64 bytes from p (which must all be read).
  void MarkStops(size_t p);
  void AddField(const char* text, size_t size, bool quoted);
  // The 1-based line of the record that starts at begin_, counted by reading
  // the input again from its start (for messages only: it rewinds).
  int64_t LineOfRecord();
  // A field whose text is in scratch_ from offset on; scratch_ may still move.
  void AddScratchField(size_t offset);
  [[noreturn]] void ThrowTooManyFields();

  ByteSource& input_;
  std::string separator_;
  char separatorLead_;
  size_t maxFields_;
  size_t maxRecordBytes_;
  std::array<bool, 256> stops_{};  // bytes that may end an unquoted field
  // Where those bytes are in the 64 bytes from stopsBase_ (one bit each), so
  // that the short fields of one block cost a shift and a bit scan each.
  static constexpr size_t kNoStops = SIZE_MAX / 2;  // no mask: p - kNoStops is never below 64
  size_t stopsBase_ = kNoStops;
  uint64_t stopsMask_ = 0;

  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t begin_ = 0;  // start of the unread part
  size_t end_ = 0;    // end of the bytes read
  bool inputEnded_ = false;
  uint64_t consumed_ = 0;  // input bytes before the buffer's first byte

  std::vector<CsvField> fields_;  // grows, never shrinks: written by index
  size_t fieldCount_ = 0;
  std::string scratch_;
  std::vector<std::pair<size_t, size_t>> scratchFields_;  // field index, offset in scratch_
};

}  // namespace tabulift
