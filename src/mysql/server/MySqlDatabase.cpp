#include "mysql/server/MySqlDatabase.h"

#include <mysql.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "mysql/dialect/ColumnType.h"
#include "mysql/dialect/SqlName.h"
#include "mysql/server/MySqlError.h"
#include "mysql/server/ServerSql.h"
#include "mysql/server/TableCopy.h"

namespace tabulift {

namespace {

constexpr const char* kSource = "My SQL Sever";

constexpr unsigned kTableExists = 1050;
constexpr unsigned kCommandDenied = 1142;
constexpr long kNotATable = 1347;  // the server's own number for "is not BASE TABLE"

void Refused(const MySqlError& e, TransferReport& report) {
  report.ServerError = e.Native();
  report.ServerMessage = e.Description();
}

// Whether a CREATE TABLE that failed with `native` found the table there. A
// user without the CREATE right may still have one to merge into.
bool Exists(MySqlConnection& con, const std::string& table, unsigned native) {
  if (native == kTableExists) return true;
  if (native != kCommandDenied) return false;
  try {
    con.ResultColumnNames(server_sql::SelectNoRows(table));
    return true;
  } catch (const MySqlError&) {
    return false;
  }
}

// A table name of ours, unlikely to be anyone else's, within 64 characters.
std::string TemporaryName(const char* role) {
  std::random_device random;
  char name[64];
  std::snprintf(name, sizeof name, "tabulift_%s_%08x%08x", role, random(), random());
  return name;
}

// A clear reason for a TLS failure, from the library's text (the OpenSSL
// verify message, or its own for a name that does not match).
std::string TlsFailure(const MySqlError& e, const std::string& host) {
  const std::string& text = e.Description();
  auto has = [&](const char* piece) { return text.find(piece) != std::string::npos; };
  if (has("Validation of SSL server certificate failed") || has("hostname mismatch"))
    return "The server's certificate is not issued for the host name " + host + ", so the connection was not made (" +
           text + ").";
  if (has("certificate") || has("unable to get"))
    return "The server's certificate is not trusted: no given or system certificate authority signed it, so the "
           "connection was not made (" +
           text + ").";
  if (has("offers no encrypted connection") || has("does not support"))
    return "The server offers no encrypted connection and the TLS mode requires one, so the connection was not "
           "made (" +
           text + ").";
  return "The encrypted connection could not be set up (" + text + ").";
}

}  // namespace

std::vector<HostEntry> ParseHostList(const std::string& text, int defaultPort) {
  auto badPort = [] { return Error(error_kind::Overflow, kSource, "The port number must be from 1 to 65535."); };
  std::vector<HostEntry> hosts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    start = end + 1;
    const size_t first = entry.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
    HostEntry h{entry, defaultPort};
    std::string port;
    if (entry.front() == '[') {
      const size_t close = entry.find(']');
      if (close != std::string::npos) {
        h.Host = entry.substr(1, close - 1);
        if (close + 1 < entry.size()) {
          if (entry[close + 1] != ':') throw badPort();
          port = entry.substr(close + 2);
          if (port.empty()) throw badPort();
        }
      }
    } else if (const size_t colon = entry.find(':'); colon != std::string::npos && entry.rfind(':') == colon) {
      h.Host = entry.substr(0, colon);
      port = entry.substr(colon + 1);
      if (port.empty()) throw badPort();
    }
    if (!port.empty()) {
      if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) throw badPort();
      h.Port = std::stoi(port);
    }
    if (h.Port < 1 || h.Port > 65535) throw badPort();
    hosts.push_back(std::move(h));
  }
  return hosts;
}

std::unique_ptr<MySqlConnection> MySqlDatabase::OpenConnection(bool WithDatabase) const {
  return OpenConnectionFrom(WithDatabase, 0);
}

