#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/TerminalOutput.h"
#include "common/Trimmed.h"
#include "conversion/ConversionRun.h"

namespace tabulift::cli {

const char* const kDumpHelp =
    "usage: tabulift-cli dump FILE -o OUT.sql [--header] [--separator SEP] [--encoding NAME]\n"
    "                         [--table SHEET[=TARGET]]... [--database NAME] [--create-table]\n"
    "                         [COLUMN OPTIONS] [--settings FILE.json] [--save-settings FILE.json]\n"
    "\n"
    "Writes an SQL dump of FILE's tables: one INSERT statement per row.\n"
    "\n"
    "  -o, --output OUT.sql     the dump file, replaced once the dump is finished; an\n"
    "                           unfinished one's lines are kept in OUT.sql.incomplete\n"
    "  --header                 the first row holds the column names\n"
    "  --separator SEP          comma (default), blank, tab, semicolon or one character\n"
    "  --encoding NAME          a text file's encoding: auto (default: UTF-8 or UTF-16\n"
    "                           when the file is, else guessed and said) or any name\n"
    "                           iconv knows (WINDOWS-1251, MACINTOSH, SHIFT_JIS, ...)\n"
    "  --table SHEET[=TARGET]   dump table SHEET, into MySQL table TARGET (default: the\n"
    "                           same name); repeat for more tables, in the order wanted.\n"
    "                           Without --table every table is dumped, in file order.\n"
    "  --database NAME          start with \"Create Database\" and \"use\" lines for NAME\n"
    "  --create-table           write a \"Create Table\" line before each table's rows\n"
    TABULIFT_PLAN_OPTIONS_HELP
    "\n"
    "Load the dump with: mariadb --default-character-set=utf8mb4 ... < OUT.sql\n"
    "\n"
    "Ctrl-C stops after the row in hand and says so, with exit status 1; a second\n"
    "Ctrl-C ends at once.\n";

int DumpCommand(const CommandContext& ctx) {
  std::vector<std::string> valued = kSettingsValued, flags = kSettingsFlags;
  valued.insert(valued.end(), {"-o", "--output", "--database"});
  flags.push_back("--create-table");
  Options opts(ctx.args, valued, flags);
  ConversionSettings settings = SettingsOf(opts, "dump");
  if (settings.toServer) settings.database.clear();  // a server's database, not a dump's
  settings.toServer = false;
  if (auto o = opts.Value("--output")) settings.output = *o;
  if (auto o = opts.Value("-o")) settings.output = *o;
  if (settings.output.empty()) throw UsageError{"dump needs an output file: -o OUT.sql"};
  if (auto database = opts.Value("--database")) {
    if (Trimmed(*database).empty()) throw UsageError{"--database needs a name that is not blank"};
    settings.database = *database;
  }
  if (opts.Flag("--create-table")) settings.createTable = true;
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
  request.stop = &ctx.stop;
  TerminalProgress progress(ctx.err, ctx.progressOnTerminal);
  const ConversionOutcome outcome = [&] {
    StopOnInterrupt interrupt(ctx.stop);
    return ConversionRun(std::move(request)).Run(progress);
  }();
  progress.Finish();
  // Values stored as NULL at the user's asking are counted, not a failure.
  const bool whole = outcome.Judged() <= Arrival::Accounted;
  if (outcome.stopped)
    SayStopped(ctx.err, "dump", outcome.Message());
  else if (!whole)
    PrintError(ctx.err, "dump", outcome.Message());
  for (const TableResult& t : outcome.tables)
    if (whole && t.nulledValues > 0) ctx.err << "tabulift-cli dump: " << t.Line() << "\n";
  return whole ? 0 : 1;
}

}  // namespace tabulift::cli
