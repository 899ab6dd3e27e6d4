#include "sources/workbook/OdsWorkbook.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "sources/Unicode.h"
#include "sources/workbook/ExcelDate.h"
#include "sources/workbook/SheetBuilder.h"
#include "sources/workbook/WorkbookError.h"
#include "sources/workbook/XmlStream.h"

namespace tabulift {

namespace {

constexpr uint64_t kMaxRows = 1048576, kMaxColumns = 16384;

using Position = OdsWorkbook::Position;

// Tracks the elements common to both passes; a top-level table:table is a
// sheet (tables inside cells or embedded charts are not).
class OdsHandler : public XmlHandler {
 protected:
  explicit OdsHandler(Position& at) : at_(at) {}

  // Returns the index of the sheet a start tag opens, or -1.
  int64_t EnterElement(std::string_view name) {
    ++at_.depth;
    if (at_.spreadsheetDepth < 0) {
      if (name == "spreadsheet") at_.spreadsheetDepth = at_.depth;
      return -1;
    }
    if (at_.depth == at_.spreadsheetDepth + 1 && name == "table") return static_cast<int64_t>(at_.tablesSeen++);
    return -1;
  }
  // Whether an end tag closes a sheet; done at the end of the spreadsheet.
  bool LeaveElement() {
    const int depth = at_.depth--;
    const bool sheet = at_.spreadsheetDepth >= 0 && depth == at_.spreadsheetDepth + 1;
    if (depth == at_.spreadsheetDepth) {
      at_.spreadsheetDepth = -1;
      done = true;
    }
    return sheet;
  }

  Position& at_;
};

// The names through expat, for documents the quick scan does not read.
class NamesHandler : public OdsHandler {
 public:
  explicit NamesHandler(Position& at) : OdsHandler(at) {}
  std::vector<std::string> names;

  void StartElement(std::string_view name, const char** a) override {
    if (EnterElement(name) < 0) return;
    const char* n = XmlAttribute(a, "name");
    names.emplace_back(n ? n : "");
  }
  void EndElement(std::string_view) override { LeaveElement(); }
};

// An attribute value as expat gives it: references replaced, and literal
// tabs and line ends as blanks. False for a reference that is no character.
bool DecodeAttribute(std::string_view raw, std::string& out) {
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;  // one line end
    if (c == '\t' || c == '\n' || c == '\r') {
      out.push_back(' ');
      continue;
    }
    if (c != '&') {
      out.push_back(c);
      continue;
    }
    const size_t end = raw.find(';', i);
    if (end == std::string_view::npos) return false;
    const std::string_view ref = raw.substr(i + 1, end - i - 1);
    i = end;
    if (ref == "amp")
      out.push_back('&');
    else if (ref == "lt")
      out.push_back('<');
    else if (ref == "gt")
      out.push_back('>');
    else if (ref == "quot")
      out.push_back('"');
    else if (ref == "apos")
      out.push_back('\'');
    else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      uint32_t code = 0;
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      if (ec != std::errc() || p != digits.data() + digits.size() || code == 0 || code > 0x10FFFF) return false;
      AppendUtf8(out, code);
    } else {
      return false;
    }
  }
  return true;
}