std::unique_ptr<MySqlConnection> MySqlDatabase::OpenConnectionFrom(bool WithDatabase, size_t first) const {
  if (Socket.empty() && (PortNo < 1 || PortNo > 65535))
    throw Error(error_kind::Overflow, kSource, "The port number must be from 1 to 65535.");
  // The library's own text for a missing file is a TLS error that does not
  // name it.
  for (const auto& [what, file] : {std::pair{"CA certificate", &Tls.Ca}, std::pair{"client certificate", &Tls.Cert},
                                   std::pair{"client key", &Tls.Key}}) {
    if (file->empty()) continue;
    std::FILE* f = std::fopen(file->c_str(), "rb");
    if (!f) {
      const int err = errno;
      throw Error(err, kSource, std::string("Cannot read the ") + what + " file " + *file + ": " + std::strerror(err));
    }
    std::fclose(f);
  }
  // Through a socket the host is not used.
  std::vector<HostEntry> hosts;
  if (Socket.empty()) hosts = ParseHostList(ServerName, PortNo);
  if (hosts.empty()) hosts.push_back({ServerName, PortNo});  // as the client library takes an empty host
  std::rotate(hosts.begin(), hosts.begin() + static_cast<std::ptrdiff_t>(first % hosts.size()), hosts.end());
  const bool list = hosts.size() > 1;
  ConnectionSettings settings;
  settings.User = UserId;
  settings.Password = Password;
  if (WithDatabase) settings.Database = DbName;
  settings.Socket = Socket;
  settings.Tls = Tls;
  // With other nodes to go to, a node that stops answering is given up sooner.
  if (list) settings.ReadWriteTimeoutSeconds = 20;
  for (const HostEntry& h : hosts) {
    settings.Host = h.Host;
    settings.Port = h.Port;
    lastEncryption_ = {};
    try {
      auto con = std::make_unique<MySqlConnection>(settings);
      // A cluster node that is up but not part of the primary component
      // refuses every statement: the next one in the list may take them.
      if (list && &h != &hosts.back()) {
        const auto wsrep = con->QueryPairs("SHOW VARIABLES LIKE 'wsrep_on'");
        const auto ready = con->QueryPairs("SHOW STATUS LIKE 'wsrep_ready'");
        if (!wsrep.empty() && wsrep[0].second == "ON" && !ready.empty() && ready[0].second != "ON") continue;
      }
      lastEncryption_ = con->EncryptionInUse();
      return con;
    } catch (const MySqlError& e) {
      switch (e.Native()) {
        case kTlsFailed:
          throw Error(error_kind::TlsRefused, kSource, TlsFailure(e, Socket.empty() ? h.Host : "localhost"));
        case 2002:  // cannot connect (refused, unreachable)
        case 2003:
        case 2005:  // unknown host
        case 2013:  // no greeting within the connect timeout
          if (&h != &hosts.back()) continue;
          throw Error(error_kind::ServerNotFound, kSource,
                      "MySQL Sever can not be found at that host, please enter a valid host");
        case 1045:  // access denied
        case 1698:  // access denied by an authentication plugin
          throw Error(error_kind::AccessDenied, kSource,
                      "Access denied to this user, please enter valid username and password");
        default:
          throw;
      }
    }
  }
  // Not reached: the last entry is returned or its failure thrown.
  throw Error(error_kind::ServerNotFound, kSource,
              "MySQL Sever can not be found at that host, please enter a valid host");
}

std::vector<std::string> MySqlDatabase::GetDatabases() const {
  return OpenConnection(false)->QueryColumn("show databases");
}

bool MySqlDatabase::CreateDatabase(const std::string& Name) {
  auto con = OpenConnection(false);
  try {
    con->Execute(server_sql::CreateDatabase(Name));
    return true;
  } catch (const MySqlError& e) {
    if (e.Native() == 1007) {
      messenger_->Show("Database " + Name + "already exists.", MessageIcon::Information);
    } else if (e.Native() == 1044) {
      messenger_->Show("This user does not have sufficient priviledges to create database.", MessageIcon::Information);
    } else {
      messenger_->Show("Unable to create database. Error " + std::to_string(e.Number()) + " - " + e.Description(),
                       MessageIcon::Information);
    }
  } catch (const Error& e) {
    messenger_->Show("Unable to create database. Error " + std::to_string(e.Number()) + " - " + e.Description(),
                     MessageIcon::Information);
  }
  return false;
}

std::vector<std::string> MySqlDatabase::ExistingTables(const std::vector<std::string>& targets) const {
  std::vector<std::string> existing;
  auto con = OpenConnection(true);
  for (const std::string& target : targets) {
    const std::string table = TableName(target);
    if (std::find(existing.begin(), existing.end(), table) != existing.end()) continue;
    try {
      // Found as the server finds it, with its own rule on letter case.
      con->ResultColumnNames(server_sql::SelectNoRows(table));
      existing.push_back(table);
    } catch (const MySqlError&) {
    }
  }
  return existing;
}

std::optional<std::vector<std::string>> MySqlDatabase::TableColumns(const std::string& target) const {
  auto con = OpenConnection(true);
  try {
    return con->ResultColumnNames(server_sql::SelectNoRows(TableName(target)));
  } catch (const MySqlError&) {
    return std::nullopt;
  }
}

std::string MySqlDatabase::GetColumnType(const Field& fld) const {
  return std::string(ColumnTypeFor(fld, ColumnFlavour::Server));
}

TransferReport MySqlDatabase::TransferData(RecordSet& rs, const std::string& NewTableName,
                                           const TransferOptions& options) {
  Progress none;
  return TransferData(rs, NewTableName, options, none);
}

