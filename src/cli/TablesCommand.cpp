#include <unistd.h>

#include <memory>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/TerminalOutput.h"
#include "sources/SpooledInput.h"

namespace tabulift::cli {

const char* const kTablesHelp =
    "usage: tabulift-cli tables FILE... [--separator SEP]\n"
    "\n"
    "Lists the tables of FILE, one name a line: a workbook's worksheets in sheet\n"
    "order, the one table of a delimited text file (also gzip-compressed), or one\n"
    "per text file of a zip archive. These are the names that --table takes. Of\n"
    "several files, each line is FILE:NAME.\n"
    "\n"
    "  --separator SEP  comma (default), blank, tab, semicolon, pipe or one character\n";

int TablesCommand(const CommandContext& ctx) {
  // The reading options are taken as the other commands take them; the list
  // of names does not depend on them.
  Options opts(ctx.args, Joined({"--separator"}, kReadingValued), Joined({"--header"}, kReadingFlags));
  ParseReading(opts);
  const std::vector<std::string>& files = opts.Positionals();
  if (files.empty()) throw UsageError{"tables needs a FILE"};
  StreamMessenger messenger(ctx.err);
  std::unique_ptr<SpooledInput> spool;
  for (const std::string& file : files) {
    if (file == "-" && !spool) spool = std::make_unique<SpooledInput>(STDIN_FILENO);
    std::vector<std::string> names =
        ListTables(file == "-" ? spool->Path() : file, ParseSeparator(opts.Value("--separator")), messenger);
    if (file == "-" && names.size() == 1) names[0] = "stdin";
    for (const std::string& name : names) ctx.out << (files.size() > 1 ? file + ":" : "") << name << "\n";
  }
  return 0;
}

}  // namespace tabulift::cli
