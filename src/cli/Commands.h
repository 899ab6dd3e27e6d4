#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/StopRequest.h"

namespace tabulift::cli {

// What each command gets: its own arguments (after the command's name) and
// the two streams. It returns the exit code.
struct CommandContext {
  const std::vector<std::string>& args;
  std::ostream& out;
  std::ostream& err;
  bool progressOnTerminal;  // the error stream is a terminal
  StopRequest& stop;        // raised to stop a run; Ctrl-C raises it
};

// The help lines of the options dump and load share beyond reading: the
// column plan and the settings files. A macro, to join the literals.
#define TABULIFT_PLAN_OPTIONS_HELP                                                             \
  "  --best-types             give every column the exact narrower type its values allow:\n"   \
  "                           decimal(P,S), date, time, tinyint(1), varchar(N)\n"              \
  "  --type COLUMN=TYPE       store COLUMN as TYPE (int, bigint, smallint, tinyint, double,\n" \
  "                           decimal(P,S), date, time, datetime, tinyint(1), varchar(N),\n"   \
  "                           text); repeat for more. A value TYPE cannot hold exactly\n"      \
  "                           stops the table before anything is written\n"                    \
  "  --convert-what-fits      store such values as NULL instead, and count them\n"             \
  "  --skip-column COLUMN     leave COLUMN out; repeat for more\n"                             \
  "  --key COL[,COL...]       give created tables this primary key; its values must be\n"      \
  "                           present and unique (checked before anything is written)\n"       \
  "  --map SOURCE=TARGET      column SOURCE goes to column TARGET instead of the one of its\n" \
  "                           own name; merging or updating, the table must have TARGET\n"     \
  "                           (checked before anything is written); TARGET empty or -:\n"      \
  "                           SOURCE is left out. Repeat for more\n"                           \
  "  --settings FILE.json     start from the settings saved in FILE.json; options given\n"     \
  "                           as well override them\n"                                         \
  "  --save-settings FILE.json  save these settings (never a password) to FILE.json\n"         \
  "                           ('tabulift-cli preview FILE' shows each column's type and why)\n"

int TablesCommand(const CommandContext& ctx);
int DumpCommand(const CommandContext& ctx);
int LoadCommand(const CommandContext& ctx);
int PreviewCommand(const CommandContext& ctx);

extern const char* const kTablesHelp;
extern const char* const kDumpHelp;
extern const char* const kLoadHelp;
extern const char* const kPreviewHelp;

}  // namespace tabulift::cli
