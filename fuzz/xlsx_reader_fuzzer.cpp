// Feeds arbitrary bytes to the .xlsx reader as the XML of a worksheet, of the
// shared strings and of the styles of an otherwise sound package: the input
// is split at "\n--\n" into those three parts. Any outcome but a result or a
// tabulift::Error is a bug.
#include <gsf/gsf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ZipPackage.h"
#include "common/Error.h"
#include "sources/workbook/GsfPtr.h"
#include "sources/workbook/Workbook.h"

namespace {

// The fixed parts around the fuzzed ones. The root relationships lead to xl/workbook.xml, whose
// one sheet and relationships name worksheets/sheet1.xml, sharedStrings.xml and styles.xml, which
// are the paths Package writes the three fuzzed parts to.
constexpr const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"></Types>)";
constexpr const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
constexpr const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="0"/><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
constexpr const char* kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";

using fuzz::AddPart;

// Opens a child of parent in the zip as a directory (the TRUE) and hands it to a GsfPtr. The
// caller closes it with gsf_output_close before closing its parent.
tabulift::GsfPtr<GsfOutfile> Folder(GsfOutfile* parent, const char* name) {
  return tabulift::GsfPtr<GsfOutfile>(GSF_OUTFILE(gsf_outfile_new_child(parent, name, TRUE)));
}

std::string Package(std::string_view sheet, std::string_view shared, std::string_view styles) {
  return fuzz::ZipPackage([&](GsfOutfile* zip) {
    AddPart(zip, "[Content_Types].xml", kContentTypes);
    {
      auto rels = Folder(zip, "_rels");
      AddPart(rels.get(), ".rels", kRootRels);
      gsf_output_close(GSF_OUTPUT(rels.get()));
    }
    auto xl = Folder(zip, "xl");
    AddPart(xl.get(), "workbook.xml", kWorkbook);
    AddPart(xl.get(), "sharedStrings.xml", shared);
    AddPart(xl.get(), "styles.xml", styles);
    // Each folder is closed before its parent. xl's _rels and worksheets are closed before xl
    // itself at the end.
    auto rels = Folder(xl.get(), "_rels");
    AddPart(rels.get(), "workbook.xml.rels", kWorkbookRels);
    gsf_output_close(GSF_OUTPUT(rels.get()));
    auto sheets = Folder(xl.get(), "worksheets");
    AddPart(sheets.get(), "sheet1.xml", sheet);
    gsf_output_close(GSF_OUTPUT(sheets.get()));
    gsf_output_close(GSF_OUTPUT(xl.get()));
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tabulift::EnsureGsfInitialised();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  // Splits at the first two separators only, so the styles part keeps any further "\n--\n" as
  // fuzzed bytes. For "A\n--\nB" the parts are A and B. For input with no separator the whole
  // input is the sheet.
  for (size_t start = 0;;) {
    size_t at = input.find("\n--\n", start);
    if (at == std::string_view::npos || parts.size() == 2) {
      parts.push_back(input.substr(start));
      break;
    }
    parts.push_back(input.substr(start, at - start));
    start = at + 4;
  }
  // Missing parts become empty views, so an input with fewer than two separators still yields a
  // package with all three parts, some of them empty.
  parts.resize(3);
  std::string zip = Package(parts[0], parts[1], parts[2]);
  // Only tabulift::Error is caught. Any other exception leaves the function and the fuzzer reports
  // it as a crash.
  try {
    auto book = tabulift::OpenWorkbookFromMemory(zip.data(), zip.size());
    book->SetExpansionLimits(1 << 20, 1 << 26);
    // Reads every sheet the workbook names, after the limits are set.
    for (size_t i = 0; i < book->SheetNames().size(); ++i) book->ReadSheet(i, true);
  } catch (const tabulift::Error&) {
  }
  return 0;
}
