// FreeXL reads .xls files on its own; every fixture both can read must give
// the same sheet names and cell values.
#include <freexl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "sources/workbook/Excell.h"

using namespace tabulift;

namespace {

// One FreeXL cell as the test keeps it. type holds FreeXL's cell type code, number is set only for
// integer and double cells, and text is set for every other non-null type, so a default cell is a
// null with no number and no text.
struct OracleCell {
  int type = FREEXL_CELL_NULL;
  double number = 0;
  std::string text;
};

struct OracleSheet {
  std::string name;
  std::vector<std::vector<OracleCell>> cells;  // the used area only
};

// Owns one FreeXL handle for its own scope. A failed open leaves the handle null, and
// ReadWithFreeXl takes that as "FreeXL cannot read this". The destructor closes a handle only if
// one was opened.
class FreeXlHandle {
 public:
  explicit FreeXlHandle(const std::string& path) {
    if (freexl_open(path.c_str(), &handle_) != FREEXL_OK) handle_ = nullptr;
  }
  ~FreeXlHandle() {
    if (handle_) freexl_close(handle_);
  }
  const void* get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
};

// Reads every sheet through FreeXL, or returns nothing: any failing call gives nullopt, so a
// partly read file never serves as the oracle. Each sheet's whole dimension grid is read and then
// cut to the smallest rectangle that holds every non-null cell. For example, with 5 rows, 4
// columns and non-null cells at (1,2) and (3,3), the box is top 1, bottom 3, left 2, right 3,
// which keeps 3 rows of 2 cells.
std::optional<std::vector<OracleSheet>> ReadWithFreeXl(const std::string& path) {
  FreeXlHandle h(path);
  unsigned int count = 0;
  if (!h.get() || freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return std::nullopt;
  std::vector<OracleSheet> sheets;
  for (unsigned int s = 0; s < count; ++s) {
    OracleSheet sheet;
    const char* name = nullptr;
    unsigned int rows = 0;
    unsigned short cols = 0;
    // The sheet is made active before its dimensions and cells are asked for, because FreeXL
    // answers both for the active worksheet.
    if (freexl_get_worksheet_name(h.get(), static_cast<unsigned short>(s), &name) != FREEXL_OK ||
        freexl_select_active_worksheet(h.get(), static_cast<unsigned short>(s)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h.get(), &rows, &cols) != FREEXL_OK)
      return std::nullopt;
    sheet.name = name;
    std::vector<std::vector<OracleCell>> grid(rows, std::vector<OracleCell>(cols));
    // The box starts inverted, with top at rows and left at cols, so a sheet without a single
    // non-null cell still has top == rows afterwards.
    unsigned int top = rows, bottom = 0, left = cols, right = 0;
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned int c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h.get(), r, static_cast<unsigned short>(c), &v) != FREEXL_OK) return std::nullopt;
        OracleCell& cell = grid[r][c];
        cell.type = v.type;
        if (v.type == FREEXL_CELL_INT)
          cell.number = v.value.int_value;
        else if (v.type == FREEXL_CELL_DOUBLE)
          cell.number = v.value.double_value;
        else if (v.type != FREEXL_CELL_NULL)
          cell.text = v.value.text_value;
        if (v.type != FREEXL_CELL_NULL) {
          top = std::min(top, r), bottom = std::max(bottom, r);
          left = std::min(left, c), right = std::max(right, c);
        }
      }
    // When no cell was non-null, cells stays empty, and the test takes that to mean the sheet must
    // read as zero records.
    if (top < rows)
      for (unsigned int r = top; r <= bottom; ++r)
        sheet.cells.emplace_back(grid[r].begin() + left, grid[r].begin() + right + 1);
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

// A number written as text must keep every digit Excel keeps: integers
// exactly, anything else to 15 significant digits.
bool SameNumberText(std::string_view text, double number) {
  // An exact match passes first. Otherwise the number is written with %.15g and read back, and
  // that must equal the text read back: 1.0/3 matches "0.333333333333333". Empty text, or text
  // with anything after the number, fails.
  char* end = nullptr;
  const std::string s(text);
  const double read = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0') return false;
  if (read == number) return true;
  char rounded[40];
  std::snprintf(rounded, sizeof rounded, "%.15g", number);
  return read == std::strtod(rounded, nullptr);
}

// Whether our value says what FreeXL's cell says. withFormulas: FreeXL leaves
// formula results out, so its nulls prove nothing there.
bool Same(const Value& ours, const OracleCell& theirs, bool withFormulas, std::string& why) {
  // why is built before any comparison, so that the caller can print both sides whenever the
  // result is false.
  const std::string shown = test::Show(ours);
  why = "ours " + shown + ", FreeXL type " + std::to_string(theirs.type) + " " + theirs.text +
        (theirs.type == FREEXL_CELL_INT || theirs.type == FREEXL_CELL_DOUBLE ? std::to_string(theirs.number) : "");
  switch (theirs.type) {
    case FREEXL_CELL_NULL:
      // In a workbook with formulas, a FreeXL null accepts any value of ours, because the cell may
      // hold a formula result that FreeXL did not give.
      return ours.IsNull() || withFormulas;
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE:
      // FreeXL gives booleans as integers too.
      if (ours.kind == Value::Kind::Integer) return static_cast<double>(ours.integer) == theirs.number;
      if (ours.kind == Value::Kind::Double) return ours.number == theirs.number;
      // A boolean of ours is compared through its integer, 0 or 1, with FreeXL's number.
      if (ours.kind == Value::Kind::Boolean) return ours.integer == theirs.number;
      // A text column of ours holds a number either as its digits or, for a FreeXL integer cell,
      // as TRUE or FALSE.
      if (ours.kind == Value::Kind::Text)
        return SameNumberText(ours.text, theirs.number) ||
               (theirs.type == FREEXL_CELL_INT && ours.text == (theirs.number ? "TRUE" : "FALSE"));
      return false;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      return ours.kind == Value::Kind::Text && ours.text == theirs.text;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
      // Both sides are brought to the form "date time". A FreeXL date gains midnight, and a FreeXL
      // time is put on 1899-12-30. Our side is the shown date-time or the raw text, and a
      // 10-character date alone gains midnight too.
      std::string full = theirs.type == FREEXL_CELL_DATE   ? theirs.text + " 00:00:00"
                         : theirs.type == FREEXL_CELL_TIME ? "1899-12-30 " + theirs.text
                                                           : theirs.text;
      std::string mine = ours.kind == Value::Kind::DateTime ? shown
                         : ours.kind == Value::Kind::Text   ? std::string(ours.text)
                                                            : std::string();
      if (mine.size() == 10) mine += " 00:00:00";
      if (mine == full) return true;
      // FreeXL reads time-of-day cells of Excel 95 files as the date
      // 1900-01-01; ours are the times on day zero.
      return theirs.type == FREEXL_CELL_DATE && theirs.text == "1900-01-01" && mine.rfind("1899-12-30 ", 0) == 0;
    }
  }
  // Any FreeXL type the switch does not list never matches.
  return false;
}

}  // namespace

