#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "common/Progress.h"
#include "mysql/server/MySqlConnection.h"
#include "mysql/server/TransferReport.h"
#include "records/RecordSet.h"

namespace tabulift {

// One server of a host list.
struct HostEntry {
  std::string Host;
  int Port = 0;
  bool operator==(const HostEntry&) const = default;
};

// "h1[:port],h2[:port],...": the servers in order, blanks around entries
// trimmed, empty entries left out; an entry's port overrides defaultPort.
// "[v6]:port" takes a port; an entry with more than one colon and no
// brackets is an IPv6 address without one. Throws Error (Overflow) for a
// port that is not a number from 1 to 65535.
std::vector<HostEntry> ParseHostList(const std::string& text, int defaultPort);

// The program's handle on a MySQL server: connection settings, the database
// list, database creation and the transfer of record sets into tables. It
// holds no connection: every operation opens its own and closes it on return.
class MySqlDatabase {
 public:
  // Messages (create-database failures, " Invalid Separator ") go to messenger,
  // which must outlive the object.
  explicit MySqlDatabase(Messenger& messenger) : messenger_(&messenger) {}

  std::string UserId;
  std::string Password;  // kept in memory only; never written anywhere
  int PortNo = 0;        // 1..65535
  std::string DbName;
  // One host, or a list of them (see ParseHostList): a cluster's nodes,
  // tried in order until one answers and is ready.
  std::string ServerName;
  // A local socket file; when set, it is used instead of ServerName:PortNo.
  std::string Socket;
  TlsSettings Tls;  // default: TLS when the server offers it

  // What protected the last connection an operation opened.
  const Encryption& LastEncryption() const { return lastEncryption_; }

  // A connection to ServerName:PortNo (the first entry of a list that
  // answers and, on a cluster, is ready), with DbName as default database when
  // WithDatabase. Throws Error 11 (no server at that host and port) or 12
  // (user or password refused), source "My SQL Sever"; any other failure
  // with its own number and text. A TLS mode that cannot be met throws
  // Error 14 saying why (certificate not trusted, not for this host, no TLS
  // at the server); it never goes on in plain text.
  std::unique_ptr<MySqlConnection> OpenConnection(bool WithDatabase) const;

  // The databases the server lists for this user, in the server's order.
  // Every failure reaches the caller.
  std::vector<std::string> GetDatabases() const;

  // Creates the database (Name as given). On a refusal by the server it shows
  // the reason and returns false; a failure to connect is thrown.
  bool CreateDatabase(const std::string& Name);

  // Of the chosen target names, the MySQL tables (TableName of each) that
  // exist in DbName, in the order given, each once. A name the server will
  // not look up counts as absent. Throws when it cannot connect.
  std::vector<std::string> ExistingTables(const std::vector<std::string>& targets) const;
  // The columns of table TableName(target) of DbName, in table order, or
  // nothing when the server has no such table. Throws when it cannot connect.
  std::optional<std::vector<std::string>> TableColumns(const std::string& target) const;

  // Server flavour.
  std::string GetColumnType(const Field& fld) const;

  // Moves the record set into table TableName(NewTableName) of DbName:
  // creates the table, or overwrites or merges into an existing one as
  // options say, then copies every row. A refused table or row is recorded in
  // the report and the call returns normally; it throws only when it cannot
  // connect, when the table to overwrite is a view, when the target has
  // fewer columns than the source has fields, or on a failure without a
  // server error number. An overwrite that throws has kept the old table.
  TransferReport TransferData(RecordSet& rs, const std::string& NewTableName, const TransferOptions& options,
                              Progress& progress);
  TransferReport TransferData(RecordSet& rs, const std::string& NewTableName, const TransferOptions& options = {});

  // Copies the rows of rs into the existing table NewTableName on con, by
  // column position; the part of TransferData after the table statement.
  void CopyTableContent(MySqlConnection& con, RecordSet& rs, const std::string& NewTableName,
                        const TransferOptions& options, Progress& progress, TransferReport& report);

 private:
  // The table exists and is to be overwritten: a new table is built beside
  // it and swapped in by one RENAME once every row arrived unchanged; else
  // the new one is removed and the old one kept as it was.
  void Overwrite(std::unique_ptr<MySqlConnection>& con, RecordSet& rs, const TransferOptions& options,
                 Progress& progress, TransferReport& report);
  // CopyTableContent with the further connections of fast mode and, for a
  // host list, failover; con becomes the connection the copy ended on.
  void CopyRows(std::unique_ptr<MySqlConnection>& con, RecordSet& rs, const std::string& table,
                const TransferOptions& options, Progress& progress, TransferReport& report);
  // Connections to the servers of the host list from entry `n` on, for fast
  // mode's further connections.
  std::function<std::unique_ptr<MySqlConnection>(int n)> LaneConnections() const;
  // The same for failover; null without a host list of more than one server.
  std::function<std::unique_ptr<MySqlConnection>(int n)> FailoverConnections() const;
  // OpenConnection, trying a host list from its entry `first` on (and round
  // to the ones before).
  std::unique_ptr<MySqlConnection> OpenConnectionFrom(bool WithDatabase, size_t first) const;
  // Removes the unfinished new table and records that the old one was kept;
  // returns what could not be cleaned up, empty when all was.
  std::string KeepOld(MySqlConnection& con, const std::string& fresh, TransferReport& report);

  Messenger* messenger_;
  mutable Encryption lastEncryption_;
};

}  // namespace tabulift
