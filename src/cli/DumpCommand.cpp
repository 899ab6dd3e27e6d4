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
    "\n"
    "Load the dump with: mariadb --default-character-set=utf8mb4 ... < OUT.sql\n"
    "\n"
    "Ctrl-C stops after the row in hand and says so, with exit status 1; a second\n"
    "Ctrl-C ends at once.\n";

int DumpCommand(const CommandContext& ctx) {
  Options opts(ctx.args, {"-o", "--output", "--separator", "--encoding", "--table", "--database"},
               {"--header", "--create-table"});
  if (opts.Positionals().size() != 1) throw UsageError{"dump needs exactly one FILE"};
  auto output = opts.Value("--output");
  if (auto o = opts.Value("-o")) output = o;
  if (!output || output->empty()) throw UsageError{"dump needs an output file: -o OUT.sql"};
  auto database = opts.Value("--database");
  if (database && Trimmed(*database).empty()) throw UsageError{"--database needs a name that is not blank"};

  StreamMessenger messenger(ctx.err);
  ConversionRequest request;
  request.tables = ChosenTables(opts, "dump", ctx.err, messenger);
  request.toServer = false;
  request.sourceFile = opts.Positionals()[0];
  request.ScriptFileName = *output;
  request.DatabaseName = database.value_or("");
  request.CreateDatabaseStatement = database.has_value();
  request.CreateTableStatement = opts.Flag("--create-table");
  request.stop = &ctx.stop;
  TerminalProgress progress(ctx.err, ctx.progressOnTerminal);
  const ConversionOutcome outcome = [&] {
    StopOnInterrupt interrupt(ctx.stop);
    return ConversionRun(std::move(request)).Run(progress);
  }();
  progress.Finish();
  if (outcome.stopped)
    SayStopped(ctx.err, "dump", outcome.Message());
  else if (!outcome.Whole())
    PrintError(ctx.err, "dump", outcome.Message());
  return outcome.Whole() ? 0 : 1;
}

}  // namespace tabulift::cli