// Finds the sheet names without a full parse: in well-formed XML a '<'
// opens markup wherever it stands, so the tags can be followed by looking at
// little more than their names. This takes a fraction of what expat takes on
// a large document, where the names would otherwise cost a whole extra
// reading. Returns false, leaving it to expat, where markup is not plain
// tags: a document type (its entities could stand for markup), another
// encoding, a reference it does not know.
bool ScanSheetNames(GsfInput* input, std::vector<std::string>& names) {
  constexpr size_t kBlock = 1 << 16;
  std::string buffer;
  size_t at = 0;  // the first byte not yet taken
  gsf_off_t left = gsf_input_remaining(input);
  int depth = 0, spreadsheetDepth = -1;
  bool first = true;
  std::string name;
  auto local = [](std::string_view tag) {
    const size_t colon = tag.rfind(':');
    return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
  };
  for (;;) {
    // Keep what a construct left unfinished and read on.
    buffer.erase(0, at);
    at = 0;
    const size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, kBlock));
    // Ending before the spreadsheet does: expat says what is wrong.
    if (n == 0) return false;
    const size_t old = buffer.size();
    buffer.resize(old + n);
    if (!gsf_input_read(input, n, reinterpret_cast<guint8*>(buffer.data() + old))) return false;
    left -= static_cast<gsf_off_t>(n);
    if (first) {
      first = false;
      std::string_view head(buffer);
      if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
      if (!head.starts_with("<")) return false;  // UTF-16, or not XML
      if (head.starts_with("<?xml")) {
        const std::string_view declaration = head.substr(0, head.find("?>"));
        const size_t encoding = declaration.find("encoding=");
        if (encoding != std::string_view::npos) {
          const std::string_view value = declaration.substr(encoding + 10, 5);
          if (g_ascii_strncasecmp(value.data(), "UTF-8", 5) != 0) return false;
        }
      }
    }
    const std::string_view b(buffer);
    for (;;) {
      const size_t open = b.find('<', at);
      if (open == std::string_view::npos) {
        at = b.size();
        break;
      }
      at = open;
      if (open + 1 >= b.size()) break;
      const char next = b[open + 1];
      if (next == '!' || next == '?') {
        // A processing instruction, a comment or a CDATA section: skipped.
        const std::string_view rest = b.substr(open);
        std::string_view close = "?>";
        if (next == '!') {
          if (rest.size() < 9) break;  // too short yet to tell which
          if (rest.starts_with("<!--"))
            close = "-->";
          else if (rest.starts_with("<![CDATA["))
            close = "]]>";
          else
            return false;  // a document type
        }
        const size_t end = b.find(close, open + 2);
        if (end == std::string_view::npos) break;
        at = end + close.size();
        continue;
      }
      // A tag: its name, then attributes up to the '>' outside quotes.
      size_t p = open + 1 + (next == '/');
      const size_t nameStart = p;
      while (p < b.size() && b[p] != ' ' && b[p] != '>' && b[p] != '/' && b[p] != '\t' && b[p] != '\n' && b[p] != '\r')
        ++p;
      const size_t nameEnd = p;
      char quote = 0;
      for (; p < b.size(); ++p) {
        const char c = b[p];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (p >= b.size()) break;  // the tag goes on in the next block
      at = p + 1;
      if (next == '/') {
        if (depth-- == spreadsheetDepth) return true;  // the rest holds no sheet
        continue;
      }
      const bool empty = b[p - 1] == '/';
      const std::string_view tag = local(b.substr(nameStart, nameEnd - nameStart));
      const int level = depth + 1;
      if (!empty) depth = level;
      if (spreadsheetDepth < 0) {
        if (tag == "spreadsheet") spreadsheetDepth = level;
        continue;
      }
      if (level != spreadsheetDepth + 1 || tag != "table") continue;
      // Its name attribute, less any prefix.
      std::string_view attributes = b.substr(nameEnd, p - nameEnd);
      bool found = false;
      while (!attributes.empty()) {
        const size_t eq = attributes.find('=');
        if (eq == std::string_view::npos) break;
        const std::string_view key = local(TrimmedXml(attributes.substr(0, eq)));
        const size_t q = attributes.find_first_of("\"'", eq);
        if (q == std::string_view::npos) return false;
        const size_t qEnd = attributes.find(attributes[q], q + 1);
        if (qEnd == std::string_view::npos) return false;
        if (key == "name") {
          if (!DecodeAttribute(attributes.substr(q + 1, qEnd - q - 1), name)) return false;
          found = true;
          break;
        }
        attributes.remove_prefix(qEnd + 1);
      }
      names.push_back(found ? name : std::string());
    }
  }
}

uint64_t RepeatCount(const char* value) {
  uint64_t n = 1;
  if (!value || !ParseUnsigned(value, n) || n == 0) return 1;
  return n;
}

class SheetHandler : public OdsHandler {
 public:
  SheetHandler(Position& at, SheetBuilder& builder, size_t wanted)
      : OdsHandler(at), builder_(builder), wanted_(wanted) {}

  void StartElement(std::string_view name, const char** a) override {
    const int64_t sheet = EnterElement(name);
    if (sheet >= 0) {
      inSheet_ = static_cast<size_t>(sheet) == wanted_;
      sheetDepth_ = at_.depth;
      return;
    }
    if (!inSheet_) return;
    if (inCell_) {
      CellContent(name, a);
    } else if (name == "table-cell" || name == "covered-table-cell") {
      // A covered cell of a merged range is usually empty; what it holds
      // (LibreOffice keeps a value merged over, and writes it into an .xlsx
      // too) is read as the cell's own.
      StartCell(a);
    } else if (name == "table-row") {
      rowRepeat_ = RepeatCount(XmlAttribute(a, "number-rows-repeated"));
      col_ = 0;
      repeated_.clear();
      repeatedText_.clear();
    }
  }