TransferReport MySqlDatabase::TransferData(RecordSet& rs, const std::string& NewTableName,
                                           const TransferOptions& options, Progress& progress) {
  TransferReport report;
  report.Table = TableName(NewTableName);
  report.SourceRows = rs.RecordCount();

  auto con = OpenConnection(true);
  try {
    con->Execute(server_sql::CreateTable(report.Table, rs.AllFields()));
  } catch (const MySqlError& e) {
    if (!Exists(*con, report.Table, e.Native())) {
      if (e.Native() == 1064) messenger_->Show(" Invalid Separator ", MessageIcon::None);
      report.Action = TableAction::Skipped;
      Refused(e, report);
      return report;
    }
    if (options.IfExists != ExistingTable::Overwrite) {
      report.Action = options.IfExists == ExistingTable::Merge ? TableAction::Merged : TableAction::Updated;
      CopyRows(con, rs, report.Table, options, progress, report);
    } else {
      Overwrite(con, rs, options, progress, report);
    }
    return report;
  }
  report.Action = TableAction::Created;
  CopyRows(con, rs, report.Table, options, progress, report);
  return report;
}

void MySqlDatabase::Overwrite(std::unique_ptr<MySqlConnection>& connection, RecordSet& rs,
                              const TransferOptions& options, Progress& progress, TransferReport& report) {
  MySqlConnection& con = *connection;
  // RENAME moves a view as well, and DROP TABLE would then fail on it.
  const auto kind = con.ResultColumnNames(server_sql::ShowCreateTable(report.Table));
  if (!kind.empty() && kind[0] == "View")
    throw Error(kNotATable, kSource, "`" + report.Table + "` is a view, not a table; it was left as it was.");

  // The old table stays untouched until the new one has arrived whole.
  const std::string fresh = TemporaryName("new");
  try {
    con.Execute(server_sql::CreateTable(fresh, rs.AllFields()));
  } catch (const MySqlError& e) {
    report.Action = TableAction::Kept;
    Refused(e, report);
    return;
  }
  report.Action = TableAction::Overwritten;  // once swapped in
  try {
    CopyRows(connection, rs, fresh, options, progress, report);
  } catch (const Error& e) {
    const std::string note = KeepOld(*connection, fresh, report);
    throw Error(
        e.Number(), e.Source(),
        e.Description() + " The table `" + report.Table + "` was kept as it was." + (note.empty() ? "" : " " + note));
  } catch (...) {
    KeepOld(*connection, fresh, report);
    throw;
  }
  if (!report.Whole()) {
    report.Refusal = KeepOld(*connection, fresh, report);
    return;
  }
  const std::string old = TemporaryName("old");
  try {
    connection->Execute(server_sql::RenameTables(report.Table, old, fresh, report.Table));
  } catch (const MySqlError& e) {
    Refused(e, report);
    report.Refusal = KeepOld(*connection, fresh, report);
    return;
  }
  try {
    connection->Execute(server_sql::DropTable(old));
  } catch (const MySqlError& e) {
    throw Error(
        e.Number(), e.Source(),
        "`" + report.Table + "` was overwritten, but its old rows are left in table `" + old + "`: " + e.Description());
  }
}

std::string MySqlDatabase::KeepOld(MySqlConnection& con, const std::string& fresh, TransferReport& report) {
  report.Action = TableAction::Kept;
  report.RowsStored = report.RowsInDoubt = report.DuplicatesSkipped = 0;
  try {
    con.Execute(server_sql::DropTable(fresh));
    return {};
  } catch (const Error&) {
  }
  try {
    OpenConnection(true)->Execute(server_sql::DropTable(fresh));  // the first connection may be gone
    return {};
  } catch (const Error& e) {
    return "the unfinished new table `" + fresh + "` could not be removed: " + e.Description();
  }
}

void MySqlDatabase::CopyTableContent(MySqlConnection& con, RecordSet& rs, const std::string& NewTableName,
                                     const TransferOptions& options, Progress& progress, TransferReport& report) {
  TableCopy(con, rs, NewTableName, options, progress, report, LaneConnections()).Run();
}

void MySqlDatabase::CopyRows(std::unique_ptr<MySqlConnection>& con, RecordSet& rs, const std::string& table,
                             const TransferOptions& options, Progress& progress, TransferReport& report) {
  TableCopy copy(*con, rs, table, options, progress, report, LaneConnections(), FailoverConnections());
  copy.Run();
  // The copy went on through another server: so do the statements after it.
  if (auto other = copy.TakeReplacement()) con = std::move(other);
}

std::function<std::unique_ptr<MySqlConnection>(int)> MySqlDatabase::LaneConnections() const {
  // A fast copy's further connections go to the next servers of a host list
  // (a cluster's nodes take rows at once), each to the first that answers.
  return [this](int lane) { return OpenConnectionFrom(true, static_cast<size_t>(lane)); };
}

std::function<std::unique_ptr<MySqlConnection>(int)> MySqlDatabase::FailoverConnections() const {
  if (!Socket.empty() || ParseHostList(ServerName, PortNo).size() < 2) return {};
  return [this](int next) { return OpenConnectionFrom(true, static_cast<size_t>(next)); };
}

}  // namespace tabulift
