#include "mysql/server/TableCopy.h"

#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <unordered_map>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "common/MySqlNames.h"
#include "mysql/server/MySqlError.h"
#include "mysql/server/ServerSql.h"

namespace tabulift {

namespace {

constexpr unsigned kDuplicateKey = 1062;
constexpr int kMaxParameters = 65535;
constexpr int kDefaultRowsPerStatement = 1000;
constexpr int kDefaultRowsPerCommit = 50000;

// Errors after which the server has rolled back the whole transaction (or
// the connection is gone), not just the refused statement.
bool TransactionLost(unsigned native) {
  switch (native) {
    case 1205:  // lock wait timeout (a whole rollback with innodb_rollback_on_timeout)
    case 1213:  // deadlock
    case 1927:  // connection killed
    case 2006:  // server gone away
    case 2013:  // connection lost
    case 2026:  // the same over TLS: the encrypted stream broke off
      return true;
    default:
      return false;
  }
}

// Errors that leave the client without the server's answer: the statement
// in flight may or may not have been done.
bool ConnectionLost(unsigned native) {
  switch (native) {
    case 1927:  // connection killed
    case 2006:  // server gone away
    case 2013:  // connection lost during the query
    case 2026:  // the same over TLS: the encrypted stream broke off
    case 2055:  // connection lost while reading or writing
    case 4031:  // disconnected by the server for inactivity
      return true;
    default:
      return false;
  }
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "`" : ", `") + n + "`";
  return list;
}

// Leaves the connection in autocommit whatever way the fast copy ends; rows
// already sent stay, as they would in a row-by-row copy.
class AutocommitGuard {
 public:
  explicit AutocommitGuard(MySqlConnection& con) : con_(con) { con_.SetAutocommit(false); }
  ~AutocommitGuard() { mysql_autocommit(con_.Handle(), 1); }
  AutocommitGuard(const AutocommitGuard&) = delete;
  AutocommitGuard& operator=(const AutocommitGuard&) = delete;

 private:
  MySqlConnection& con_;
};

}  // namespace

TableCopy::TableCopy(MySqlConnection& con, RecordSet& rs, std::string table, const TransferOptions& options,
                     Progress& progress, TransferReport& report)
    : con_(con),
      rs_(rs),
      table_(std::move(table)),
      options_(options),
      progress_(progress),
      report_(report),
      fields_(rs.FieldCount()),
      batch_(rs.FieldCount()) {}

void TableCopy::Run() {
  const int64_t count = rs_.RecordCount();
  report_.SourceRows = count;
  if (count <= 0) return;  // nothing to copy; the table bar keeps its state
  rs_.MoveFirst();
  progress_.SetTableMaximum(count);
  progress_.SetTableValue(0);

  if (!OpenTarget()) return;
  if (options_.Fast) {
    std::string why;
    if (CanRollBack(why)) {
      report_.FastModeUsed = true;
      CopyFast();
      return;
    }
    report_.FastModeNote = why;
  }
  CopyRowByRow();
}

bool TableCopy::OpenTarget() {
  try {
    columns_ = con_.ResultColumnNames(server_sql::SelectNoRows(table_));
  } catch (const MySqlError& e) {
    CutShort(1, e.Native(), e.Description());
    return false;
  }
  const bool intoExisting = report_.Action == TableAction::Merged || report_.Action == TableAction::Updated;
  if (intoExisting) report_.NoUniqueKey = !HasUniqueKey();
  if (options_.MergeByName && intoExisting) return MatchColumnsByName();
  if (static_cast<int>(columns_.size()) < fields_) {
    throw Error(error_kind::ItemNotFound, "My SQL Sever",
                "Table `" + table_ + "` has " + std::to_string(columns_.size()) + " columns but the source has " +
                    std::to_string(fields_) +
                    " fields; rows are merged by column position, so the table needs at "
                    "least as many columns as the source has fields.");
  }
  columns_.resize(static_cast<size_t>(fields_));
  return true;
}

bool TableCopy::MatchColumnsByName() {
  std::unordered_map<std::string, const std::string*> byName;
  for (const std::string& c : columns_) byName.emplace(FoldedMySqlName(c), &c);
  std::vector<std::string> matched, unmatched;
  for (int j = 0; j < fields_; ++j) {
    const std::string& name = rs_.Fields(j).Name;
    auto it = byName.find(FoldedMySqlName(name));
    if (it == byName.end())
      unmatched.push_back(name);
    else
      matched.push_back(*it->second);
  }
  if (!unmatched.empty()) {
    // A column placed by guess would put values under the wrong heading.
    report_.Action = TableAction::Skipped;
    report_.Refusal = "the table has no column named " + NameList(unmatched) + "; nothing was merged";
    return false;
  }
  columns_ = std::move(matched);
  return true;
}

void TableCopy::CountWarnings(int64_t& count, std::string& first) {
  const unsigned n = con_.WarningCount();
  if (n == 0) return;
  count += n;
  if (first.empty()) first = con_.FirstWarning();
}