  void EndElement(std::string_view name) override {
    const int depth = at_.depth;
    const bool sheetEnds = LeaveElement();
    if (!inSheet_) return;
    if (inCell_) {
      if (depth == cellDepth_) {
        EndCell();
      } else if (skipFrom_ == depth) {
        skipFrom_ = 0;
      } else if (depth == cellDepth_ + 1 && (name == "p" || name == "h")) {
        inParagraph_ = false;
      }
    } else if (name == "table-row") {
      EndRow();
    } else if (sheetEnds && depth == sheetDepth_) {
      inSheet_ = false;
      done = true;
    }
  }

  void Characters(std::string_view text) override {
    // Taken as it stands, blanks and line ends too: LibreOffice keeps them
    // so and writes runs of blanks as text:s itself, so both readings of the
    // standard's white-space rule agree on its files.
    if (inParagraph_ && !skipFrom_ && collect_) text_.append(text);
  }

 private:
  enum class Type { None, Number, Date, Time, Boolean, Text, Error };
  struct Repeated {
    uint64_t col, count;
    Type type;
    double number;
    size_t text, length;  // in repeatedText_
  };

  void StartCell(const char** a) {
    inCell_ = true;
    cellDepth_ = at_.depth;
    colRepeat_ = 1;
    type_ = Type::None;
    hasValue_ = hasString_ = false;
    paragraphs_ = 0;
    text_.clear();
    bool error = false;
    for (; a[0]; a += 2) {
      const std::string_view name(a[0]);
      const std::string_view local = XmlLocalName(a[0]);
      if (local == "number-columns-repeated") {
        colRepeat_ = RepeatCount(a[1]);
      } else if (local == "value-type") {
        // LibreOffice marks formula errors in its own namespace, beside a
        // string type in the standard one.
        if (name.starts_with("calcext:")) {
          error = std::strcmp(a[1], "error") == 0;
          continue;
        }
        const std::string_view t(a[1]);
        if (t == "float" || t == "percentage" || t == "currency")
          type_ = Type::Number;
        else if (t == "date")
          type_ = Type::Date;
        else if (t == "time")
          type_ = Type::Time;
        else if (t == "boolean")
          type_ = Type::Boolean;
        else if (t == "string")
          type_ = Type::Text;
      } else if (local == "value" || local == "date-value" || local == "time-value" || local == "boolean-value") {
        value_.assign(a[1]);
        hasValue_ = true;
      } else if (local == "string-value") {
        stringValue_.assign(a[1]);
        hasString_ = true;
      }
    }
    if (error) type_ = Type::Error;
    // A number's or truth value's paragraph is only how it is shown.
    collect_ =
        type_ != Type::Number && type_ != Type::Boolean && type_ != Type::Error && !(type_ == Type::Text && hasString_);
  }

  void CellContent(std::string_view name, const char** a) {
    if (skipFrom_ || !collect_) return;
    const int depth = at_.depth;
    if (depth == cellDepth_ + 1) {
      if (name == "p" || name == "h") {
        if (paragraphs_++ > 0) text_.push_back('\n');
        inParagraph_ = true;
      } else {
        skipFrom_ = depth;  // a note (office:annotation) or a shape, not the value
      }
      return;
    }
    if (!inParagraph_) return;
    if (name == "s") {
      const char* c = XmlAttribute(a, "c");
      text_.append(static_cast<size_t>(std::min<uint64_t>(RepeatCount(c), 65535)), ' ');
    } else if (name == "tab") {
      text_.push_back('\t');
    } else if (name == "line-break") {
      text_.push_back('\n');
    } else if (name == "note" || name == "annotation" || name == "frame" || name == "ruby-text") {
      skipFrom_ = depth;
    }
    // Spans, links and the like: their text is the paragraph's.
  }