TEST(FreeXlOracle, EveryXlsFixtureReadsAlike) {
  namespace fs = std::filesystem;
  // FreeXL does not read formula results: in formulas.xls the constants still
  // span the whole area; lo1904.xls holds nothing else, so it is left out.
  const std::set<std::string> formulas = {"formulas.xls"};
  std::set<std::string> compared;
  for (const auto& entry : fs::directory_iterator(std::string(TABULIFT_FIXTURES) + "/workbook")) {
    if (entry.path().extension() != ".xls") continue;
    const std::string file = entry.path().filename().string();
    if (file == "lo1904.xls") continue;
    // Excel 2.x-4.0 files are refused on purpose (naming their format);
    // FreeXL reads them.
    if (file == "excel4.xls") continue;
    // FreeXL is asked first, so that when our reader throws, the test can demand that FreeXL
    // failed on the same file.
    std::optional<std::vector<OracleSheet>> oracle = ReadWithFreeXl(entry.path().string());
    Excell source;
    source.SetFileName(entry.path().string());
    RecordSetArray sets;
    std::vector<std::string> names;
    try {
      sets = source.GetSourceRecordSets();
      names = source.GetTableNames();
    } catch (const Error&) {
      EXPECT_FALSE(oracle.has_value()) << file << ": FreeXL reads what we refuse";
      continue;
    }
    // Files that we read and FreeXL cannot are skipped and are not counted as compared.
    if (!oracle) continue;  // FreeXL cannot open it (it fails on Spreadsheet::WriteExcel files)
    SCOPED_TRACE(file);
    compared.insert(file);
    ASSERT_EQ(names.size(), oracle->size());
    for (size_t s = 0; s < names.size(); ++s) {
      const OracleSheet& theirs = (*oracle)[s];
      EXPECT_EQ(names[s], theirs.name);
      RecordSet& rs = *sets[s];
      if (theirs.cells.empty()) {
        EXPECT_EQ(rs.RecordCount(), 0) << names[s];
        continue;
      }
      // These are ASSERTs so that the indexing into theirs.cells below stays inside the cropped
      // grid.
      ASSERT_EQ(rs.RecordCount(), static_cast<int64_t>(theirs.cells.size())) << names[s];
      ASSERT_EQ(static_cast<size_t>(rs.FieldCount()), theirs.cells[0].size()) << names[s];
      size_t r = 0;
      // r counts records in step with the record set's cursor, which gives the row of the cropped
      // FreeXL grid.
      for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++r)
        for (int c = 0; c < rs.FieldCount(); ++c) {
          std::string why;
          EXPECT_TRUE(Same(rs.Fields(c).Value, theirs.cells[r][static_cast<size_t>(c)], formulas.count(file) > 0, why))
              << names[s] << " row " << r << " column " << c << ": " << why;
        }
    }
  }
  // Because skips and FreeXL failures pass silently, these files must have been compared, or the
  // test proves nothing about them.
  for (const char* must : {"basic.xls", "biff5.xls", "date1904.xls", "formulas.xls"})
    EXPECT_TRUE(compared.count(must)) << must << " was not compared";
}