bool TableCopy::CanRollBack(std::string& why) {
  std::vector<std::string> answer;
  try {
    MySqlStatement query(con_, server_sql::TableIsTransactional());
    answer = query.QueryColumn({table_});
  } catch (const MySqlError& e) {
    why = "fast mode not used: the table's engine could not be read (" + e.Description() + ")";
    return false;
  }
  if (answer.size() == 1 && answer[0] == "YES") return true;
  why = "fast mode not used: the table's engine cannot roll back a refused batch";
  return false;
}

bool TableCopy::HasUniqueKey() {
  try {
    MySqlStatement query(con_, server_sql::TableUniqueKeys());
    const std::vector<std::string> answer = query.QueryColumn({table_});
    return answer.size() != 1 || answer[0] != "0";
  } catch (const MySqlError&) {
    return true;  // unknown: no warning rather than a false one
  }
}

void TableCopy::CountUpdates(const MySqlStatement& insert, int rows, int64_t& updated, int64_t& unchanged) {
  if (options_.IfExists != ExistingTable::Update) return;
  const auto affected = static_cast<int64_t>(insert.AffectedRows());
  // A row inserted counts 1, a row updated 2, a row left as it was 0; the
  // note's "Duplicates" are the rows updated.
  int64_t changed = 0;
  if (rows == 1) {
    changed = affected == 2 ? 1 : 0;
  } else {
    const std::string info = con_.Info();
    const size_t at = info.find("Duplicates: ");
    if (at != std::string::npos) changed = std::strtoll(info.c_str() + at + 12, nullptr, 10);
  }
  const int64_t inserted = affected - 2 * changed;
  updated += changed;
  unchanged += rows - inserted - changed;
}

MySqlStatement& TableCopy::InsertFor(int rows) {
  auto it = inserts_.find(rows);
  if (it != inserts_.end()) return *it->second;
  // Odd sizes come only from the last batch and from long texts; keep few.
  if (inserts_.size() >= 8) std::erase_if(inserts_, [&](const auto& p) { return p.first != 1; });
  auto stmt = std::make_unique<MySqlStatement>(
      con_, server_sql::Insert(table_, columns_, rows, options_.IfExists == ExistingTable::Update));
  return *inserts_.emplace(rows, std::move(stmt)).first->second;
}

void TableCopy::CutShort(int64_t row, unsigned native, const std::string& message) {
  report_.CutShort = true;
  report_.StoppedAtRow = row;
  report_.ServerError = native;
  report_.ServerMessage = message;
}

void TableCopy::Stop(int64_t row) {
  report_.Stopped = true;
  report_.StoppedAtRow = row;
}

void TableCopy::CopyRowByRow() {
  const bool merge = options_.IfExists == ExistingTable::Merge;
  MySqlStatement* insert = nullptr;
  try {
    // A server or account may default to autocommit off; rows must not wait
    // for a commit that never comes.
    con_.SetAutocommit(true);
    insert = &InsertFor(1);
  } catch (const MySqlError& e) {
    CutShort(1, e.Native(), e.Description());
    return;
  }
  int64_t row = 0;
  while (!rs_.Eof()) {
    if (StopRaised()) {
      Stop(row + 1);
      return;
    }
    ++row;
    batch_.Clear();
    batch_.Append(rs_);
    try {
      insert->Execute(batch_.Bind(0, 1));
      ++report_.RowsStored;
      CountUpdates(*insert, 1, report_.RowsUpdated, report_.RowsUnchanged);
      CountWarnings(report_.Warnings, report_.FirstWarning);
    } catch (const MySqlError& e) {
      if (e.Native() == kDuplicateKey && merge) {
        ++report_.DuplicatesSkipped;
      } else {
        if (ConnectionLost(e.Native())) report_.RowsInDoubt = 1;
        CutShort(row, e.Native(), e.Description());
        return;
      }
    }
    rs_.MoveNext();
    progress_.SetTableValue(row);
  }
}

// The open transaction is lost: nothing after the last commit is on the
// server, so the copy stopped at the first row after it.
void TableCopy::LoseTransaction(unsigned native, const std::string& message) {
  mysql_rollback(con_.Handle());
  pendingStored_ = pendingDuplicates_ = pendingWarnings_ = pendingUpdated_ = pendingUnchanged_ = 0;
  pendingFirstWarning_.clear();
  CutShort(committedThrough_ + 1, native, message);
}

