/*
 * Implements the preview command. It parses its options and reads the chosen tables through
 * ChosenTables. It then prints each file's reading (separator, encoding, header), and for each
 * table a grid of its columns with the type MakeTablePlan infers and why, followed by a grid of
 * the first rows. PrintGrid lays out both grids and sizes columns by UTF-8 character count, so
 * non-ASCII cells still line up. A table that could not be read gets one line with its reason
 * instead of grids, and the command still returns 0.
 */
#include <algorithm>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/TerminalOutput.h"
#include "conversion/PlanType.h"
#include "conversion/TablePlan.h"
#include "sources/Unicode.h"

namespace tabulift::cli {

const char* const kPreviewHelp =
    "usage: tabulift-cli preview FILE... [--table [FILE:]SHEET]... [--rows N] [--header]\n"
    "                            [--separator SEP] [--encoding NAME]\n"
    "\n"
    "Shows how FILE would be read: the separator, header and encoding, then for each\n"
    "table its columns with the type each would get and why, the exact narrower type\n"
    "its values allow (what --best-types gives), and its first rows.\n"
    "\n"
    "  --table SHEET            show this table only; repeat for more\n"
    "  --rows N                 rows to show (default 10)\n"
    "  --header                 the first row holds the column names\n"
    "  --separator SEP          comma, blank, tab, semicolon, pipe or one character\n"
    "                           (default: detected)\n"
    "  --encoding NAME          a text file's encoding (default: auto)\n";

namespace {

// Counts characters, not bytes, so a two-byte 'é' takes one place in a column.
size_t Width(const std::string& s) { return Utf8Length(s); }

std::string Padded(const std::string& s, size_t width) {
  // A cell already as wide as or wider than `width` gets no padding rather than a wrapped-around
  // count: width 4 and 'amount' add nothing.
  return s + std::string(width - std::min(width, Width(s)), ' ');
}

// Rows of cells as columns lined up, the first row as a heading underlined.
void PrintGrid(std::ostream& out, const std::vector<std::vector<std::string>>& rows, const std::string& indent,
               const std::string& gap) {
  if (rows.empty()) return;
  // The column count comes from the heading row: cells past it in later rows are not shown, and
  // shorter rows are filled with empty cells.
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string line = indent;
    for (size_t i = 0; i < widths.size(); ++i) {
      const std::string& cell = i < rows[r].size() ? rows[r][i] : std::string();
      // The last column is not padded, and trailing blanks are trimmed below, so no line ends in
      // spaces.
      line += i + 1 < widths.size() ? Padded(cell, widths[i]) + gap : cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
    // Only the heading is underlined, with dashes as wide as each column and the same gap between
    // them.
    if (r == 0) {
      std::string rule = indent;
      for (size_t i = 0; i < widths.size(); ++i)
        rule += std::string(widths[i], '-') + (i + 1 < widths.size() ? gap : "");
      out << rule << "\n";
    }
  }
}

// ',' (comma); tab and blank, which a quote would not show, by name only.
std::string ShownSeparator(const std::string& sep) {
  const std::string name = SeparatorName(sep);
  if (sep == "\t" || sep == " ") return name;
  // When SeparatorName gives back the separator itself, only the quoted character shows; otherwise
  // the name follows in parentheses.
  return name == sep ? "'" + sep + "'" : "'" + sep + "' (" + name + ")";
}

int RowCount(const std::optional<std::string>& text) {
  if (!text) return 10;
  int n = 0;
  for (char c : *text) {
    // Only digits are taken, so signs, blanks and an empty value are refused. Testing n before
    // each multiply stops the loop at most one digit past 1000000, so n never overflows an int.
    if (c < '0' || c > '9' || n > 1'000'000) throw UsageError{"--rows must be a number from 0 to 1000000"};
    n = n * 10 + (c - '0');
  }
  if (text->empty() || n > 1'000'000) throw UsageError{"--rows must be a number from 0 to 1000000"};
  return n;
}

}  // namespace

int PreviewCommand(const CommandContext& ctx) {
  Options opts(ctx.args, Joined({"--table", "--rows", "--separator", "--encoding"}, kReadingValued),
               Joined({"--header"}, kReadingFlags));
  if (opts.Positionals().empty()) throw UsageError{"preview needs a FILE"};
  // Parsed before any file is opened, so a bad --rows fails without reading anything.
  const int rows = RowCount(opts.Value("--rows"));
  ConversionSettings settings;
  TakeFiles(opts, settings);
  TakeReadingAndTables(opts, settings);

  StreamMessenger messenger(ctx.err);
  std::vector<ReadAs> readAs;
  // Besides choosing the tables, this fills readAs with one reading per file.
  const std::vector<ChosenTable> tables = ChosenTables(settings, "preview", ctx.err, messenger, &readAs);
  // Each file's own reading, as each text file may have its own separator,
  // encoding and header; of several files, each table says its file.
  for (size_t i = 0; i < readAs.size(); ++i) {
    const ReadAs& read = readAs[i];
    ctx.out << (i > 0 ? "\n" : "") << "file: " << read.file << "\n";
    // The separator and encoding lines appear only when the file's reading has an encoding; the
    // header line always does.
    if (!read.encoding.empty())
      ctx.out << "separator: " << ShownSeparator(read.separator) << "\n"
              << "encoding: " << read.encoding << "\n";
    ctx.out << "header: " << (read.header ? "the first row names the columns" : "none (columns F1, F2, ...)") << "\n";
  }

  for (const ChosenTable& t : tables) {
    if (!t.records) {
      ctx.out << "\ntable " << t.source << (t.file.empty() ? "" : " (of " + t.file + ")")
              << ": not read: " << t.unreadable << "\n";
      continue;
    }
    RecordSet& rs = *t.records;
    // No overrides are passed, and the Server column flavour is used; each column plan carries its
    // inferred type, reason and offered narrower type.
    const TablePlan plan = MakeTablePlan(t.source, rs, {}, {}, ColumnFlavour::Server);
    ctx.out << "\ntable " << t.source << (t.file.empty() ? "" : " (of " + t.file + ")") << ": "
            << GroupedNumber(rs.RecordCount()) << " rows, " << plan.columns.size() << " columns\n";
    std::vector<std::vector<std::string>> columns{{"column", "type", "why", "exact type (--best-types)"}};
    for (const ColumnPlan& c : plan.columns)
      columns.push_back({ShownText(c.source), c.inferred, c.reason, c.offeredReason.empty() ? "-" : c.offeredReason});
    PrintGrid(ctx.out, columns, "  ", "  ");

    // With --rows 0 or an empty table, only the column grid is printed.
    if (rows == 0 || rs.RecordCount() == 0) continue;
    std::vector<std::vector<std::string>> grid(1);
    grid[0].push_back("row");
    for (const Field& f : rs.AllFields()) grid[0].push_back(ShownText(f.Name));
    rs.MoveFirst();
    // Stops after `rows` records or at the end, whichever comes first: --rows 10 on a 3-row table
    // prints 3 lines. Row numbers count from the table's FirstRowNumber.
    for (int64_t r = 0; r < rows && !rs.Eof(); ++r, rs.MoveNext()) {
      std::vector<std::string>& line = grid.emplace_back();
      line.push_back(GroupedNumber(rs.FirstRowNumber() + r));
      // Null values show as NULL, so they differ from empty text.
      for (const Field& f : rs.AllFields()) line.push_back(f.Value.IsNull() ? "NULL" : ShownValue(f.Value));
    }
    ctx.out << "\n";
    PrintGrid(ctx.out, grid, "  ", " | ");
  }
  return 0;
}

}  // namespace tabulift::cli
