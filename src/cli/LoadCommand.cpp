/*
 * Implements the load command. It refuses password arguments, then settles the server, user, TLS
 * and database from three layers in turn: options given here, settings saved from an earlier load,
 * and a MySQL option file. The password comes from the environment, the option file or a prompt
 * with echo off, and the connection is opened before any table is read. The conversion then runs
 * into the server with Ctrl-C raising the stop request and prints a line per table as each ends.
 * The exit code is 1 when any value was not accounted for.
 */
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
#include "mysql/server/OptionFile.h"

namespace tabulift::cli {

const char* const kLoadHelp =
    "usage: tabulift-cli load FILE... [--header] [--separator SEP] [--encoding NAME]\n"
    "                         [--table SHEET[=TARGET]]...\n"
    "                         (--host HOST [--port 3306] | --socket PATH) --user USER\n"
    "                         [--ssl-mode MODE] [--ssl-ca FILE] [--ssl-cert FILE --ssl-key FILE]\n"
    "                         [--defaults-file FILE | --no-defaults]\n"
    "                         (--database NAME | --new-database NAME) [--merge | --update]\n"
    "                         [--row-by-row] [COLUMN OPTIONS] [--settings FILE.json] [--save-settings FILE.json]\n"
    "\n"
    "Loads FILE's tables into a MySQL or MariaDB server, one table each.\n"
    "\n"
    "  --header                 the first row holds the column names\n"
    "  --separator SEP          comma, blank, tab, semicolon, pipe or one character\n"
    "                           (default: detected, else comma)\n"
    "  --encoding NAME          a text file's encoding: auto (default: UTF-8 or UTF-16\n"
    "                           when the file is, else guessed and said) or any name\n"
    "                           iconv knows (WINDOWS-1251, MACINTOSH, SHIFT_JIS, ...)\n"
    "  --table [FILE:]SHEET[=TARGET]\n"
    "                           load table SHEET into MySQL table TARGET (default: the\n"
    "                           same name); repeat for more. Without --table every\n"
    "                           table is loaded, in file order.\n"
    "  --host HOST, --port N    the server (TCP, also for localhost; port 3306 unless given);\n"
    "                           a cluster's nodes as HOST[:PORT],HOST[:PORT],...: the\n"
    "                           first that answers and is ready takes the load\n"
    "  --socket PATH            the server's local socket file instead of host and port\n"
    "  --ssl-mode MODE          DISABLED, PREFERRED (default: TLS when the server offers\n"
    "                           it), REQUIRED, VERIFY_CA (the server's certificate signed\n"
    "                           by the --ssl-ca file, else by a system CA) or\n"
    "                           VERIFY_IDENTITY (and issued for HOST); a mode that cannot\n"
    "                           be met fails, it never goes on unencrypted\n"
    "  --ssl-ca FILE            the CA certificates to trust\n"
    "  --ssl-cert FILE, --ssl-key FILE\n"
    "                           a client certificate and its key, for accounts that\n"
    "                           require one\n"
    "  --defaults-file FILE     take host, port, user, password, socket and ssl settings\n"
    "                           from the [client] and [tabulift] groups of FILE instead\n"
    "                           of ~/.my.cnf (read when it exists); the options given\n"
    "                           here win over the file's\n"
    "  --no-defaults            read no option file\n"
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
    "  --jobs N                 send each table's rows over N connections at once (1 to\n"
    "                           16; default 2 on a Galera cluster, else 1), rows that may\n"
    "                           share a key over the same one in file order, so the table\n"
    "                           ends as with one; with a host list they go to the next\n"
    "                           servers of the list\n" TABULIFT_PLAN_OPTIONS_HELP
    "\n"
    "The password is taken from the environment variable TABULIFT_PASSWORD, else from\n"
    "the option file, else asked for when standard input is a terminal, else empty. It\n"
    "is never an argument.\n"
    "\n"
    "Says on standard error whether the connection is encrypted, with the TLS version\n"
    "and cipher.\n"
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
// Set only while echo is off. It is volatile sig_atomic_t so the signal handler reads a whole
// value.
volatile sig_atomic_t echoOff = 0;

// Puts the terminal back, then re-raises the signal with its default action, so the program ends
// by that signal as it would have without the prompt.
void RestoreEchoAndDie(int sig) {
  if (echoOff) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::string PromptPassword(std::ostream& err, const std::string& user, const std::string& host) {
  err << "Password for " << user << "@" << host << ": " << std::flush;
  // When the terminal settings cannot be read, nothing is read from stdin and the password is
  // empty.
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return {};
  struct termios quiet = savedTerminal;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ECHONL still echoes the Enter key, so the next output starts on a new line.
  quiet.c_lflag |= ECHONL;
  // The handlers go in before echo goes off, and echoOff is raised first, so a signal at any point
  // after that restores the saved settings.
  auto oldInt = std::signal(SIGINT, RestoreEchoAndDie);
  auto oldTerm = std::signal(SIGTERM, RestoreEchoAndDie);
  echoOff = 1;
  // TCSAFLUSH drops input typed before the prompt, so it is not taken as the password.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::string password;
  // At end of input, getline leaves the password empty.
  std::getline(std::cin, password);
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  echoOff = 0;
  std::signal(SIGINT, oldInt);
  std::signal(SIGTERM, oldTerm);
  return password;
}

std::string Password(std::ostream& err, const std::string& user, const std::string& host,
                     const std::optional<std::string>& fromFile) {
  // The order is the environment, then the option file, then a prompt only when stdin is a
  // terminal, else empty. A variable that is set but empty still wins and gives an empty password.
  if (const char* p = std::getenv("TABULIFT_PASSWORD")) return p;
  if (fromFile) return *fromFile;
  if (IsTerminal(STDIN_FILENO)) return PromptPassword(err, user, host);
  return {};
}

// The option file's settings: --defaults-file, else ~/.my.cnf when there is
// one, none with --no-defaults.
OptionFileSettings OptionFileOf(const Options& opts) {
  const auto file = opts.Value("--defaults-file");
  // Naming a file and refusing all files at once is a usage error.
  if (file && opts.Flag("--no-defaults")) throw UsageError{"choose one of --defaults-file and --no-defaults"};
  if (file) {
    if (file->empty()) throw UsageError{"--defaults-file needs a file"};
    return ReadOptionFile(*file);
  }
  if (opts.Flag("--no-defaults")) return {};
  // Without --defaults-file or --no-defaults, the user's own option file is read only when
  // UserOptionFile finds one.
  if (const auto own = UserOptionFile()) return ReadOptionFile(*own);
  return {};
}

template <typename T>
std::optional<T> Either(const std::optional<T>& flag, const std::optional<T>& file) {
  // The first present value wins even when it is an empty string. An empty --host therefore hides
  // the file's host and is refused further down.
  return flag ? flag : file;
}

// Absent text gives 3306. The test against 65535 runs before each digit is added, so the sum
// cannot overflow int. "700000" is refused in the loop, "70000" after it. "" and "0" both end at 0
// and are refused by the range check.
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
    // Checked on the raw arguments before Options parses them. The rfind at 0 is a prefix test, so
    // "--password=x" is caught as well as "--password" and "-p".
    if (a == "-p" || a == "--password" || a.rfind("--password=", 0) == 0)
      throw UsageError{
          "the password is never an argument (others could read it): set TABULIFT_PASSWORD or type it "
          "when asked"};
  }
  std::vector<std::string> valued = kSettingsValued, flags = kSettingsFlags;
  valued.insert(valued.end(), {"--host", "--port", "--user", "--database", "--new-database", "--socket", "--ssl-mode",
                               "--ssl-ca", "--ssl-cert", "--ssl-key", "--defaults-file", "--jobs"});
  flags.insert(flags.end(), {"--merge", "--update", "--fast", "--row-by-row", "--no-defaults"});
  Options opts(ctx.args, valued, flags);
  ConversionSettings settings = SettingsOf(opts, "load");
  // A server saved in the settings comes after the options given here and
  // before the option file; a dump's settings name no server.
  const bool savedServer = settings.toServer;
  // Settings saved from a dump carry a dump's database name, which is no server's.
  if (!savedServer) settings.database.clear();
  settings.toServer = true;
  // Yields a saved value only when the settings came from a load and the value is not empty.
  auto saved = [&](const std::string& v) {
    return savedServer && !v.empty() ? std::optional<std::string>(v) : std::nullopt;
  };
  const OptionFileSettings file = OptionFileOf(opts);
  // A host or port given here means TCP, whatever socket the file names.
  const bool tcpAsked =
      opts.Value("--host") || opts.Value("--port") || (saved(settings.host) && !saved(settings.socket));
  // --socket always wins. Otherwise a saved or option-file socket is used only when TCP was not
  // asked for.
  const auto socket =
      Either(opts.Value("--socket"), tcpAsked ? std::nullopt : Either(saved(settings.socket), file.Socket));
  const auto host = Either(Either(opts.Value("--host"), saved(settings.host)), file.Host);
  const auto user = Either(Either(opts.Value("--user"), saved(settings.user)), file.User);
  if (socket && socket->empty()) throw UsageError{"--socket needs a file"};
  // A socket is enough on its own; without one, a host that is not empty is required.
  if (!socket && (!host || host->empty())) throw UsageError{"load needs the server: --host HOST or --socket PATH"};
  if (!user || user->empty()) throw UsageError{"load needs the user: --user USER"};
  // The port comes from --port, else the saved port of a load, else the option file, else 3306.
  const int port = opts.Value("--port") ? PortNumber(opts.Value("--port"))
                   : savedServer        ? settings.port
                   : file.Port          ? *file.Port
                                        : PortNumber(std::nullopt);
  settings.host = host.value_or("");
  settings.user = *user;
  settings.port = port;
  settings.socket = socket.value_or("");
  TlsSettings tls;
  // A mode from the options or the saved settings must parse. The option file's mode arrives
  // already parsed and is taken as is.
  if (const auto mode = Either(opts.Value("--ssl-mode"), saved(settings.sslMode))) {
    const auto parsed = ParseTlsMode(*mode);
    if (!parsed)
      throw UsageError{"--ssl-mode must be DISABLED, PREFERRED, REQUIRED, VERIFY_CA or VERIFY_IDENTITY, got '" + *mode +
                       "'"};
    tls.Mode = *parsed;
  } else if (file.SslMode) {
    tls.Mode = *file.SslMode;
  }
  tls.Ca = Either(Either(opts.Value("--ssl-ca"), saved(settings.sslCa)), file.SslCa).value_or("");
  tls.Cert = Either(Either(opts.Value("--ssl-cert"), saved(settings.sslCert)), file.SslCert).value_or("");
  tls.Key = Either(Either(opts.Value("--ssl-key"), saved(settings.sslKey)), file.SslKey).value_or("");
  // What the user chose is saved, not what an option file says.
  settings.sslMode = Either(opts.Value("--ssl-mode"), saved(settings.sslMode)).value_or("");
  settings.sslCa = Either(opts.Value("--ssl-ca"), saved(settings.sslCa)).value_or("");
  settings.sslCert = Either(opts.Value("--ssl-cert"), saved(settings.sslCert)).value_or("");
  settings.sslKey = Either(opts.Value("--ssl-key"), saved(settings.sslKey)).value_or("");
  // The pairing is checked on the merged values, so a certificate from the option file also needs
  // a key from somewhere.
  if (tls.Cert.empty() != tls.Key.empty()) throw UsageError{"--ssl-cert and --ssl-key go together"};
  const auto database = opts.Value("--database");
  const auto newDatabase = opts.Value("--new-database");
  // Giving neither is allowed at this point, because a database saved from an earlier load can
  // serve; the check further down refuses the case where none results.
  if (database && newDatabase) throw UsageError{"load needs one of --database NAME and --new-database NAME"};
  if (database) {
    if (database->empty()) throw UsageError{"--database needs a name"};
    settings.database = *database;
    settings.newDatabase = false;
  }
  if (newDatabase) {
    // A new database's name is trimmed before use. --database is used as given and only needs to
    // be non-empty.
    if (Trimmed(*newDatabase).empty()) throw UsageError{"--new-database needs a name that is not blank"};
    settings.database = std::string(Trimmed(*newDatabase));
    settings.newDatabase = true;
  }
  if (settings.database.empty()) throw UsageError{"load needs one of --database NAME and --new-database NAME"};
  // Each flag replaces the saved choice and clears the other, so at most one of merge and update
  // is set afterwards.
  if (opts.Flag("--merge") && opts.Flag("--update")) throw UsageError{"choose one of --merge and --update"};
  if (opts.Flag("--merge")) {
    settings.merge = true;
    settings.update = false;
  }
  if (opts.Flag("--update")) {
    settings.update = true;
    settings.merge = false;
  }
  if (opts.Flag("--fast") && opts.Flag("--row-by-row")) throw UsageError{"choose one of --fast and --row-by-row"};
  if (opts.Flag("--fast")) settings.rowByRow = false;
  if (opts.Flag("--row-by-row")) settings.rowByRow = true;
  if (const auto jobs = opts.Value("--jobs")) {
    const std::string& n = *jobs;
    // The length and digit tests come first, so std::stoi sees at most two digits and cannot
    // throw. Valid values run from 1 to 16.
    if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1 ||
        std::stoi(n) > 16)
      throw UsageError{"--jobs takes a number of connections from 1 to 16, got '" + n + "'"};
    // rowByRow may also come from saved settings, so --jobs is refused after a saved --row-by-row
    // too.
    if (settings.rowByRow) throw UsageError{"--jobs is for the default batches, not --row-by-row"};
    settings.jobs = std::stoi(n);
  }
  SaveSettingsAsked(opts, settings);

  StreamMessenger messenger(ctx.err);
  ConversionRequest request;
  request.tables = ChosenTables(settings, "load", ctx.err, messenger);
  request.plan = settings.plan;
  // Update is checked before merge, and neither set means the existing table is overwritten.
  request.options.IfExists = settings.update  ? ExistingTable::Update
                             : settings.merge ? ExistingTable::Merge
                                              : ExistingTable::Overwrite;
  request.options.Fast = !settings.rowByRow;
  request.options.Jobs = settings.jobs;

  MySqlDatabase db(messenger);
  // Over a socket the server name is "localhost", and the password prompt names the socket path
  // instead of a host.
  db.ServerName = socket ? "localhost" : *host;
  db.PortNo = port;
  db.Socket = socket.value_or("");
  db.Tls = tls;
  db.UserId = *user;
  db.Password = Password(ctx.err, *user, socket ? *socket : *host, file.Password);
  if (settings.newDatabase) {
    // The database name is set only after CreateDatabase succeeds.
    if (!db.CreateDatabase(settings.database)) return 1;  // it has said why
    db.DbName = settings.database;
  } else {
    db.DbName = settings.database;
    db.OpenConnection(true);  // a wrong password or database fails here, before any table
  }
  ctx.err << "tabulift-cli load: the connection is " << db.LastEncryption().Describe() << "\n";

  request.serverDb = &db;
  request.stop = &ctx.stop;

  TerminalProgress progress(ctx.err, ctx.progressOnTerminal);
  // The interrupt handler is set only after the connection and any prompt, so Ctrl-C during the
  // prompt is handled by RestoreEchoAndDie.
  StopOnInterrupt interrupt(ctx.stop);
  // A line per table as it ends; the failure that ends the run after its table's line.
  const ConversionOutcome outcome = ConversionRun(std::move(request)).Run(progress, [&](const TableResult& table) {
    // Finishing the progress line first keeps the table's line from being mixed into it.
    progress.Finish();
    ctx.out << table.Line() << "\n";
    if (table.state == TableResult::State::Failed) PrintError(ctx.err, "load", table.failure);
  });
  // Warnings come after all table lines, and the stop notice comes after the warnings.
  for (const std::string& warning : outcome.Warnings()) ctx.err << "tabulift-cli load: " << warning << "\n";
  if (outcome.stopped)
    SayStopped(ctx.err, "load", "The conversion was stopped; each table holds the rows its line says were stored.");
  // Duplicate keys skipped by --merge do not fail the load; a value the
  // server changed as it stored it does.
  return outcome.Judged() > Arrival::Accounted ? 1 : 0;
}

}  // namespace tabulift::cli
