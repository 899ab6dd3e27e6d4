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

int TablesCommand(const CommandContext& ctx);
int DumpCommand(const CommandContext& ctx);
int LoadCommand(const CommandContext& ctx);

extern const char* const kTablesHelp;
extern const char* const kDumpHelp;
extern const char* const kLoadHelp;

}  // namespace tabulift::cli