bool TableCopy::ReplayBatch(int64_t firstRow) {
  const bool merge = options_.IfExists == ExistingTable::Merge;
  MySqlStatement& single = InsertFor(1);
  for (int i = 0; i < batch_.Rows(); ++i) {
    const int64_t row = firstRow + i;
    try {
      single.Execute(batch_.Bind(i, 1));
      ++pendingStored_;
      CountUpdates(single, 1, pendingUpdated_, pendingUnchanged_);
      CountWarnings(pendingWarnings_, pendingFirstWarning_);
    } catch (const MySqlError& e) {
      if (TransactionLost(e.Native())) {
        LoseTransaction(e.Native(), e.Description());
        return false;
      }
      if (e.Native() == kDuplicateKey && merge) {
        ++pendingDuplicates_;
      } else {
        // Only this row's statement was undone; the rows before it stay.
        CutShort(row, e.Native(), e.Description());
        return false;
      }
    }
    progress_.SetTableValue(row);
  }
  return true;
}

void TableCopy::CopyFast() {
  int rowsPerStatement = options_.FastRowsPerStatement > 0 ? options_.FastRowsPerStatement : kDefaultRowsPerStatement;
  rowsPerStatement = std::max(1, std::min(rowsPerStatement, kMaxParameters / std::max(1, fields_)));
  const int64_t rowsPerCommit = options_.FastRowsPerCommit > 0 ? options_.FastRowsPerCommit : kDefaultRowsPerCommit;

  int64_t done = 0;  // source rows handled
  auto commit = [&]() {
    try {
      con_.Commit();
    } catch (const MySqlError& e) {
      // A commit whose answer never came may have been done.
      if (ConnectionLost(e.Native())) report_.RowsInDoubt = pendingStored_;
      throw;
    }
    committedThrough_ = done;
    report_.RowsStored += pendingStored_;
    report_.DuplicatesSkipped += pendingDuplicates_;
    report_.Warnings += pendingWarnings_;
    report_.RowsUpdated += pendingUpdated_;
    report_.RowsUnchanged += pendingUnchanged_;
    if (report_.FirstWarning.empty()) report_.FirstWarning = std::move(pendingFirstWarning_);
    pendingStored_ = pendingDuplicates_ = pendingWarnings_ = pendingUpdated_ = pendingUnchanged_ = 0;
    pendingFirstWarning_.clear();
  };

  // A statement must fit in one packet of the server's.
  size_t maxStatementBytes = 1u << 20;
  try {
    const auto packet = con_.QueryColumn("SELECT @@max_allowed_packet");
    if (packet.size() == 1) maxStatementBytes = std::max<size_t>(std::stoull(packet[0]) / 2, 64u << 10);
  } catch (const std::exception&) {
  }

  std::optional<AutocommitGuard> guard;
  try {
    guard.emplace(con_);
  } catch (const MySqlError& e) {
    CutShort(1, e.Native(), e.Description());
    return;
  }
  int64_t sinceCommit = 0;
  // A source that fails to read a row: the rows read before it are stored
  // first, as a row-by-row copy would have stored them, then it is raised.
  std::exception_ptr readFailure;
  try {
    while (!rs_.Eof() && !readFailure) {
      if (StopRaised()) {
        commit();
        Stop(done + 1);
        return;
      }
      batch_.Clear();
      while (!rs_.Eof() && batch_.Rows() < rowsPerStatement && batch_.Bytes() < maxStatementBytes) {
        batch_.Append(rs_);
        try {
          rs_.MoveNext();
        } catch (...) {
          readFailure = std::current_exception();
          break;
        }
      }
      const int rows = batch_.Rows();
      bool replay = false;
      try {
        con_.Execute("SAVEPOINT tabulift_batch");
        MySqlStatement& insert = InsertFor(rows);
        insert.Execute(batch_.Bind(0, rows));
        if (con_.WarningCount() > 0) {
          // Outside strict mode a multi-row INSERT stores with a warning what
          // a one-row INSERT refuses (a NULL for a NOT NULL column): let
          // single rows decide.
          con_.Execute("ROLLBACK TO SAVEPOINT tabulift_batch");
          replay = true;
        } else {
          pendingStored_ += rows;
          CountUpdates(insert, rows, pendingUpdated_, pendingUnchanged_);
          progress_.SetTableValue(done + rows);
        }
      } catch (const MySqlError& e) {
        if (TransactionLost(e.Native())) {
          LoseTransaction(e.Native(), e.Description());
          return;
        }
        replay = true;  // the server undid just this statement
      }
      if (replay && !ReplayBatch(done + 1)) {
        if (!TransactionLost(report_.ServerError)) {
          done = report_.StoppedAtRow - 1;
          commit();
        }
        return;
      }
      done += rows;
      sinceCommit += rows;
      if (sinceCommit >= rowsPerCommit) {
        commit();
        sinceCommit = 0;
      }
    }
    commit();
  } catch (const MySqlError& e) {
    // A failed commit (or a statement that could not be prepared) loses the
    // open transaction.
    LoseTransaction(e.Native(), e.Description());
    return;
  } catch (...) {
    // Not a server refusal: keep what was sent, as a row-by-row copy would.
    mysql_commit(con_.Handle());
    throw;
  }
  if (readFailure) std::rethrow_exception(readFailure);
}

}  // namespace tabulift
