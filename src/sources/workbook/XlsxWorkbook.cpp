#include "sources/workbook/XlsxWorkbook.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>

#include "sources/Unicode.h"
#include "sources/workbook/ExcelDate.h"
#include "sources/workbook/SheetBuilder.h"
#include "sources/workbook/WorkbookError.h"
#include "sources/workbook/XmlStream.h"

namespace tabulift {

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsTrue(const char* v) { return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0); }

std::string Folder(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target as a package path: relative to the source part's
// folder unless it starts with "/", with "." and ".." resolved.
std::string ResolveTarget(const std::string& sourcePart, std::string_view target) {
  std::string joined =
      !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : Folder(sourcePart) + std::string(target);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string piece = joined.substr(start, slash - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = slash + 1;
  }
  std::string path;
  for (const std::string& p : parts) path += (path.empty() ? "" : "/") + p;
  return path;
}

// Cells are addressed as "B7": letters for the column, digits for the row.
bool ParseCellReference(const char* ref, uint32_t& row, uint32_t& col) {
  uint32_t c = 0, r = 0;
  const char* p = ref;
  for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
    c = c * 26 + static_cast<uint32_t>((*p | 0x20) - 'a' + 1);
    if (c > 16384) return false;
  }
  if (c == 0) return false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    r = r * 10 + static_cast<uint32_t>(*p - '0');
    if (r > 1048576) return false;
  }
  if (r == 0 || *p) return false;
  row = r - 1;
  col = c - 1;
  return true;
}

class RelationshipsHandler : public XmlHandler {
 public:
  struct Relationship {
    std::string type;
    std::string target;
  };
  std::map<std::string, Relationship> byId;
  std::vector<Relationship> inOrder;

  void StartElement(std::string_view name, const char** a) override {
    if (name != "Relationship") return;
    const char* id = XmlAttribute(a, "Id");
    const char* type = XmlAttribute(a, "Type");
    const char* target = XmlAttribute(a, "Target");
    const char* mode = XmlAttribute(a, "TargetMode");
    if (!type || !target || (mode && std::strcmp(mode, "External") == 0)) return;
    Relationship r{type, target};
    inOrder.push_back(r);
    if (id) byId.emplace(id, std::move(r));
  }
  void EndElement(std::string_view) override {}
};

class WorkbookHandler : public XmlHandler {
 public:
  struct Entry {
    std::string name;
    std::string relationshipId;
  };
  std::vector<Entry> sheets;
  bool date1904 = false;

  void StartElement(std::string_view name, const char** a) override {
    if (name == "workbookPr") {
      date1904 = IsTrue(XmlAttribute(a, "date1904"));
    } else if (name == "sheet") {
      const char* sheetName = XmlAttribute(a, "name");
      const char* id = XmlAttribute(a, "id");  // r:id
      if (sheetName && id) sheets.push_back({sheetName, id});
    }
  }
  void EndElement(std::string_view name) override {
    if (name == "sheets") done = true;
  }
};

class SharedStringsHandler : public XmlHandler {
 public:
  SharedStringsHandler(SharedStrings& sst, const ExpansionBudget& budget) : sst_(sst), budget_(budget) {}

  void StartElement(std::string_view name, const char** a) override {
    if (name == "si") {
      inItem_ = true;
      start_ = sst_.Arena().size();
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t") {
      collect_ = inItem_ && phonetic_ == 0;
    } else if (name == "sst") {
      if (const char* n = XmlAttribute(a, "uniqueCount"))
        sst_.Reserve(std::min<size_t>(std::strtoul(n, nullptr, 10), 1u << 20));
    }
  }
  void EndElement(std::string_view name) override {
    if (name == "t") {
      collect_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "si" && inItem_) {
      DecodeOoxmlEscapes(sst_.Arena(), start_);
      sst_.EndString();
      inItem_ = false;
    }
  }
  void Characters(std::string_view text) override {
    if (!collect_) return;
    // A few kilobytes of zip can inflate to gigabytes of strings.
    budget_.CheckText(sst_.Arena().size() + text.size());
    sst_.Arena().append(text);
  }

