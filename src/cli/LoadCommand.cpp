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
    "                         (--database NAME | --new-database NAME) [--merge] [--row-by-row]\n"
    "                         [COLUMN OPTIONS] [--settings FILE.json] [--save-settings FILE.json]\n"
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
    "  --row-by-row             send one row at a time instead of the default large\n"
    "                           batches inside transactions; both end in the same state\n"
    "                           (--fast, the default, is accepted too)\n"
    TABULIFT_PLAN_OPTIONS_HELP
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
  std::vector<std::string> valued = kSettingsValued, flags = kSettingsFlags;
  valued.insert(valued.end(), {"--host", "--port", "--user", "--database", "--new-database"});
  flags.insert(flags.end(), {"--merge", "--fast", "--row-by-row"});
  Options opts(ctx.args, valued, flags);
  ConversionSettings settings = SettingsOf(opts, "load");
  if (!settings.toServer) settings.database.clear();  // a dump's database name, not a server's
  settings.toServer = true;
  if (auto host = opts.Value("--host")) settings.host = *host;
  if (auto user = opts.Value("--user")) settings.user = *user;
  if (opts.Value("--port")) settings.port = PortNumber(opts.Value("--port"));
  if (settings.host.empty()) throw UsageError{"load needs the server: --host HOST"};
  if (settings.user.empty()) throw UsageError{"load needs the user: --user USER"};
  const auto database = opts.Value("--database");
  const auto newDatabase = opts.Value("--new-database");
  if (database && newDatabase) throw UsageError{"load needs one of --database NAME and --new-database NAME"};
  if (database) {
    if (database->empty()) throw UsageError{"--database needs a name"};
    settings.database = *database;
    settings.newDatabase = false;
  }
  if (newDatabase) {
    if (Trimmed(*newDatabase).empty()) throw UsageError{"--new-database needs a name that is not blank"};
    settings.database = std::string(Trimmed(*newDatabase));
    settings.newDatabase = true;
  }
  if (settings.database.empty()) throw UsageError{"load needs one of --database NAME and --new-database NAME"};
  if (opts.Flag("--merge")) settings.merge = true;
  if (opts.Flag("--fast") && opts.Flag("--row-by-row")) throw UsageError{"choose one of --fast and --row-by-row"};
  if (opts.Flag("--fast")) settings.rowByRow = false;
  if (opts.Flag("--row-by-row")) settings.rowByRow = true;
  SaveSettingsAsked(opts, settings);

  StreamMessenger messenger(ctx.err);
  ConversionRequest request;
  request.tables = ChosenTables(settings, "load", ctx.err, messenger);
  request.plan = settings.plan;
  request.options.IfExists = settings.merge ? ExistingTable::Merge : ExistingTable::Overwrite;
  request.options.Fast = !settings.rowByRow;

  MySqlDatabase db(messenger);
  db.ServerName = settings.host;
  db.PortNo = settings.port;
  db.UserId = settings.user;
  db.Password = Password(ctx.err, settings.user, settings.host);
  if (settings.newDatabase) {
    if (!db.CreateDatabase(settings.database)) return 1;  // it has said why
    db.DbName = settings.database;
  } else {
    db.DbName = settings.database;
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
  if (outcome.stopped)
    SayStopped(ctx.err, "load", "The conversion was stopped; each table holds the rows its line says were stored.");
  // Duplicate keys skipped by --merge do not fail the load; a value the
  // server changed as it stored it does.
  return outcome.Judged() > Arrival::Accounted ? 1 : 0;
}

}  // namespace tabulift::cli
