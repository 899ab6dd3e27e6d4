#include "sources/csv/TextDecoder.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/Error.h"
#include "sources/Unicode.h"
#include "sources/csv/CsvErrors.h"

namespace tabulift {

namespace {

[[noreturn]] void ThrowNotText() {
  throw Error(csv_error::NotText, "CSV", "The file is not a text file: it holds NUL bytes.");
}

// The five bytes Windows-1252 leaves undefined, which iconv refuses; Windows
// itself (and every browser) reads them as the C1 controls of the same value.
bool IsWindows1252(const std::string& name) { return name == "WINDOWS-1252" || name == "CP1252"; }
bool IsUndefinedIn1252(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

}  // namespace

struct TextDecoder::Converter {
  explicit Converter(const std::string& encoding) : cd(iconv_open("UTF-8", encoding.c_str())) {
    if (cd == reinterpret_cast<iconv_t>(-1))
      throw Error(csv_error::UnknownEncoding, "CSV", "The encoding '" + encoding + "' is not known.");
  }
  ~Converter() { iconv_close(cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  void Reset() { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

  iconv_t cd;
};

TextDecoder::TextDecoder(ByteSource& raw, TextFormat format, size_t chunkSize)
    : raw_(raw), format_(std::move(format)), chunkSize_(std::max<size_t>(chunkSize, 4)) {
  if (!format_.IsUtf8()) converter_ = std::make_unique<Converter>(format_.encoding);
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::Rewind() {
  raw_.Rewind();
  bomSkipped_ = false;
  rawEnded_ = false;
  validator_.Reset();
  if (converter_) converter_->Reset();
  inCarry_ = 0;
  inOffset_ = 0;
  lines_ = LineCounter();
  out_.clear();
  outPosition_ = 0;
}

void TextDecoder::SkipBom() {
  bomSkipped_ = true;
  char bom[4];
  if (format_.bomSize > 0) inOffset_ = raw_.Read(bom, std::min(format_.bomSize, sizeof bom));
}

size_t TextDecoder::Read(char* dst, size_t n) {
  if (!bomSkipped_) SkipBom();
  if (!converter_) return ReadUtf8(dst, n);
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

void TextDecoder::ThrowAt(size_t inPosition, size_t outEnd) {
  LineCounter lines = lines_;
  lines.Feed(std::string_view(out_.data(), outEnd));
  size_t left = inCarry_ - inPosition;
  ThrowNotInEncoding(format_.encoding, lines.Line(), inOffset_ + inPosition,
                     std::string_view(in_.data() + inPosition, std::min<size_t>(left, 4)));
}

bool TextDecoder::DecodeChunk() {
  lines_.Feed(out_);  // handed out in full by now
  out_.clear();
  outPosition_ = 0;
  if (rawEnded_ && inCarry_ == 0) return false;
  if (in_.size() < chunkSize_ + 8) in_.resize(chunkSize_ + 8);
  if (!rawEnded_) {
    size_t got = raw_.Read(in_.data() + inCarry_, chunkSize_);
    if (got < chunkSize_) rawEnded_ = true;
    inCarry_ += got;
  }
  size_t used = 0;
  size_t produced = 0;
  out_.resize(inCarry_ * 3 + 16);
  while (used < inCarry_) {
    char* in = in_.data() + used;
    size_t inLeft = inCarry_ - used;
    char* out = out_.data() + produced;
    size_t outLeft = out_.size() - produced;
    size_t result = iconv(converter_->cd, &in, &inLeft, &out, &outLeft);
    int err = errno;
    used = static_cast<size_t>(in - in_.data());
    produced = static_cast<size_t>(out - out_.data());
    if (result != static_cast<size_t>(-1)) break;
    if (err == E2BIG) {
      out_.resize(out_.size() * 2);
    } else if (err == EINVAL && !rawEnded_) {
      break;  // a character cut by the chunk's end: decoded with the next chunk
    } else if (err == EILSEQ && IsWindows1252(format_.encoding) && IsUndefinedIn1252(static_cast<unsigned char>(*in))) {
      std::string c1;
      AppendUtf8(c1, static_cast<unsigned char>(*in));
      out_.replace(produced, c1.size(), c1);
      produced += c1.size();
      ++used;
    } else {
      ThrowAt(used, produced);
    }
  }
  out_.resize(produced);
  inCarry_ -= used;
  inOffset_ += used;
  if (inCarry_ > 0) std::memmove(in_.data(), in_.data() + used, inCarry_);
  if (std::memchr(out_.data(), 0, out_.size())) ThrowNotText();
  return !out_.empty() || !(rawEnded_ && inCarry_ == 0);
}

}  // namespace tabulift
