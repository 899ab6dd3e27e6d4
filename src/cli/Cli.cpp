/*
 * Picks the command named by the first argument from kCommands, answers top-level and per-command
 * help, and turns the command's result or exception into an exit code: 0 success, 1 failure, 2 bad
 * usage. The command runs with a CommandContext that carries its remaining arguments, both streams
 * and a stop request, either the caller's or one made for this call. After the command returns,
 * the output stream is flushed and a failed flush becomes an Error, so output lost to a full disk
 * or closed pipe fails the run.
 */
#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/TerminalOutput.h"
#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "conversion/TableSelection.h"

namespace tabulift::cli {

namespace {

// One row of the command table. help points at the command's help text, which is printed followed
// by kReadingHelp.
struct Command {
  const char* name;
  const char* summary;
  int (*run)(const CommandContext&);
  const char* const* help;
};

const Command kCommands[] = {
    {"tables", "list the tables (worksheets) of a file", TablesCommand, &kTablesHelp},
    {"dump", "write the tables of a file to an SQL dump", DumpCommand, &kDumpHelp},
    {"load", "load the tables of a file into a MySQL server", LoadCommand, &kLoadHelp},
    {"preview", "show each table's columns, their types and why, and the first rows", PreviewCommand, &kPreviewHelp},
};

void PrintUsage(std::ostream& os) {
  os << "usage: tabulift-cli COMMAND [OPTIONS]\n"
        "\n"
        "Moves tables from .xls/.xlsx workbooks and .csv/.txt files into MySQL.\n"
        "\n"
        "commands:\n";
  for (const Command& c : kCommands)
    os << "  " << c.name << std::string(10 - std::string(c.name).size(), ' ') << c.summary << "\n";
  os << "\n'tabulift-cli COMMAND --help' describes a command.\n";
}

int BadUsage(std::ostream& err, const char* command, const std::string& message) {
  err << "tabulift-cli " << command << ": " << message << "\n"
      << "Try 'tabulift-cli " << command << " --help'.\n";
  return 2;
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // A "--" ends the options, so a later "--help" is an ordinary argument such as a file name and
    // the command runs.
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, StopRequest* stop) {
  if (args.empty()) {
    PrintUsage(err);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(out);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (args[0] != c.name) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (WantsHelp(rest)) {
      out << *c.help << kReadingHelp;
      return 0;
    }
    try {
      StopRequest ownStop;
      // Progress is drawn only when err is std::cerr itself and descriptor 2 is a terminal, so
      // tests passing string streams get none. ownStop serves when the caller gives no stop
      // request and lives for the whole try block.
      CommandContext ctx{rest, out, err, &err == &std::cerr && IsTerminal(2), stop ? *stop : ownStop};
      int code = c.run(ctx);
      // What was printed is the command's result: a full disk or closed pipe
      // that swallowed it is a failure, not exit 0.
      errno = 0;
      // errno is cleared just above so that a value left by an earlier call is not reported as the
      // cause.
      if (!out.flush())
        throw Error(error_kind::InvalidArgument, "Tabulift",
                    std::string("writing to the standard output failed") +
                        (errno ? ": " + std::string(std::strerror(errno)) : ""));
      return code;
    } catch (const UsageError& e) {
      return BadUsage(err, c.name, e.message);
    } catch (const TableChoiceError& e) {
      return BadUsage(err, c.name, e.what());
    } catch (const Error& e) {
      PrintError(err, c.name, e.Description());
      return 1;
    } catch (const std::exception& e) {
      PrintError(err, c.name, e.what());
      return 1;
    }
  }
  // Nothing matched, so the usage goes to the error stream with exit 2.
  err << "tabulift-cli: unknown command '" << args[0] << "'\n";
  PrintUsage(err);
  return 2;
}

}  // namespace tabulift::cli
