#include "mysql/server/TableCopy.h"

#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>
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
constexpr int kDefaultRowsPerCommit = 10000;
// Rows of one commit are held for a replay; this bounds their memory.
constexpr size_t kMaxCommitBytes = 64u << 20;

// A commit too big for the server or the cluster: write-set rows or bytes
// (1180 "Transaction size exceed set threshold", 1105 "Maximum writeset
// size exceeded") or the binary log cache (1197).
bool TooBig(const MySqlError& e) {
  if (e.Native() == 1197) return true;
  if (e.Native() != 1180 && e.Native() != 1105) return false;
  const std::string& text = e.Description();
  return text.find("exceed") != std::string::npos;
}

// Refusals that a replay a little later may not meet: a deadlock (on a
// cluster also a brute-force abort or a certification failure), a lock wait
// timeout, a node that is not ready or lost the primary component.
bool Transient(const MySqlError& e) {
  switch (e.Native()) {
    case 1205:  // lock wait timeout
    case 1213:  // deadlock
    case 1047:  // WSREP has not yet prepared node for application use
      return true;
    case 1180:  // error during COMMIT: "Not connected to Primary Component" and others
      return !TooBig(e);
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

// Errors after which the open transaction is not to be committed as it is:
// the server rolled it back (or will refuse its commit), or the connection
// is gone.
bool TransactionLost(const MySqlError& e) { return Transient(e) || TooBig(e) || ConnectionLost(e.Native()); }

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
  ReadServerLimits();
  if (cluster_) NoteClusterTable();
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

void TableCopy::ReadServerLimits() {
  rowsPerStatement_ = options_.FastRowsPerStatement > 0 ? options_.FastRowsPerStatement : kDefaultRowsPerStatement;
  rowsPerStatement_ = std::max(1, std::min(rowsPerStatement_, kMaxParameters / std::max(1, fields_)));
  rowsPerCommit_ = options_.FastRowsPerCommit > 0 ? options_.FastRowsPerCommit : kDefaultRowsPerCommit;
  maxCommitBytes_ = kMaxCommitBytes;
  std::vector<std::pair<std::string, std::string>> limits;
  try {
    limits = con_.QueryPairs(server_sql::TransactionLimits());
  } catch (const MySqlError&) {
    return;  // the defaults hold
  }
  auto number = [](const std::string& text) -> uint64_t {
    try {
      return std::stoull(text);
    } catch (const std::exception&) {
      return 0;
    }
  };
  int64_t maxRows = 0;
  uint64_t maxWriteSet = 0, maxCache = 0;
  for (const auto& [name, value] : limits) {
    if (name == "wsrep_on") cluster_ = value == "ON";
    if (name == "wsrep_max_ws_rows") maxRows = static_cast<int64_t>(number(value));
    if (name == "wsrep_max_ws_size") maxWriteSet = number(value);
    if (name == "max_binlog_cache_size") maxCache = number(value);
    // A statement must fit in one packet of the server's.
    if (name == "max_allowed_packet" && number(value) > 0)
      maxStatementBytes_ = std::max<size_t>(number(value) / 2, 64u << 10);
  }
  // The binary log cache holds a transaction's row events, on a cluster also
  // its write set; their size is about that of the rows sent, with room left
  // for the events' own headers.
  if (maxCache > 0) maxCommitBytes_ = std::min<uint64_t>(maxCommitBytes_, maxCache / 2);
  if (cluster_) {
    if (maxWriteSet > 0) maxCommitBytes_ = std::min<uint64_t>(maxCommitBytes_, maxWriteSet / 2);
    if (maxRows > 0) rowsPerCommit_ = std::min(rowsPerCommit_, maxRows);
  }
  maxCommitBytes_ = std::max<size_t>(maxCommitBytes_, 1);
  rowsPerStatement_ = static_cast<int>(std::min<int64_t>(rowsPerStatement_, rowsPerCommit_));
}

void TableCopy::NoteClusterTable() {
  std::vector<std::string> engine, key;
  try {
    engine = MySqlStatement(con_, server_sql::TableEngine()).QueryColumn({table_});
    key = MySqlStatement(con_, server_sql::TablePrimaryKey()).QueryColumn({table_});
  } catch (const MySqlError& e) {
    report_.ClusterNote = "the table's engine and keys could not be read (" + e.Description() + ")";
    return;
  }
  std::string note;
  if (engine.size() == 1 && engine[0] != "InnoDB") {
    report_.NotReplicated = true;
    note = "the table's engine " + engine[0] +
           " is not replicated by the cluster: its rows are on the connected node only";
  }
  if (key.empty()) {
    if (!note.empty()) note += "; ";
    note += "the table has no primary key: the other nodes of the cluster apply its rows by full table scans and may "
            "fall far behind";
  }
  report_.ClusterNote = note;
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

void TableCopy::BackOff(int attempt) {
  const int ms = std::min(2000, 100 << std::min(attempt - 1, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    for (int attempt = 0;; ++attempt) {
      try {
        insert->Execute(batch_.Bind(0, 1));
        ++report_.RowsStored;
        CountUpdates(*insert, 1, report_.RowsUpdated, report_.RowsUnchanged);
        CountWarnings(report_.Warnings, report_.FirstWarning);
      } catch (const MySqlError& e) {
        if (Transient(e) && attempt < options_.RetryLimit) {
          ++report_.Retries;
          BackOff(attempt + 1);
          continue;
        }
        if (e.Native() == kDuplicateKey && merge) {
          ++report_.DuplicatesSkipped;
        } else {
          if (ConnectionLost(e.Native())) report_.RowsInDoubt = 1;
          CutShort(row, e.Native(), e.Description());
          return;
        }
      }
      break;
    }
    rs_.MoveNext();
    progress_.SetTableValue(row);
  }
}

void TableCopy::CommitPending() {
  try {
    con_.Commit();
  } catch (const MySqlError& e) {
    // A commit whose answer never came may have been done.
    if (ConnectionLost(e.Native())) report_.RowsInDoubt = pendingStored_;
    throw;
  }
  report_.RowsStored += pendingStored_;
  report_.DuplicatesSkipped += pendingDuplicates_;
  report_.Warnings += pendingWarnings_;
  report_.RowsUpdated += pendingUpdated_;
  report_.RowsUnchanged += pendingUnchanged_;
  if (report_.FirstWarning.empty()) report_.FirstWarning = std::move(pendingFirstWarning_);
  DropPending();
}

void TableCopy::DropPending() {
  pendingStored_ = pendingDuplicates_ = pendingWarnings_ = pendingBytes_ = pendingUpdated_ = pendingUnchanged_ = 0;
  pendingFirstWarning_.clear();
}

void TableCopy::EndAfterRefusal(int64_t firstUncommittedRow) {
  try {
    CommitPending();
  } catch (const MySqlError& e) {
    mysql_rollback(con_.Handle());
    DropPending();
    CutShort(firstUncommittedRow, e.Native(), e.Description());
  }
}

bool TableCopy::ReplayRows(int first, int count, int64_t firstRow) {
  const bool merge = options_.IfExists == ExistingTable::Merge;
  MySqlStatement& single = InsertFor(1);
  for (int i = first; i < first + count; ++i) {
    const int64_t row = firstRow + i;
    try {
      single.Execute(batch_.Bind(i, 1));
      ++pendingStored_;
      CountUpdates(single, 1, pendingUpdated_, pendingUnchanged_);
      CountWarnings(pendingWarnings_, pendingFirstWarning_);
    } catch (const MySqlError& e) {
      if (TransactionLost(e)) throw;
      if (e.Native() == kDuplicateKey && merge) {
        ++pendingDuplicates_;
      } else {
        // A one-row statement leaves nothing behind when refused; the rows
        // before it stay.
        CutShort(row, e.Native(), e.Description());
        return false;
      }
    }
    progress_.SetTableValue(row);
  }
  return true;
}

bool TableCopy::SendStatement(int first, int count, int64_t firstRow) {
  con_.Execute("SAVEPOINT tabulift_batch");
  try {
    MySqlStatement& insert = InsertFor(count);
    insert.Execute(batch_.Bind(first, count));
    if (con_.WarningCount() == 0) {
      pendingStored_ += count;
      CountUpdates(insert, count, pendingUpdated_, pendingUnchanged_);
      pendingBytes_ += static_cast<int64_t>(batch_.Bytes(first, count));
      progress_.SetTableValue(firstRow + first + count - 1);
      return true;
    }
    // Outside strict mode a multi-row INSERT stores with a warning what a
    // one-row INSERT refuses (a NULL for a NOT NULL column): let single rows
    // decide.
  } catch (const MySqlError& e) {
    if (TransactionLost(e)) throw;
  }
  // Undo the statement explicitly: on a Galera node the rows a refused
  // statement wrote before its refusal stay in the write set otherwise, and
  // the commit replicates them.
  con_.Execute("ROLLBACK TO SAVEPOINT tabulift_batch");
  const int64_t stored = pendingStored_;
  const bool whole = ReplayRows(first, count, firstRow);
  pendingBytes_ += static_cast<int64_t>(batch_.Bytes(first, static_cast<int>(pendingStored_ - stored)));
  return whole;
}

bool TableCopy::SendBatch(int64_t firstRow) {
  const int rows = batch_.Rows();
  int committed = 0;  // rows of the batch committed
  int attempts = 0;
  for (;;) {
    int sent = committed;
    int count = 0;  // rows of the statement in flight
    try {
      int64_t sinceCommit = 0;
      while (sent < rows) {
        if (StopRaised()) {
          EndAfterRefusal(firstRow + committed);
          if (!report_.CutShort) Stop(firstRow + sent);
          return false;
        }
        count = static_cast<int>(std::min<int64_t>({rowsPerStatement_, rows - sent, rowsPerCommit_ - sinceCommit}));
        while (count > 1 && batch_.Bytes(sent, count) > maxStatementBytes_) count = std::max(1, count / 2);
        if (sinceCommit > 0 && static_cast<size_t>(pendingBytes_) + batch_.Bytes(sent, count) > maxCommitBytes_) {
          CommitPending();
          committed = sent;
          sinceCommit = 0;
        }
        if (!SendStatement(sent, count, firstRow)) {
          EndAfterRefusal(firstRow + committed);
          return false;
        }
        sent += count;
        sinceCommit += count;
        if (sinceCommit >= rowsPerCommit_) {
          CommitPending();
          committed = sent;
          sinceCommit = 0;
          attempts = 0;  // each commit is progress: the limit is on replays of one
        }
      }
      if (sinceCommit > 0) CommitPending();
      return true;
    } catch (const MySqlError& e) {
      mysql_rollback(con_.Handle());
      DropPending();
      progress_.SetTableValue(firstRow + committed - 1);
      // Smaller commits: under limits that could not be read or rows whose
      // events are bigger than they look; and fewer keys for a concurrent
      // writer on another node to meet.
      auto shrink = [&] {
        rowsPerCommit_ = std::max<int64_t>(1, std::min<int64_t>(rowsPerCommit_, sent + count - committed) / 2);
        rowsPerStatement_ = static_cast<int>(std::min<int64_t>(rowsPerStatement_, rowsPerCommit_));
      };
      if (TooBig(e) && rowsPerCommit_ > 1) {
        shrink();
        maxCommitBytes_ = std::max<size_t>(1, maxCommitBytes_ / 2);
        ++report_.Retries;
        continue;
      }
      if (Transient(e) && attempts < options_.RetryLimit) {
        shrink();
        ++attempts;
        ++report_.Retries;
        BackOff(attempts);
        continue;
      }
      // Nothing after the last commit is on the server.
      CutShort(firstRow + committed, e.Native(), e.Description());
      return false;
    }
  }
}

void TableCopy::CopyFast() {
  std::optional<AutocommitGuard> guard;
  try {
    guard.emplace(con_);
  } catch (const MySqlError& e) {
    CutShort(1, e.Native(), e.Description());
    return;
  }
  int64_t done = 0;  // source rows handled
  // A source that fails to read a row: the rows read before it are stored
  // first, as a row-by-row copy would have stored them, then it is raised.
  std::exception_ptr readFailure;
  try {
    while (!rs_.Eof() && !readFailure) {
      if (StopRaised()) {
        Stop(done + 1);
        return;
      }
      // One commit's rows, kept until it is committed so that it can be sent again.
      batch_.Clear();
      while (!rs_.Eof() && batch_.Rows() < rowsPerCommit_ && batch_.Bytes() < maxCommitBytes_) {
        batch_.Append(rs_);
        try {
          rs_.MoveNext();
        } catch (...) {
          readFailure = std::current_exception();
          break;
        }
      }
      if (!SendBatch(done + 1)) return;
      done += batch_.Rows();
    }
  } catch (const MySqlError& e) {
    // A statement that could not be prepared, a savepoint refused.
    mysql_rollback(con_.Handle());
    DropPending();
    CutShort(done + 1, e.Native(), e.Description());
    return;
  } catch (...) {
    // Not a server refusal: keep what was sent, as a row-by-row copy would.
    mysql_commit(con_.Handle());
    throw;
  }
  if (readFailure) std::rethrow_exception(readFailure);
}

}  // namespace tabulift