  void EndCell() {
    inCell_ = false;
    inParagraph_ = false;
    skipFrom_ = 0;
    const uint64_t first = col_;
    col_ += colRepeat_;
    Type type = type_;
    double number = 0;
    switch (type_) {
      case Type::None:
        if (paragraphs_ == 0) return;
        type = Type::Text;
        break;
      case Type::Number:
        if (!hasValue_ || !ParseDouble(value_, number))
          throw DamagedWorkbookError("cell value \"" + value_.substr(0, 40) + "\" is not a number");
        break;
      case Type::Boolean: {
        const std::string_view v = TrimmedXml(value_);
        if (v != "true" && v != "false" && v != "1" && v != "0")
          throw DamagedWorkbookError("cell value \"" + std::string(v.substr(0, 40)) + "\" is not a truth value");
        number = v == "true" || v == "1";
        break;
      }
      case Type::Date: {
        DateTime d;
        double fraction = 0;
        if (!hasValue_ || !ParseOdfDate(value_, d, fraction)) {
          type = Type::Text;  // as shown
        } else if (d.year == 1899 && d.month == 12 && d.day == 30) {
          number = (d.hour * 3600 + d.minute * 60 + d.second + fraction) / 86400.0;  // a time of day
        } else if (d.year >= 1900) {
          number = DateTimeToSerial(d, false) + fraction / 86400.0;
        } else {
          // No worksheet serial holds it: the date as text, in full.
          type = Type::Text;
          text_ = DateTimeText(d);
        }
        break;
      }
      case Type::Time: {
        double seconds = 0;
        if (!hasValue_ || !ParseOdfDuration(value_, seconds))
          type = Type::Text;
        else
          number = seconds / 86400.0;
        break;
      }
      case Type::Text:
        if (hasString_) text_ = stringValue_;
        break;
      case Type::Error:
        break;
    }
    if (first + colRepeat_ > kMaxColumns)
      throw DamagedWorkbookError("a row holds values beyond column " + std::to_string(kMaxColumns));
    if (row_ >= kMaxRows) throw DamagedWorkbookError("a sheet holds values beyond row " + std::to_string(kMaxRows));
    for (uint64_t c = first; c < first + colRepeat_; ++c) Add(static_cast<uint32_t>(row_), c, type, number, text_);
    if (rowRepeat_ > 1) {
      repeated_.push_back({first, colRepeat_, type, number, repeatedText_.size(), text_.size()});
      repeatedText_.append(text_);
    }
  }

  void Add(uint32_t row, uint64_t col, Type type, double number, std::string_view text) {
    const auto c = static_cast<uint32_t>(col);
    switch (type) {
      case Type::Number:
        builder_.AddNumber(row, c, number, false);
        break;
      case Type::Date:
      case Type::Time:
        builder_.AddNumber(row, c, number, true);
        break;
      case Type::Boolean:
        builder_.AddBoolean(row, c, number != 0);
        break;
      case Type::Error:
        builder_.AddError(row, c);
        break;
      case Type::Text:
      case Type::None:
        builder_.AddText(row, c, text);
        break;
    }
  }

  void EndRow() {
    // A repeated row that holds values is that many rows; a repeated empty
    // one (LibreOffice ends each sheet with a million of them) costs nothing.
    if (!repeated_.empty()) {
      const uint64_t end = std::min<uint64_t>(row_ + rowRepeat_, kMaxRows);
      if (row_ + rowRepeat_ > kMaxRows)
        throw DamagedWorkbookError("a sheet holds values beyond row " + std::to_string(kMaxRows));
      for (uint64_t r = row_ + 1; r < end; ++r)
        for (const Repeated& cell : repeated_) {
          const std::string_view text(repeatedText_.data() + cell.text, cell.length);
          for (uint64_t c = cell.col; c < cell.col + cell.count; ++c)
            Add(static_cast<uint32_t>(r), c, cell.type, cell.number, text);
        }
    }
    row_ += rowRepeat_;
  }

  SheetBuilder& builder_;
  size_t wanted_;
  bool inSheet_ = false;
  int sheetDepth_ = 0;
  uint64_t row_ = 0, col_ = 0;
  uint64_t rowRepeat_ = 1;
  std::vector<Repeated> repeated_;  // the cells of a repeated row
  std::string repeatedText_;

  bool inCell_ = false;
  int cellDepth_ = 0;
  uint64_t colRepeat_ = 1;
  Type type_ = Type::None;
  std::string value_, stringValue_;  // office:*-value, office:string-value
  bool hasValue_ = false, hasString_ = false;
  bool collect_ = false;
  int paragraphs_ = 0;
  bool inParagraph_ = false;
  int skipFrom_ = 0;  // depth of an element whose text is not the value
  std::string text_;
};

}  // namespace

bool LooksLikeFlatOds(std::string_view head) {
  if (head.find("<?xml") == std::string_view::npos || head.find("<office:document") == std::string_view::npos)
    return false;
  // The root names the kind after its namespaces, which may run on past the
  // head; another kind named there is no spreadsheet.
  return head.find(kOdsMimeType) != std::string_view::npos || head.find("office:mimetype=") == std::string_view::npos;
}

