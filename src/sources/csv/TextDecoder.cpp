#include "sources/csv/TextDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "sources/Unicode.h"

namespace tabulift {

namespace {

// Windows-1252 for 0x80-0x9F; the five bytes the code page leaves undefined
// map to the C1 controls of the same value, as Windows itself maps them.
constexpr std::array<char32_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

[[noreturn]] void ThrowNotText() {
  throw Error(csv_error::NotText, "CSV", "The file is not a text file: it holds NUL bytes.");
}

}  // namespace

TextDecoder::TextDecoder(ByteSource& raw, TextFormat format, size_t chunkSize)
    : raw_(raw), format_(format), chunkSize_(std::max<size_t>(chunkSize, 4)) {}

void TextDecoder::Rewind() {
  raw_.Rewind();
  bomSkipped_ = false;
  rawEnded_ = false;
  validator_.Reset();
  inCarry_ = 0;
  out_.clear();
  outPosition_ = 0;
}

void TextDecoder::SkipBom() {
  bomSkipped_ = true;
  char bom[4];
  if (format_.bomSize > 0) raw_.Read(bom, std::min(format_.bomSize, sizeof bom));
}

size_t TextDecoder::Read(char* dst, size_t n) {
  if (!bomSkipped_) SkipBom();
  if (format_.encoding == TextEncoding::Utf8) return ReadUtf8(dst, n);
  size_t done = 0;
  while (done < n) {
    if (outPosition_ == out_.size() && !DecodeChunk()) break;
    size_t count = std::min(n - done, out_.size() - outPosition_);
    std::memcpy(dst + done, out_.data() + outPosition_, count);
    outPosition_ += count;
    done += count;
  }
  return done;
}

size_t TextDecoder::ReadUtf8(char* dst, size_t n) {
  size_t got = raw_.Read(dst, n);
  bool valid = validator_.Feed(dst, got);
  if (got < n && !validator_.Complete()) valid = false;  // cut off at the end
  if (!valid) {
    if (std::memchr(dst, 0, got)) ThrowNotText();
    throw Error(csv_error::NotUtf8, "CSV", "The file is not valid UTF-8 text.");
  }
  return got;
}

bool TextDecoder::DecodeChunk() {
  out_.clear();
  outPosition_ = 0;
  if (rawEnded_ && inCarry_ == 0) return false;
  if (in_.size() < chunkSize_ + 4) in_.resize(chunkSize_ + 4);
  size_t available = inCarry_;
  if (!rawEnded_) {
    size_t got = raw_.Read(in_.data() + inCarry_, chunkSize_);
    if (got < chunkSize_) rawEnded_ = true;
    available += got;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(in_.data());
  size_t i = 0;
  if (format_.encoding == TextEncoding::Windows1252) {
    out_.reserve(available * 3);
    for (; i < available; ++i) {
      unsigned char c = p[i];
      if (c >= 0x80 && c < 0xA0)
        AppendUtf8(out_, kCp1252High[c - 0x80]);
      else
        AppendUtf8(out_, c);
    }
  } else {
    const bool little = format_.encoding == TextEncoding::Utf16LE;
    auto unitAt = [&](size_t k) -> char32_t {
      return little ? char32_t(p[k] | (p[k + 1] << 8)) : char32_t((p[k] << 8) | p[k + 1]);
    };
    out_.reserve(available * 2);
    while (i + 2 <= available) {
      char32_t unit = unitAt(i);
      if (unit >= 0xD800 && unit < 0xDC00) {
        if (i + 4 > available) {
          if (!rawEnded_) break;  // its partner is in the next chunk
          AppendUtf8(out_, kReplacement);
          i += 2;
          continue;
        }
        char32_t next = unitAt(i + 2);
        if (next >= 0xDC00 && next < 0xE000) {
          AppendUtf8(out_, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
          i += 4;
        } else {
          AppendUtf8(out_, kReplacement);
          i += 2;
        }
      } else if (unit >= 0xDC00 && unit < 0xE000) {
        AppendUtf8(out_, kReplacement);
        i += 2;
      } else {
        AppendUtf8(out_, unit);
        i += 2;
      }
    }
    if (rawEnded_ && i < available && i + 2 > available) {
      AppendUtf8(out_, kReplacement);  // a lone byte at the very end
      i = available;
    }
  }
  inCarry_ = available - i;
  if (inCarry_ > 0) std::memmove(in_.data(), in_.data() + i, inCarry_);
  if (std::memchr(out_.data(), 0, out_.size())) ThrowNotText();
  return !out_.empty() || !(rawEnded_ && inCarry_ == 0);
}

}  // namespace tabulift