 private:
  SharedStrings& sst_;
  const ExpansionBudget& budget_;
  bool inItem_ = false;
  bool collect_ = false;
  int phonetic_ = 0;
  size_t start_ = 0;
};

class StylesHandler : public XmlHandler {
 public:
  explicit StylesHandler(CellFormats& formats) : formats_(formats) {}

  void StartElement(std::string_view name, const char** a) override {
    if (name == "numFmts") {
      inFormats_ = true;
    } else if (name == "cellXfs") {
      inCellXfs_ = true;
    } else if (name == "numFmt" && inFormats_) {
      const char* id = XmlAttribute(a, "numFmtId");
      const char* code = XmlAttribute(a, "formatCode");
      if (id && code) formats_.AddFormat(std::atoi(id), code);
    } else if (name == "xf" && inCellXfs_) {
      const char* id = XmlAttribute(a, "numFmtId");
      formats_.AddXf(id ? std::atoi(id) : 0);
    }
  }
  void EndElement(std::string_view name) override {
    if (name == "numFmts")
      inFormats_ = false;
    else if (name == "cellXfs")
      inCellXfs_ = false;
  }

 private:
  CellFormats& formats_;
  bool inFormats_ = false;
  bool inCellXfs_ = false;
};

class SheetHandler : public XmlHandler {
 public:
  SheetHandler(SheetBuilder& builder, const SharedStrings& sst, const CellFormats& formats, bool date1904)
      : builder_(builder), sst_(sst), formats_(formats), date1904_(date1904) {}

  void StartElement(std::string_view name, const char** a) override {
    if (inCell_) {
      if (name == "v") {
        collect_ = true;
        value_.clear();
      } else if (name == "is") {
        inInline_ = true;
        hasValue_ = true;
        value_.clear();
      } else if (name == "rPh") {
        ++phonetic_;
      } else if (name == "t") {
        collect_ = inInline_ && phonetic_ == 0;
      }
      return;
    }
    if (name == "c") {
      StartCell(a);
    } else if (name == "dimension") {
      // "A1:F65001": room for that many cells, as far as the writer knew.
      const char* ref = XmlAttribute(a, "ref");
      const char* colon = ref ? std::strchr(ref, ':') : nullptr;
      uint32_t r1, c1, r2, c2;
      if (colon && ParseCellReference(std::string(ref, colon).c_str(), r1, c1) &&
          ParseCellReference(colon + 1, r2, c2) && r2 >= r1 && c2 >= c1)
        builder_.Reserve(static_cast<size_t>(uint64_t{r2 - r1 + 1} * (c2 - c1 + 1)));
    } else if (name == "row") {
      const char* r = XmlAttribute(a, "r");
      uint64_t n = 0;
      if (r && ParseUnsigned(r, n) && n >= 1 && n <= 1048576)
        row_ = static_cast<int64_t>(n) - 1;
      else
        ++row_;
      nextCol_ = 0;
    }
  }

  void EndElement(std::string_view name) override {
    if (!inCell_) {
      if (name == "sheetData") done = true;
      return;
    }
    if (name == "v") {
      collect_ = false;
      hasValue_ = true;
    } else if (name == "t") {
      collect_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "is") {
      inInline_ = false;
    } else if (name == "c") {
      EndCell();
    }
  }

  void Characters(std::string_view text) override {
    if (collect_) value_.append(text);
  }

 private:
  enum class Type { Number, Shared, Text, Boolean, Error, Date };

  void StartCell(const char** a) {
    inCell_ = true;
    hasValue_ = false;
    collect_ = false;
    inInline_ = false;
    phonetic_ = 0;
    value_.clear();
    const char* ref = XmlAttribute(a, "r");
    if (!ref || !ParseCellReference(ref, cellRow_, cellCol_)) {
      if (row_ < 0) row_ = 0;  // cells before any row element
      cellRow_ = static_cast<uint32_t>(row_);
      cellCol_ = nextCol_;
    }
    const char* s = XmlAttribute(a, "s");
    xf_ = s ? std::strtoul(s, nullptr, 10) : 0;
    const char* t = XmlAttribute(a, "t");
    type_ = Type::Number;
    if (t) {
      std::string_view v(t);
      if (v == "s")
        type_ = Type::Shared;
      else if (v == "str" || v == "inlineStr")
        type_ = Type::Text;
      else if (v == "b")
        type_ = Type::Boolean;
      else if (v == "e")
        type_ = Type::Error;
      else if (v == "d")
        type_ = Type::Date;
    }
  }