bool ParseOdfDate(std::string_view s, DateTime& d, double& fraction) {
  s = TrimmedXml(s);
  fraction = 0;
  // Whatever follows the seconds: a fraction, then perhaps a time zone, which
  // a worksheet's dates do not have.
  size_t dot = s.find('.', 10);
  std::string_view whole = s.substr(0, dot);
  if (dot != std::string_view::npos) {
    std::string_view rest = s.substr(dot + 1);
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return false;
    double scale = 0.1;
    for (size_t i = 0; i < digits; ++i, scale /= 10) fraction += (rest[i] - '0') * scale;
    rest.remove_prefix(digits);
    if (!rest.empty() && rest != "Z" && !((rest[0] == '+' || rest[0] == '-') && rest.size() == 6)) return false;
  } else if (whole.ends_with('Z')) {
    whole.remove_suffix(1);
  }
  if (whole.size() < 10 || whole[4] != '-' || whole[7] != '-') return false;
  if (whole.size() > 10 && (whole[10] != 'T' || whole.size() != 19)) return false;
  for (size_t i = 0; i < whole.size(); ++i)
    if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && (whole[i] < '0' || whole[i] > '9')) return false;
  if (!ParseIsoDate(whole, d)) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= kDays[d.month - 1] + (d.month == 2 && leap);
}

bool ParseOdfDuration(std::string_view s, double& seconds) {
  s = TrimmedXml(s);
  double sign = 1;
  if (!s.empty() && s[0] == '-') {
    sign = -1;
    s.remove_prefix(1);
  }
  if (s.empty() || s[0] != 'P') return false;
  s.remove_prefix(1);
  double total = 0;
  bool inTime = false, any = false;
  while (!s.empty()) {
    if (s[0] == 'T' && !inTime) {
      inTime = true;
      s.remove_prefix(1);
      continue;
    }
    double n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n, std::chars_format::fixed);
    if (ec != std::errc() || end == s.data() + s.size() || n < 0) return false;
    const char unit = *end;
    const bool whole = n == std::trunc(n);
    if (!inTime && unit == 'D' && whole)
      total += n * 86400;
    else if (inTime && unit == 'H' && whole)
      total += n * 3600;
    else if (inTime && unit == 'M' && whole)
      total += n * 60;
    else if (inTime && unit == 'S')
      total += n;
    else
      return false;  // years and months have no fixed length
    any = true;
    s.remove_prefix(static_cast<size_t>(end - s.data()) + 1);
  }
  seconds = sign * total;
  return any;
}

OdsWorkbook::OdsWorkbook(GsfPtr<GsfInfile> zip, GsfPtr<GsfInput> flat)
    : zip_(std::move(zip)), flat_(std::move(flat)), part_(zip_ ? "content.xml" : "the document") {
  GsfPtr<GsfInput> in = OpenContent();
  if (ScanSheetNames(in.get(), names_)) return;
  names_.clear();
  in = OpenContent();
  Position at;
  NamesHandler h(at);
  ParseXml(in.get(), h, part_);
  names_ = std::move(h.names);
}

OdsWorkbook::~OdsWorkbook() = default;

std::unique_ptr<OdsWorkbook> OdsWorkbook::FromPackage(GsfPtr<GsfInfile> zip) {
  return std::unique_ptr<OdsWorkbook>(new OdsWorkbook(std::move(zip), nullptr));
}

std::unique_ptr<OdsWorkbook> OdsWorkbook::FromFlat(GsfPtr<GsfInput> flat) {
  return std::unique_ptr<OdsWorkbook>(new OdsWorkbook(nullptr, std::move(flat)));
}

GsfPtr<GsfInput> OdsWorkbook::OpenContent() const {
  if (flat_) {
    GsfPtr<GsfInput> copy(gsf_input_dup(flat_.get(), nullptr));
    if (!copy) throw WorkbookError("the file cannot be read again");
    gsf_input_seek(copy.get(), 0, G_SEEK_SET);
    return copy;
  }
  GsfPtr<GsfInput> content(gsf_infile_child_by_name(zip_.get(), "content.xml"));
  if (!content) throw DamagedWorkbookError("the OpenDocument package holds no content.xml");
  return content;
}

std::vector<std::string> OdsWorkbook::SheetNames() { return names_; }

std::shared_ptr<MemoryRecordSet> OdsWorkbook::ReadSheet(size_t index, bool header) {
  if (index >= names_.size()) throw WorkbookError("it has no worksheet " + std::to_string(index + 1));
  // The paused parse can go on only forwards.
  if (!cursor_ || index < nextSheet_) {
    cursor_.reset();
    stream_ = OpenContent();
    cursor_ = std::make_unique<XmlCursor>(stream_.get(), part_);
    position_ = Position{};
    nextSheet_ = 0;
  }
  SheetBuilder builder(&noShared_, false, &budget_, &storage_);
  SheetHandler h(position_, builder, index);
  nextSheet_ = index + 1;
  try {
    if (!cursor_->Run(h)) cursor_.reset();  // the document ended
  } catch (...) {
    cursor_.reset();
    throw;
  }
  return builder.Build(header);
}

}  // namespace tabulift
