#include <csignal>

#include <cstdlib>
#include <iostream>
#include "common/Trimmed.h"

#include <termios.h>
#include <unistd.h>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/TerminalOutput.h"
#include "conversion/ConversionRun.h"
#include "mysql/server/MySqlDatabase.h"

namespace tabulift::cli {

const char* const kLoadHelp =
    "usage: tabulift-cli load FILE [--header] [--separator SEP] [--encoding NAME]\n"
    "                         [--table SHEET[=TARGET]]...\n"
    "                         --host HOST [--port 3306] --user USER\n"
    "                         (--database NAME | --new-database NAME) [--merge | --update]\n"
    "                         [--row-by-row]\n"
    "\n"
    "Loads FILE's tables into a MySQL or MariaDB server, one table each.\n"
    "\n"
    "  --header                 the first row holds the column names\n"
    "  --separator SEP          comma (default), blank, tab, semicolon or one character\n"
    "  --encoding NAME          a text file's encoding: auto (default: UTF-8 or UTF-16\n"
    "                           when the file is, else guessed and said) or any name\n"
    "                           iconv knows (WINDOWS-1251, MACINTOSH, SHIFT_JIS, ...)\n"
    "  --table SHEET[=TARGET]   load table SHEET into MySQL table TARGET (default: the\n"
    "                           same name); repeat for more. Without --table every\n"
    "                           table is loaded, in file order.\n"
    "  --host HOST, --port N    the server (TCP; port 3306 unless given)\n"
    "  --user USER              the MySQL user\n"
    "  --database NAME          load into this existing database\n"
    "  --new-database NAME      create this database and load into it\n"
    "  --merge                  append to tables that exist already (rows whose key is\n"
    "                           there already are skipped); without it such a table is\n"
    "                           dropped and created anew\n"
    "  --update                 append to tables that exist already, and where a row's\n"
    "                           key is there already, update that row with the file's\n"
    "                           values (INSERT ... ON DUPLICATE KEY UPDATE); the line\n"
    "                           counts the rows inserted, updated and unchanged\n"
    "  --row-by-row             send one row at a time instead of the default large\n"
    "                           batches inside transactions; both end in the same state\n"
    "                           (--fast, the default, is accepted too)\n"
    "\n"
    "The password is taken from the environment variable TABULIFT_PASSWORD, else asked\n"
    "for when standard input is a terminal, else empty. It is never an argument.\n"
    "\n"
    "Prints one line per table. Exit status 0 when every row of every table was stored\n"
    "(or, with --merge, skipped as a duplicate key), 1 otherwise, 2 for bad usage.\n"
    "\n"
    "Ctrl-C stops after the row or batch in hand: tables done stay, the lines say\n"
    "what each holds, exit status 1. A second Ctrl-C ends at once.\n";

namespace {

// The terminal's settings while echo is off, to restore them if the user
// interrupts the prompt.
struct termios savedTerminal;
volatile sig_atomic_t echoOff = 0;

void RestoreEchoAndDie(int sig) {
  if (echoOff) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::string PromptPassword(std::ostream& err, const std::string& user, const std::string& host) {
  err << "Password for " << user << "@" << host << ": " << std::flush;
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return {};
  struct termios quiet = savedTerminal;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  auto oldInt = std::signal(SIGINT, RestoreEchoAndDie);
  auto oldTerm = std::signal(SIGTERM, RestoreEchoAndDie);
  echoOff = 1;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::string password;
  std::getline(std::cin, password);
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  echoOff = 0;
  std::signal(SIGINT, oldInt);
  std::signal(SIGTERM, oldTerm);
  return password;
}

std::string Password(std::ostream& err, const std::string& user, const std::string& host) {
  if (const char* p = std::getenv("TABULIFT_PASSWORD")) return p;
  if (IsTerminal(STDIN_FILENO)) return PromptPassword(err, user, host);
  return {};
}

int PortNumber(const std::optional<std::string>& text) {
  if (!text) return 3306;
  int port = 0;
  for (char c : *text) {
    if (c < '0' || c > '9' || port > 65535)
      throw UsageError{"--port must be a number from 1 to 65535, got '" + *text + "'"};
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) throw UsageError{"--port must be a number from 1 to 65535, got '" + *text + "'"};
  return port;
}

}  // namespace

int LoadCommand(const CommandContext& ctx) {
  for (const std::string& a : ctx.args) {
    if (a == "-p" || a == "--password" || a.rfind("--password=", 0) == 0)
      throw UsageError{
          "the password is never an argument (others could read it): set TABULIFT_PASSWORD or type it "
          "when asked"};
  }
  Options opts(ctx.args,
               {"--separator", "--encoding", "--table", "--host", "--port", "--user", "--database", "--new-database"},
               {"--header", "--merge", "--update", "--fast", "--row-by-row"});
  if (opts.Positionals().size() != 1) throw UsageError{"load needs exactly one FILE"};
  const auto host = opts.Value("--host");
  const auto user = opts.Value("--user");
  if (!host || host->empty()) throw UsageError{"load needs the server: --host HOST"};
  if (!user || user->empty()) throw UsageError{"load needs the user: --user USER"};
  const int port = PortNumber(opts.Value("--port"));
  const auto database = opts.Value("--database");
  const auto newDatabase = opts.Value("--new-database");
  if (database.has_value() == newDatabase.has_value())
    throw UsageError{"load needs one of --database NAME and --new-database NAME"};
  if (database && database->empty()) throw UsageError{"--database needs a name"};
  if (newDatabase && Trimmed(*newDatabase).empty()) throw UsageError{"--new-database needs a name that is not blank"};

  StreamMessenger messenger(ctx.err);
  ConversionRequest request;
  request.tables = ChosenTables(opts, "load", ctx.err, messenger);
  if (opts.Flag("--merge") && opts.Flag("--update")) throw UsageError{"choose one of --merge and --update"};
  request.options.IfExists = opts.Flag("--merge")    ? ExistingTable::Merge
                             : opts.Flag("--update") ? ExistingTable::Update
                                                     : ExistingTable::Overwrite;
  if (opts.Flag("--fast") && opts.Flag("--row-by-row")) throw UsageError{"choose one of --fast and --row-by-row"};
  request.options.Fast = !opts.Flag("--row-by-row");

  MySqlDatabase db(messenger);
  db.ServerName = *host;
  db.PortNo = port;
  db.UserId = *user;
  db.Password = Password(ctx.err, *user, *host);
  if (newDatabase) {
    if (!db.CreateDatabase(std::string(Trimmed(*newDatabase)))) return 1;  // it has said why
    db.DbName = Trimmed(*newDatabase);
  } else {
    db.DbName = *database;
    db.OpenConnection(true);  // a wrong password or database fails here, before any table
  }

  request.serverDb = &db;
  request.stop = &ctx.stop;

  TerminalProgress progress(ctx.err, ctx.progressOnTerminal);
  StopOnInterrupt interrupt(ctx.stop);
  // A line per table as it ends; the failure that ends the run after its table's line.
  const ConversionOutcome outcome = ConversionRun(std::move(request)).Run(progress, [&](const TableResult& table) {
    progress.Finish();
    ctx.out << table.Line() << "\n";
    if (table.state == TableResult::State::Failed) PrintError(ctx.err, "load", table.failure);
  });
  for (const std::string& warning : outcome.Warnings()) ctx.err << "tabulift-cli load: " << warning << "\n";
  if (outcome.stopped)
    SayStopped(ctx.err, "load", "The conversion was stopped; each table holds the rows its line says were stored.");
  // Duplicate keys skipped by --merge do not fail the load; a value the
  // server changed as it stored it does.
  return outcome.Judged() > Arrival::Accounted ? 1 : 0;
}

}  // namespace tabulift::cli
