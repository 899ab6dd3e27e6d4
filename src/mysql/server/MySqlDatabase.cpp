#include "mysql/server/MySqlDatabase.h"

#include <mysql.h>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "common/Trimmed.h"
#include "mysql/dump/ColumnType.h"
#include "mysql/server/MySqlError.h"
#include "mysql/server/ServerSql.h"
#include "mysql/server/TableCopy.h"

namespace tabulift {

namespace {

constexpr const char* kSource = "My SQL Sever";

}  // namespace

std::unique_ptr<MySqlConnection> MySqlDatabase::OpenConnection(bool WithDatabase) const {
  if (PortNo < 1 || PortNo > 65535)
    throw Error(error_kind::Overflow, kSource, "The port number must be from 1 to 65535.");
  ConnectionSettings settings;
  settings.Host = ServerName;
  settings.Port = PortNo;
  settings.User = UserId;
  settings.Password = Password;
  if (WithDatabase) settings.Database = DbName;
  try {
    return std::make_unique<MySqlConnection>(settings);
  } catch (const MySqlError& e) {
    switch (e.Native()) {
      case 2002:  // cannot connect (refused, unreachable)
      case 2003:
      case 2005:  // unknown host
      case 2013:  // no greeting within the connect timeout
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
  report.Table = Trimmed(NewTableName);
  report.SourceRows = rs.RecordCount();

  auto con = OpenConnection(true);
  const std::string createTable = server_sql::CreateTable(report.Table, rs.AllFields());
  report.Action = TableAction::Created;
  for (;;) {
    try {
      con->Execute(createTable);
      break;
    } catch (const MySqlError& e) {
      const bool exists = e.Native() == 1050;
      if (exists && options.IfExists == ExistingTable::Overwrite && report.Action == TableAction::Created) {
        con->Execute(server_sql::DropTable(report.Table));  // a failure here stops the run
        report.Action = TableAction::Overwritten;
        continue;
      }
      if (exists && options.IfExists == ExistingTable::Merge) {
        report.Action = TableAction::Merged;
        break;
      }
      if (e.Native() == 1064) messenger_->Show(" Invalid Separator ", MessageIcon::None);
      report.Action = TableAction::Skipped;
      report.ServerError = e.Native();
      report.ServerMessage = e.Description();
      return report;
    }
  }
  CopyTableContent(*con, rs, report.Table, options, progress, report);
  return report;
}

void MySqlDatabase::CopyTableContent(MySqlConnection& con, RecordSet& rs, const std::string& NewTableName,
                                     const TransferOptions& options, Progress& progress, TransferReport& report) {
  TableCopy(con, rs, NewTableName, options, progress, report).Run();
}

}  // namespace tabulift