  void EndCell() {
    inCell_ = false;
    nextCol_ = cellCol_ + 1;
    if (!hasValue_) return;  // a formatted blank
    switch (type_) {
      case Type::Shared: {
        uint64_t index = 0;
        if (!ParseUnsigned(value_, index) || index >= sst_.Count())
          throw DamagedWorkbookError("a cell refers to a shared string that does not exist");
        builder_.AddSharedText(cellRow_, cellCol_, static_cast<uint32_t>(index));
        break;
      }
      case Type::Text:
        DecodeOoxmlEscapes(value_);
        builder_.AddText(cellRow_, cellCol_, value_);
        break;
      case Type::Boolean:
        builder_.AddBoolean(cellRow_, cellCol_,
                            Trimmed(value_) == "1" || g_ascii_strcasecmp(value_.c_str(), "true") == 0);
        break;
      case Type::Error:
        builder_.AddError(cellRow_, cellCol_);
        break;
      case Type::Date: {
        DateTime d;
        if (ParseIsoDate(value_, d))
          builder_.AddNumber(cellRow_, cellCol_, DateTimeToSerial(d, date1904_), true);
        else
          builder_.AddError(cellRow_, cellCol_);
        break;
      }
      case Type::Number: {
        double v = 0;
        if (value_.empty()) return;
        if (!ParseDouble(value_, v))
          throw DamagedWorkbookError("cell value \"" + value_.substr(0, 40) + "\" is not a number");
        builder_.AddNumber(cellRow_, cellCol_, v, formats_.IsDateXf(xf_));
        break;
      }
    }
  }

  SheetBuilder& builder_;
  const SharedStrings& sst_;
  const CellFormats& formats_;
  bool date1904_;

  int64_t row_ = -1;  // current row, 0-based
  uint32_t nextCol_ = 0;
  bool inCell_ = false;
  uint32_t cellRow_ = 0;
  uint32_t cellCol_ = 0;
  size_t xf_ = 0;
  Type type_ = Type::Number;
  bool hasValue_ = false;
  bool collect_ = false;
  bool inInline_ = false;
  int phonetic_ = 0;
  std::string value_;
};

GsfInput* ChildByName(GsfInfile* dir, const std::string& name) {
  if (GsfInput* exact = gsf_infile_child_by_name(dir, name.c_str())) return exact;
  // Zip names are case-sensitive, but some writers disagree with their own
  // relationships about the case.
  int n = gsf_infile_num_children(dir);
  for (int i = 0; i < n; ++i) {
    const char* other = gsf_infile_name_by_index(dir, i);
    if (other && g_ascii_strcasecmp(other, name.c_str()) == 0) return gsf_infile_child_by_index(dir, i);
  }
  return nullptr;
}

}  // namespace

void DecodeOoxmlEscapes(std::string& s, size_t from) {
  size_t at = s.find("_x", from);
  if (at == std::string::npos) return;
  std::string out = s.substr(0, at);
  Utf16Decoder utf16(out);
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  size_t i = at;
  while (i < s.size()) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' && hex(s[i + 2]) >= 0 &&
        hex(s[i + 3]) >= 0 && hex(s[i + 4]) >= 0 && hex(s[i + 5]) >= 0) {
      utf16.AppendUnit(
          static_cast<uint16_t>(hex(s[i + 2]) << 12 | hex(s[i + 3]) << 8 | hex(s[i + 4]) << 4 | hex(s[i + 5])));
      i += 7;
    } else {
      utf16.Finish();
      out.push_back(s[i++]);
    }
  }
  utf16.Finish();
  s = std::move(out);
}

