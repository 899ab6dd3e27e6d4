/*
 * Reads Excel 2003 XML workbooks. The constructor streams the whole document once to collect each
 * Worksheet's Name. ReadSheet rewinds the input and streams it again, passing over every sheet but
 * the one asked for. Inside that sheet the handler tracks the current row and next free column,
 * honours Index jumps and MergeAcross spans, and turns each Data element's text into a typed cell
 * on a SheetBuilder. When the wanted sheet closes the handler sets done, so later sheets are never
 * parsed.
 */
#include "sources/workbook/XmlSpreadsheetWorkbook.h"

#include <cstring>

#include "sources/workbook/ExcelDate.h"
#include "sources/workbook/WorkbookError.h"
#include "sources/workbook/XmlStream.h"

namespace tabulift {

namespace {

constexpr const char* kPart = "Workbook";
constexpr uint32_t kMaxRows = 1048576, kMaxColumns = 16384;

// An ss:Index attribute: 1-based and at or past the next free place.
bool ReadIndex(const char** a, uint32_t limit, uint32_t& place) {
  // With no Index attribute, place keeps what the caller set. Otherwise the 1-based value becomes
  // 0-based, so Index="5" sets place to 4. Zero, text that is not a whole number, or a value past
  // limit returns false.
  const char* index = XmlAttribute(a, "Index");
  if (!index) return true;
  uint64_t n = 0;
  if (!ParseUnsigned(index, n) || n < 1 || n > limit) return false;
  place = static_cast<uint32_t>(n - 1);
  return true;
}

// Names are kept in document order, with an empty name where the attribute is absent; ReadSheet's
// index counts in this same order.
class NamesHandler : public XmlHandler {
 public:
  std::vector<std::string> names;
  void StartElement(std::string_view name, const char** a) override {
    if (name != "Worksheet") return;
    const char* n = XmlAttribute(a, "Name");
    names.emplace_back(n ? n : "");
  }
  void EndElement(std::string_view) override {}
};

class SheetHandler : public XmlHandler {
 public:
  SheetHandler(SheetBuilder& builder, size_t wanted) : builder_(builder), wanted_(wanted) {}

  void StartElement(std::string_view name, const char** a) override {
    if (name == "Worksheet") {
      // Sheets are counted as they open, so only the one whose 0-based position equals wanted_
      // turns inSheet_ on. Rows restart at zero for each sheet.
      inSheet_ = sheet_++ == wanted_;
      row_ = 0;
      return;
    }
    if (!inSheet_) return;
    // Comments are counted as they nest, and every start tag inside one is passed over, so a
    // note's Data never becomes a cell.
    if (name == "Comment") {
      ++comment_;  // its Data is the note, not the value
    } else if (comment_ > 0) {
      return;
    } else if (name == "Row") {
      if (!ReadIndex(a, kMaxRows, row_)) throw DamagedWorkbookError("a row has a number out of range");
      col_ = 0;
    } else if (name == "Cell") {
      if (!ReadIndex(a, kMaxColumns, col_)) throw DamagedWorkbookError("a cell has a column out of range");
      // cellCol_ keeps this cell's place while col_ moves past the cells it merges across. At
      // column 0 with MergeAcross="2", the next cell without an Index lands at column 3. A
      // MergeAcross that does not parse counts as 0.
      cellCol_ = col_;
      uint64_t across = 0;
      if (const char* merge = XmlAttribute(a, "MergeAcross")) ParseUnsigned(merge, across);
      col_ += 1 + static_cast<uint32_t>(std::min<uint64_t>(across, kMaxColumns));
    } else if (name == "Data" && depth_ == 0) {
      const char* type = XmlAttribute(a, "Type");
      type_ = type ? type : "String";
      text_.clear();
      depth_ = 1;
    } else if (depth_ > 0) {
      ++depth_;  // rich text: <B>, <Font> and the like inside the value
    }
  }

  void EndElement(std::string_view name) override {
    if (name == "Worksheet" && inSheet_) {
      done = true;
    } else if (name == "Comment" && comment_ > 0) {
      --comment_;
    } else if (comment_ > 0) {
      return;
    } else if (name == "Row" && inSheet_) {
      ++row_;
    } else if (depth_ > 0 && --depth_ == 0) {
      AddCell();
    }
  }

  void Characters(std::string_view text) override {
    if (depth_ > 0) text_.append(text);
  }

 private:
  void AddCell() {
    if (type_ == "String") {
      builder_.AddText(row_, cellCol_, text_);
    } else if (type_ == "Number") {
      double v = 0;
      if (!ParseDouble(text_, v))
        throw DamagedWorkbookError("cell value \"" + text_.substr(0, 40) + "\" is not a number");
      builder_.AddNumber(row_, cellCol_, v, false);
    } else if (type_ == "Boolean") {
      // Only "1", blanks aside, is true; any other text is false.
      builder_.AddBoolean(row_, cellCol_, Trimmed(text_) == "1");
    } else if (type_ == "DateTime") {
      DateTime d;
      if (!ParseIsoDate(text_, d)) {
        builder_.AddError(row_, cellCol_);
        return;
      }
      // A time of day alone is written on 1899-12-31, Excel's day zero.
      const bool dayZero = d.year == 1899 && d.month == 12 && d.day == 31;
      // For 1899-12-31T06:00:00 the serial is 21600 / 86400 = 0.25, a bare fraction of a day. The
      // true flag marks the number as a date.
      const double serial = dayZero ? (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0 : DateTimeToSerial(d, false);
      builder_.AddNumber(row_, cellCol_, serial, true);
    } else {
      builder_.AddError(row_, cellCol_);  // Error, or a type no writer uses
    }
  }

  SheetBuilder& builder_;
  size_t wanted_;
  size_t sheet_ = 0;
  bool inSheet_ = false;
  uint32_t row_ = 0, col_ = 0, cellCol_ = 0;
  int depth_ = 0;    // inside a Data element
  int comment_ = 0;  // inside a Comment element
  std::string type_;
  std::string text_;
};

}  // namespace

bool LooksLikeXmlSpreadsheet(std::string_view head) {
  return head.find("<?xml") != std::string_view::npos &&
         head.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos;
}

XmlSpreadsheetWorkbook::XmlSpreadsheetWorkbook(GsfPtr<GsfInput> input) : input_(std::move(input)) {
  NamesHandler h;
  ParseXml(input_.get(), h, kPart);
  names_ = std::move(h.names);
}

std::vector<std::string> XmlSpreadsheetWorkbook::SheetNames() { return names_; }

std::shared_ptr<MemoryRecordSet> XmlSpreadsheetWorkbook::ReadSheet(size_t index, bool header) {
  if (index >= names_.size()) throw WorkbookError("it has no worksheet " + std::to_string(index + 1));
  // The input must be rewound here, because the constructor's parse and any earlier ReadSheet have
  // read it to its end or partway.
  gsf_input_seek(input_.get(), 0, G_SEEK_SET);
  SheetBuilder builder(&noShared_, false, &budget_, &storage_);
  SheetHandler h(builder, index);
  ParseXml(input_.get(), h, kPart);
  return builder.Build(header);
}

}  // namespace tabulift
