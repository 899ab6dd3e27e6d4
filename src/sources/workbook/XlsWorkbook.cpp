#include "sources/workbook/XlsWorkbook.h"

#include <algorithm>
#include <cstring>

#include "sources/workbook/WorkbookError.h"

namespace tabulift {

namespace {

// Record types read here.
enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kCodePage = 0x0042,
  kWsBool = 0x0081,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kDimensions = 0x0200,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
  // Beginnings of Excel 2.x, 3.0 and 4.0 files.
  kBof2 = 0x0009,
  kBof3 = 0x0209,
  kBof4 = 0x0409,
};

enum : uint16_t { kBofGlobals = 0x0005, kBofChart = 0x0020, kBofMacro = 0x0040 };

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline double F64(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

double RkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    uint64_t bits = uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

struct Record {
  uint16_t type = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// Walks the records of the stream from a position.
class RecordCursor {
 public:
  RecordCursor(std::string_view stream, size_t pos)
      : begin_(reinterpret_cast<const uint8_t*>(stream.data())), size_(stream.size()), pos_(pos) {}

  // False at the end of the stream; throws for a record cut off by it.
  bool Next(Record& r) {
    if (pos_ >= size_) return false;
    if (size_ - pos_ < 4) throw DamagedWorkbookError("the workbook stream ends inside a record");
    const uint8_t* p = begin_ + pos_;
    r.type = U16(p);
    r.size = U16(p + 2);
    if (size_ - pos_ - 4 < r.size) throw DamagedWorkbookError("the workbook stream ends inside a record");
    r.data = p + 4;
    pos_ += 4 + size_t{r.size};
    return true;
  }

  // The type of the next record, or -1 at the end.
  int PeekType() const { return size_ - pos_ >= 4 ? U16(begin_ + pos_) : -1; }

 private:
  const uint8_t* begin_;
  size_t size_;
  size_t pos_;
};

// Reads a record's data followed by its CONTINUE records as one stream of
// bytes, except for string characters: where those run into the next record
// it starts with a byte whose low bit gives their width anew.
class ContinuedReader {
 public:
  explicit ContinuedReader(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

  bool AtEnd() {
    SkipExhausted();
    return piece_ >= pieces_.size();
  }

  uint8_t U8() {
    SkipExhausted();
    if (piece_ >= pieces_.size()) throw DamagedWorkbookError("a string runs past the end of its record");
    return static_cast<uint8_t>(pieces_[piece_][pos_++]);
  }
  uint16_t U16() {
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (uint32_t{U16()} << 16);
  }

  void Skip(uint64_t n) {
    while (n > 0) {
      SkipExhausted();
      if (piece_ >= pieces_.size()) throw DamagedWorkbookError("a string runs past the end of its record");
      size_t step = static_cast<size_t>(std::min<uint64_t>(n, pieces_[piece_].size() - pos_));
      pos_ += step;
      n -= step;
    }
  }

  // Appends count characters, 16-bit when wide, else 8-bit Latin-1, as UTF-8.
  void Chars(uint32_t count, bool wide, std::string& out) {
    Utf16Decoder utf16(out);
    while (count > 0) {
      if (piece_ >= pieces_.size() || pos_ == pieces_[piece_].size()) {
        ++piece_;
        pos_ = 0;
        if (piece_ >= pieces_.size() || pieces_[piece_].empty())
          throw DamagedWorkbookError("a string runs past the end of its record");
        wide = pieces_[piece_][pos_++] & 1;
      }
      const auto* p = reinterpret_cast<const uint8_t*>(pieces_[piece_].data()) + pos_;
      size_t available = pieces_[piece_].size() - pos_;
      if (wide) {
        size_t n = std::min<size_t>(count, available / 2);
        if (n == 0) throw DamagedWorkbookError("a string is split inside a character");
        utf16.AppendUnits(p, n);
        pos_ += 2 * n;
        count -= static_cast<uint32_t>(n);
      } else {
        size_t n = std::min<size_t>(count, available);
        utf16.Finish();
        AppendLatin1AsUtf8(out, p, n);
        pos_ += n;
        count -= static_cast<uint32_t>(n);
      }
    }
  }

 private:
  void SkipExhausted() {
    while (piece_ < pieces_.size() && pos_ == pieces_[piece_].size()) {
      ++piece_;
      pos_ = 0;
    }
  }

  std::vector<std::string_view> pieces_;
  size_t piece_ = 0;
  size_t pos_ = 0;
};

std::string_view View(const Record& r) { return {reinterpret_cast<const char*>(r.data), r.size}; }

// The record and the CONTINUE records right after it.
std::vector<std::string_view> WithContinues(const Record& first, RecordCursor& cursor) {
  std::vector<std::string_view> pieces{View(first)};
  Record r;
  while (cursor.PeekType() == kContinue && cursor.Next(r)) pieces.push_back(View(r));
  return pieces;
}

// Excel 2.x to 4.0 files: their cell records differ from Excel 5.0 on, and
// Excel 4.0 workbooks bundle their sheets differently again.
[[noreturn]] void ThrowTooOld(const Record& bof) {
  std::string what = "an Excel 2.x worksheet";
  const uint16_t version = bof.type == kBof ? (bof.size >= 2 ? U16(bof.data) : 0) : bof.type;
  const uint16_t kind = bof.size >= 4 ? U16(bof.data + 2) : 0;
  if (version == kBof3 || version == 0x0300) what = "an Excel 3.0 worksheet";
  if (version == kBof4 || version == 0x0400) what = kind == 0x0100 ? "an Excel 4.0 workbook" : "an Excel 4.0 worksheet";
  throw WorkbookError("it is " + what +
                      ", a format too old to be read; open it in Excel or LibreOffice Calc and save it as an Excel "
                      "workbook (.xlsx or .xls), then read that file");
}

[[noreturn]] void ThrowShortRecord() { throw DamagedWorkbookError("a record is shorter than its kind needs"); }

}  // namespace

XlsWorkbook::XlsWorkbook(std::string stream) : owned_(std::move(stream)), stream_(owned_) { ParseGlobals(); }

XlsWorkbook::XlsWorkbook(std::string_view stream, std::shared_ptr<const void> keepAlive)
    : keepAlive_(std::move(keepAlive)), stream_(stream) {
  ParseGlobals();
}

void XlsWorkbook::AppendByteString(std::string& out, const uint8_t* bytes, size_t count) const {
  codepage_.Append(out, bytes, count);
}

void XlsWorkbook::ParseGlobals() {
  RecordCursor cursor(stream_, 0);
  Record r;
  if (!cursor.Next(r)) throw WorkbookError("the workbook stream is empty");
  if (r.type == kBof2 || r.type == kBof3 || r.type == kBof4) ThrowTooOld(r);
  if (r.type != kBof || r.size < 4) throw DamagedWorkbookError("the workbook stream has no beginning record");
  const uint16_t version = U16(r.data);
  const uint16_t kind = U16(r.data + 2);
  if (version == 0x0600)
    biff_ = 8;
  else if (version == 0x0500)
    biff_ = 5;
  else if (version >= 0x0200 && version <= 0x0400)
    ThrowTooOld(r);
  else
    biff_ = r.size >= 16 ? 8 : 5;  // writers that leave the version out
  if (kind != kBofGlobals)
    throw WorkbookError("it is an Excel file of a kind that holds no workbook (a lone sheet or a workspace)");

  struct RawSheet {
    uint32_t offset;
    uint8_t type;
    std::string_view name;  // as stored, decoded once the code page is known
  };
  std::vector<RawSheet> raw;
  for (;;) {
    if (!cursor.Next(r)) throw DamagedWorkbookError("the workbook stream ends early");
    if (r.type == kEof) break;
    switch (r.type) {
      case kFilePass:
        throw WorkbookError("it is protected by a password; open it in Excel, remove the password and save it again");
      case kCodePage:
        if (r.size >= 2) codepage_.SetCodepage(U16(r.data));
        break;
      case kDateMode:
        if (r.size >= 2) date1904_ = U16(r.data) == 1;
        break;
      case kXf:
        if (r.size >= 4) formats_.AddXf(U16(r.data + 2));
        break;
      case kFormat: {
        if (r.size < 3) break;
        std::string code;
        if (biff_ == 8) {
          if (r.size < 5) break;
          ContinuedReader text({View(r).substr(4)});
          uint16_t length = U16(r.data + 2);
          try {
            text.Chars(length, text.U8() & 1, code);
          } catch (const Error&) {
            // A damaged format string only costs its date detection.
          }
        } else {
          size_t length = std::min<size_t>(r.data[2], r.size - 3);
          AppendByteString(code, r.data + 3, length);
        }
        formats_.AddFormat(U16(r.data), code);
        break;
      }
      case kBoundSheet:
        if (r.size < 7) ThrowShortRecord();
        raw.push_back({U32(r.data), r.data[5], View(r).substr(6)});
        break;
      case kSst:
        sstRecords_ = WithContinues(r, cursor);
        break;
      default:
        break;
    }
  }
  formats_.Resolve();

  for (const RawSheet& s : raw) {
    if (!IsWorksheet(s.type, s.offset)) continue;
    std::string name;
    const auto* p = reinterpret_cast<const uint8_t*>(s.name.data());
    size_t length = p[0];
    if (biff_ == 8) {
      if (s.name.size() >= 2) {
        bool wide = p[1] & 1;
        size_t available = s.name.size() - 2;
        if (wide) {
          Utf16Decoder utf16(name);
          utf16.AppendUnits(p + 2, std::min(length, available / 2));
        } else {
          AppendLatin1AsUtf8(name, p + 2, std::min(length, available));
        }
      }
    } else {
      AppendByteString(name, p + 1, std::min(length, s.name.size() - 1));
    }
    sheets_.push_back({std::move(name), s.offset});
  }
}

void XlsWorkbook::ParseSharedStrings() {
  if (sstParsed_) return;
  sstParsed_ = true;
  if (sstRecords_.empty()) return;
  const std::vector<std::string_view>& pieces = sstRecords_;
  if (pieces[0].size() < 8) ThrowShortRecord();
  const uint32_t unique = U32(reinterpret_cast<const uint8_t*>(pieces[0].data()) + 4);
  std::vector<std::string_view> body = pieces;
  body[0] = body[0].substr(8);
  size_t bytes = 0;
  for (auto p : body) bytes += p.size();
  sst_.Reserve(std::min<size_t>(unique, bytes / 3));  // a string takes at least 3 bytes
  sst_.Arena().reserve(bytes);
  ContinuedReader reader(std::move(body));
  for (uint32_t i = 0; i < unique && !reader.AtEnd(); ++i) {
    uint16_t count = reader.U16();
    uint8_t flags = reader.U8();
    uint16_t runs = (flags & 0x08) ? reader.U16() : 0;
    uint32_t extra = (flags & 0x04) ? reader.U32() : 0;
    reader.Chars(count, flags & 0x01, sst_.Arena());
    sst_.EndString();
    reader.Skip(4ull * runs);  // formatting runs
    reader.Skip(extra);        // phonetic and other extended data
  }
  budget_.TakeText(sst_.Arena().size());
}

bool XlsWorkbook::IsWorksheet(uint8_t sheetType, uint32_t offset) const {
  if (sheetType != 0) return false;  // 1 macro sheet, 2 chart, 6 VB module
  // Dialog sheets share type 0; their WSBOOL record tells them apart.
  try {
    RecordCursor cursor(stream_, offset);
    Record r;
    if (!cursor.Next(r) || r.type != kBof || r.size < 4) return true;  // ReadSheet will say why
    const uint16_t kind = U16(r.data + 2);
    if (kind == kBofChart || kind == kBofMacro) return false;
    while (cursor.Next(r)) {
      if (r.type == kWsBool) return !(r.size >= 2 && (U16(r.data) & 0x0010));
      if (r.type == kEof || r.type == kDimensions || r.type == kBof) break;
    }
  } catch (const Error&) {
  }
  return true;
}

std::vector<std::string> XlsWorkbook::SheetNames() {
  std::vector<std::string> names;
  names.reserve(sheets_.size());
  for (const Sheet& s : sheets_) names.push_back(s.name);
  return names;
}

std::shared_ptr<MemoryRecordSet> XlsWorkbook::ReadSheet(size_t index, bool header) {
  const Sheet& sheet = sheets_.at(index);
  ParseSharedStrings();
  SheetBuilder builder(&sst_, date1904_, &budget_, &storage_);
  RecordCursor cursor(stream_, sheet.offset);
  Record r;
  if (!cursor.Next(r) || r.type != kBof) throw DamagedWorkbookError("the worksheet is not where the workbook says");

  auto isDate = [this](const uint8_t* cell) { return formats_.IsDateXf(U16(cell + 4)); };
  int nested = 0;  // depth inside embedded substreams (charts on the sheet)
  bool stringPending = false;
  uint32_t pendingRow = 0, pendingCol = 0;
  std::string text;
  for (;;) {
    if (!cursor.Next(r)) throw DamagedWorkbookError("the worksheet ends early");
    if (r.type == kBof) {
      ++nested;
      continue;
    }
    if (r.type == kEof) {
      if (nested == 0) break;
      --nested;
      continue;
    }
    if (nested > 0) continue;
    const uint8_t* d = r.data;
    switch (r.type) {
      case kDimensions:
        if (biff_ == 8 && r.size >= 12) {
          uint64_t rows = U32(d + 4) > U32(d) ? U32(d + 4) - U32(d) : 0;
          uint64_t cols = U16(d + 10) > U16(d + 8) ? U16(d + 10) - U16(d + 8) : 0;
          builder.Reserve(static_cast<size_t>(rows * cols));
        }
        break;
      case kNumber:
        if (r.size < 14) ThrowShortRecord();
        builder.AddNumber(U16(d), U16(d + 2), F64(d + 6), isDate(d));
        break;
      case kRk:
        if (r.size < 10) ThrowShortRecord();
        builder.AddNumber(U16(d), U16(d + 2), RkValue(U32(d + 6)), isDate(d));
        break;
      case kMulRk: {
        if (r.size < 6) ThrowShortRecord();
        const uint16_t row = U16(d);
        const uint16_t first = U16(d + 2);
        const size_t count = (r.size - 6) / 6;
        for (size_t i = 0; i < count; ++i) {
          const uint8_t* item = d + 4 + 6 * i;
          builder.AddNumber(row, static_cast<uint32_t>(first + i), RkValue(U32(item + 2)),
                            formats_.IsDateXf(U16(item)));
        }
        break;
      }
      case kLabelSst: {
        if (r.size < 10) ThrowShortRecord();
        uint32_t index = U32(d + 6);
        if (index >= sst_.Count()) throw DamagedWorkbookError("a cell refers to a shared string that does not exist");
        builder.AddSharedText(U16(d), U16(d + 2), index);
        break;
      }
      case kLabel:
      case kRString: {
        if (r.size < 8) ThrowShortRecord();
        text.clear();
        uint16_t length = U16(d + 6);
        if (biff_ == 8) {
          ContinuedReader reader(WithContinues(r, cursor));
          reader.Skip(8);
          reader.Chars(length, reader.U8() & 1, text);
        } else {
          AppendByteString(text, d + 8, std::min<size_t>(length, r.size - 8));
        }
        builder.AddText(U16(d), U16(d + 2), text);
        break;
      }
      case kBoolErr:
        if (r.size < 8) ThrowShortRecord();
        if (d[7])
          builder.AddError(U16(d), U16(d + 2));
        else
          builder.AddBoolean(U16(d), U16(d + 2), d[6] != 0);
        break;
      case kFormula: {
        if (r.size < 20) ThrowShortRecord();
        const uint16_t row = U16(d), col = U16(d + 2);
        stringPending = false;
        if (U16(d + 12) != 0xFFFF) {
          builder.AddNumber(row, col, F64(d + 6), isDate(d));
        } else {
          switch (d[6]) {
            case 0:  // text: in the STRING record that follows
              stringPending = true;
              pendingRow = row;
              pendingCol = col;
              break;
            case 1:
              builder.AddBoolean(row, col, d[8] != 0);
              break;
            case 2:
              builder.AddError(row, col);
              break;
            case 3:
              builder.AddText(row, col, {});
              break;
            default:
              builder.AddError(row, col);
              break;
          }
        }
        break;
      }
      case kString: {
        if (!stringPending) break;
        stringPending = false;
        text.clear();
        if (biff_ == 8) {
          ContinuedReader reader(WithContinues(r, cursor));
          uint16_t length = reader.U16();
          reader.Chars(length, reader.U8() & 1, text);
        } else {
          if (r.size < 2) ThrowShortRecord();
          AppendByteString(text, d + 2, std::min<size_t>(U16(d), r.size - 2));
        }
        builder.AddText(pendingRow, pendingCol, text);
        break;
      }
      default:
        break;
    }
  }
  return builder.Build(header);
}

}  // namespace tabulift