XlsxWorkbook::XlsxWorkbook(GsfPtr<GsfInfile> zip) : zip_(std::move(zip)) {
  std::string workbookPart;
  if (GsfPtr<GsfInput> rels = OpenPart("_rels/.rels")) {
    RelationshipsHandler h;
    ParseXml(rels.get(), h, "_rels/.rels");
    for (const auto& r : h.inOrder)
      if (EndsWith(r.type, "/officeDocument")) {
        workbookPart = ResolveTarget("", r.target);
        break;
      }
  }
  if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
  if (EndsWith(workbookPart, ".bin"))
    throw WorkbookError("it is an Excel binary workbook (.xlsb); save it as .xlsx or .xls first");
  GsfPtr<GsfInput> workbook = OpenPart(workbookPart);
  if (!workbook) {
    if (GsfPtr<GsfInput> mimetype = OpenPart("mimetype"))
      throw WorkbookError("it is an OpenDocument file, not an Excel workbook (.xls or .xlsx)");
    throw WorkbookError("it is a zip file that holds no Excel workbook");
  }
  WorkbookHandler book;
  ParseXml(workbook.get(), book, workbookPart);
  date1904_ = book.date1904;

  const std::string relsPart =
      Folder(workbookPart) + "_rels/" + workbookPart.substr(Folder(workbookPart).size()) + ".rels";
  RelationshipsHandler rels;
  if (GsfPtr<GsfInput> in = OpenPart(relsPart)) ParseXml(in.get(), rels, relsPart);
  for (const auto& r : rels.inOrder) {
    if (EndsWith(r.type, "/sharedStrings"))
      sharedStringsPart_ = ResolveTarget(workbookPart, r.target);
    else if (EndsWith(r.type, "/styles"))
      stylesPart_ = ResolveTarget(workbookPart, r.target);
  }
  for (const auto& s : book.sheets) {
    auto it = rels.byId.find(s.relationshipId);
    if (it == rels.byId.end()) continue;  // nothing to read behind it
    // Chart sheets, dialog sheets and macro sheets hold no table.
    if (!EndsWith(it->second.type, "/worksheet")) continue;
    sheets_.push_back({s.name, ResolveTarget(workbookPart, it->second.target)});
  }
}

GsfPtr<GsfInput> XlsxWorkbook::OpenPart(const std::string& path) const {
  GsfInfile* dir = zip_.get();
  GsfPtr<GsfInput> holder;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    GsfPtr<GsfInput> child(ChildByName(dir, name));
    if (!child) return nullptr;
    if (slash == std::string::npos) return child;
    if (!GSF_IS_INFILE(child.get())) return nullptr;
    holder = std::move(child);
    dir = GSF_INFILE(holder.get());
    start = slash + 1;
  }
}

void XlsxWorkbook::LoadSharedParts() {
  if (sharedLoaded_) return;
  std::string sharedPart = sharedStringsPart_.empty() ? "xl/sharedStrings.xml" : sharedStringsPart_;
  if (GsfPtr<GsfInput> in = OpenPart(sharedPart)) {
    SharedStringsHandler h(sst_, budget_);
    ParseXml(in.get(), h, sharedPart);
    budget_.TakeText(sst_.Arena().size());
  }
  std::string stylesPart = stylesPart_.empty() ? "xl/styles.xml" : stylesPart_;
  if (GsfPtr<GsfInput> in = OpenPart(stylesPart)) {
    StylesHandler h(formats_);
    ParseXml(in.get(), h, stylesPart);
  }
  formats_.Resolve();
  sharedLoaded_ = true;
}

std::vector<std::string> XlsxWorkbook::SheetNames() {
  std::vector<std::string> names;
  for (const Sheet& s : sheets_) names.push_back(s.name);
  return names;
}

std::shared_ptr<MemoryRecordSet> XlsxWorkbook::ReadSheet(size_t index, bool header) {
  const Sheet& sheet = sheets_.at(index);
  LoadSharedParts();
  GsfPtr<GsfInput> in = OpenPart(sheet.part);
  if (!in) throw DamagedWorkbookError("the worksheet is missing from the package");
  SheetBuilder builder(&sst_, date1904_, &budget_, &storage_);
  SheetHandler h(builder, sst_, formats_, date1904_);
  ParseXml(in.get(), h, sheet.part);
  return builder.Build(header);
}

}  // namespace tabulift
