#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/TerminalOutput.h"

namespace tabulift::cli {

const char* const kTablesHelp =
    "usage: tabulift-cli tables FILE [--separator SEP]\n"
    "\n"
    "Lists the tables of FILE, one name a line: a workbook's worksheets in sheet\n"
    "order, or the one table of a delimited text file. These are the names that\n"
    "--table takes.\n"
    "\n"
    "  --separator SEP  comma (default), blank, tab, semicolon, pipe or one character\n";

int TablesCommand(const CommandContext& ctx) {
  // The reading options are taken as the other commands take them; the list
  // of names does not depend on them.
  Options opts(ctx.args, Joined({"--separator"}, kReadingValued), Joined({"--header"}, kReadingFlags));
  ParseReading(opts);
  if (opts.Positionals().size() != 1) throw UsageError{"tables needs exactly one FILE"};
  StreamMessenger messenger(ctx.err);
  for (const std::string& name :
       ListTables(opts.Positionals()[0], ParseSeparator(opts.Value("--separator")), messenger))
    ctx.out << name << "\n";
  return 0;
}

}  // namespace tabulift::cli
