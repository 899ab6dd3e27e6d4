/*
 * Implements the dump command. It parses its own options on top of the shared settings options,
 * builds a ConversionRequest that writes an SQL script instead of reaching a server, and runs it
 * with progress on the error stream and Ctrl-C raising the stop request. LayoutOf checks and
 * applies the statement-layout options over any saved layout, with ByteSize reading sizes such as
 * 2M. The exit code is 0 when every value arrived or was nulled at the user's asking, else 1. A
 * split dump ends by listing its part files in load order.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/TerminalOutput.h"
#include "common/Trimmed.h"
#include "conversion/ConversionRun.h"

namespace tabulift::cli {

const char* const kDumpHelp =
    "usage: tabulift-cli dump FILE... -o OUT.sql [--header] [--separator SEP] [--encoding NAME]\n"
    "                         [--table SHEET[=TARGET]]... [--database NAME] [--create-table]\n"
    "                         [COLUMN OPTIONS] [--settings FILE.json] [--save-settings FILE.json]\n"
    "                         [--drop-table | --if-not-exists] [--rows-per-insert N|SIZE]\n"
    "                         [--transaction [--commit-every N]] [--split SIZE]\n"
    "\n"
    "Writes an SQL dump of FILE's tables: one INSERT statement per row unless told\n"
    "otherwise. An OUT name ending in .gz is written gzip-compressed.\n"
    "\n"
    "  -o, --output OUT.sql     the dump file, replaced once the dump is finished; an\n"
    "                           unfinished one's lines are kept in OUT.sql.incomplete\n"
    "  --header                 the first row holds the column names\n"
    "  --separator SEP          comma, blank, tab, semicolon, pipe or one character\n"
    "                           (default: detected, else comma)\n"
    "  --encoding NAME          a text file's encoding: auto (default: UTF-8 or UTF-16\n"
    "                           when the file is, else guessed and said) or any name\n"
    "                           iconv knows (WINDOWS-1251, MACINTOSH, SHIFT_JIS, ...)\n"
    "  --table [FILE:]SHEET[=TARGET]\n"
    "                           dump table SHEET, into MySQL table TARGET (default: the\n"
    "                           same name); repeat for more tables, in the order wanted.\n"
    "                           Without --table every table is dumped, in file order.\n"
    "  --database NAME          start with \"Create Database\" and \"use\" lines for NAME\n"
    "  --create-table           write a \"Create Table\" line before each table's rows\n"
    "  --drop-table             and a DROP TABLE IF EXISTS line before it\n"
    "  --if-not-exists          or make it \"Create Table IF NOT EXISTS\"\n"
    "  --rows-per-insert N      up to N rows per INSERT statement, each statement under\n"
    "                           1 MiB (the smallest default max_allowed_packet is 4 MiB);\n"
    "                           a SIZE such as 256K or 2M instead: as many rows as fit\n"
    "  --transaction            each table's rows inside transactions, committed every\n"
    "                           --commit-every N rows (default 10000), so a load that\n"
    "                           fails loses little and a slow host commits rarely\n"
    "  --split SIZE             parts of at most SIZE bytes (such as 2M, 500K) named\n"
    "                           OUT.001.sql, OUT.002.sql, ..., for import pages with an\n"
    "                           upload limit; each loads on its own, in order\n" TABULIFT_PLAN_OPTIONS_HELP
    "\n"
    "Load the dump with: mariadb --default-character-set=utf8mb4 ... < OUT.sql\n"
    "\n"
    "Ctrl-C stops after the row in hand and says so, with exit status 1; a second\n"
    "Ctrl-C ends at once.\n";

namespace {

// A byte size: digits, then K, M or G (binary multiples) or nothing.
std::optional<uint64_t> ByteSize(const std::string& text) {
  // Parsing stops at the first non-digit, and the rest must be a unit. More digits are refused
  // once n exceeds 2^40, so n*10 stays well within 64 bits. "2M" gives 2 << 20 = 2097152. "1.5M"
  // fails because ".5M" is no unit, and "M" fails because no digit came first.
  uint64_t n = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (n > (uint64_t{1} << 40)) return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  const std::string unit = text.substr(i);
  if (unit.empty() || unit == "B" || unit == "b") return n;
  if (unit == "K" || unit == "k") return n << 10;
  if (unit == "M" || unit == "m") return n << 20;
  if (unit == "G" || unit == "g") return n << 30;
  return std::nullopt;
}

// An empty string is not all digits, so "--commit-every ''" is refused.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The layout the options give, on top of a saved one.
DumpLayout LayoutOf(const Options& opts, DumpLayout layout, bool createTable) {
  // A flag given alone replaces a saved choice of the other. Given both, both stay set, and the
  // check below refuses the pair.
  if (opts.Flag("--drop-table")) {
    layout.DropTable = true;
    if (!opts.Flag("--if-not-exists")) layout.IfNotExists = false;
  }
  if (opts.Flag("--if-not-exists")) {
    layout.IfNotExists = true;
    if (!opts.Flag("--drop-table")) layout.DropTable = false;
  }
  // The layout here already includes any saved choices, so a saved drop-table without create-table
  // is refused as well.
  if ((layout.DropTable || layout.IfNotExists) && !createTable)
    throw UsageError{"--drop-table and --if-not-exists go with --create-table"};
  if (layout.DropTable && layout.IfNotExists) throw UsageError{"choose one of --drop-table and --if-not-exists"};
  if (const auto n = opts.Value("--rows-per-insert")) {
    // A plain number of up to nine digits is a row count that std::stoi can hold; "0" passes the
    // digit test and is refused as under 1. Anything else must be a size from 1K to 1G. For
    // example, "256K" sets MaxStatementBytes to 262144 and lifts the row count to INT_MAX, so only
    // the size bounds a statement.
    if (AllDigits(*n) && n->size() <= 9) {
      layout.RowsPerInsert = std::stoi(*n);
      if (layout.RowsPerInsert < 1) throw UsageError{"--rows-per-insert must be at least 1"};
    } else if (const auto bytes = ByteSize(*n); bytes && *bytes >= 1024 && *bytes <= (uint64_t{1} << 30)) {
      layout.RowsPerInsert = std::numeric_limits<int>::max();
      layout.MaxStatementBytes = static_cast<size_t>(*bytes);
    } else {
      throw UsageError{"--rows-per-insert takes a number of rows or a size from 1K to 1G, got '" + *n + "'"};
    }
  }
  if (opts.Flag("--transaction")) layout.Transaction = true;
  if (const auto n = opts.Value("--commit-every")) {
    // Transaction may come from this run's --transaction or from the saved layout.
    if (!layout.Transaction) throw UsageError{"--commit-every goes with --transaction"};
    // The digit and length tests come first, so std::stoll only sees up to twelve digits and
    // cannot throw.
    if (!AllDigits(*n) || n->size() > 12 || std::stoll(*n) < 1)
      throw UsageError{"--commit-every must be a number of rows, got '" + *n + "'"};
    layout.CommitEvery = std::stoll(*n);
  }
  if (const auto size = opts.Value("--split")) {
    const auto bytes = ByteSize(*size);
    // Sizes under 4096 bytes, and anything ByteSize refuses, end as a usage error.
    if (!bytes || *bytes < 4096)
      throw UsageError{"--split takes a size of at least 4K, such as 2M, got '" + *size + "'"};
    layout.SplitBytes = *bytes;
  }
  return layout;
}

}  // namespace

int DumpCommand(const CommandContext& ctx) {
  // The shared settings options plus those of dump alone, so Options accepts exactly these.
  std::vector<std::string> valued = kSettingsValued, flags = kSettingsFlags;
  valued.insert(valued.end(), {"-o", "--output", "--database", "--rows-per-insert", "--commit-every", "--split"});
  flags.insert(flags.end(), {"--create-table", "--drop-table", "--if-not-exists", "--transaction"});
  Options opts(ctx.args, valued, flags);
  ConversionSettings settings = SettingsOf(opts, "dump");
  if (settings.toServer) settings.database.clear();  // a server's database, not a dump's
  // Forced off so that settings saved from this run describe a dump.
  settings.toServer = false;
  if (auto o = opts.Value("--output")) settings.output = *o;
  // Read after --output, so -o wins when both are given.
  if (auto o = opts.Value("-o")) settings.output = *o;
  if (settings.output.empty()) throw UsageError{"dump needs an output file: -o OUT.sql"};
  if (auto database = opts.Value("--database")) {
    // A blank name is refused, but a name that is not blank is kept as given, untrimmed.
    if (Trimmed(*database).empty()) throw UsageError{"--database needs a name that is not blank"};
    settings.database = *database;
  }
  if (opts.Flag("--create-table")) settings.createTable = true;
  // Applied after --create-table is merged in, so LayoutOf's pairing check sees the flag from
  // either source.
  settings.layout = LayoutOf(opts, settings.layout, settings.createTable);
  // Settings are saved, when asked, before any table is converted.
  SaveSettingsAsked(opts, settings);

  StreamMessenger messenger(ctx.err);
  ConversionRequest request;
  request.tables = ChosenTables(settings, "dump", ctx.err, messenger);
  request.plan = settings.plan;
  request.toServer = false;
  request.sourceFile = settings.file;
  request.ScriptFileName = settings.output;
  request.DatabaseName = settings.database;
  request.CreateDatabaseStatement = !settings.database.empty();
  request.CreateTableStatement = settings.createTable;
  request.Layout = settings.layout;
  const bool split = request.Layout.SplitBytes != 0;
  request.stop = &ctx.stop;
  TerminalProgress progress(ctx.err, ctx.progressOnTerminal);
  // The interrupt handler lives only inside the lambda, so Ctrl-C gets its old behaviour back
  // before the messages below are printed.
  const ConversionOutcome outcome = [&] {
    StopOnInterrupt interrupt(ctx.stop);
    return ConversionRun(std::move(request)).Run(progress);
  }();
  progress.Finish();
  // Values stored as NULL at the user's asking are counted, not a failure.
  const bool whole = outcome.Judged() <= Arrival::Accounted;
  // A stopped run is reported as stopped, even if it is also not whole; the failure message
  // appears only for a run that ran to its end.
  if (outcome.stopped)
    SayStopped(ctx.err, "dump", outcome.Message());
  else if (!whole)
    PrintError(ctx.err, "dump", outcome.Message());
  for (const TableResult& t : outcome.tables)
    if (whole && t.nulledValues > 0) ctx.err << "tabulift-cli dump: " << t.Line() << "\n";
  // The list of parts appears only when splitting was asked and at least one file was written.
  if (split && !outcome.dumpFiles.empty()) {
    ctx.err << "tabulift-cli dump: " << outcome.dumpFiles.size() << " part" << (outcome.dumpFiles.size() > 1 ? "s" : "")
            << ", to be loaded in this order:\n";
    for (const std::string& f : outcome.dumpFiles) ctx.err << "  " << f << "\n";
  }
  return whole ? 0 : 1;
}

}  // namespace tabulift::cli
