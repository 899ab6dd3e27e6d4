#include "mysql/server/TableCopy.h"

#include <mysql.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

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
// Rows sent as arrays: the server's work per row falls with the statement's
// size up to a few thousand rows (bench/cluster_load_bench.sh); a refused
// array is halved until its parts are this small, then replayed row by row.
constexpr int kArrayRowsPerStatement = 5000;
constexpr int kReplayedAlone = 16;
constexpr int kDefaultRowsPerCommit = 10000;
// Servers of a host list a copy goes on to when the one it is on goes away.
constexpr int kMaxFailovers = 4;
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

// The connection a key's first row of a round went through, by the key's
// hash: open addressing in one array kept between rounds, as a node per row
// took longer than the rest of the split.
class FirstLanes {
 public:
  // Empties it for up to `rows` keys.
  void Reset(size_t rows) {
    int bits = 4;
    while ((size_t{1} << bits) < rows * 2) ++bits;
    if (bits > bits_) {
      bits_ = bits;
      slots_.assign(size_t{1} << bits, Slot{});
      round_ = 0;
    }
    if (++round_ == 0) {  // wrapped: no slot may look filled
      for (Slot& s : slots_) s.round = 0;
      round_ = 1;
    }
  }
  // The connection of the key's first row; `lane` when this row is the first.
  size_t LaneOf(uint64_t hash, size_t lane) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = (hash * 0x9E3779B97F4A7C15ull) >> (64 - bits_);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.round != round_) {
        s = {hash, round_, static_cast<uint32_t>(lane)};
        return lane;
      }
      if (s.hash == hash) return s.lane;
    }
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t round = 0;  // filled in this round when equal to round_
    uint32_t lane = 0;
  };
  std::vector<Slot> slots_;
  int bits_ = 0;
  uint32_t round_ = 0;
};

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
                     Progress& progress, TransferReport& report, LaneOpener openLane, LaneOpener reconnect)
    : con_(&con),
      rs_(rs),
      table_(std::move(table)),
      options_(options),
      progress_(progress),
      report_(report),
      openLane_(std::move(openLane)),
      reconnect_(std::move(reconnect)),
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
      if (reconnect_) ReadFailOverWitnesses();
      CopyFast();
      return;
    }
    report_.FastModeNote = why;
  }
  rowByRow_ = true;
  if (reconnect_) ReadFailOverWitnesses();
  CopyRowByRow();
}

void TableCopy::ReadFailOverWitnesses() {
  ReadKeyPartition();
  // A row in flight may meet a key that was there before: only the count
  // tells an insert from a duplicate. A batch's commit has a witness row.
  if (!keyFields_.empty() && !rowByRow_) return;
  try {
    const auto n = con_->QueryColumn(server_sql::CountRows(table_));
    if (n.size() == 1) rowsBefore_ = std::stoll(n[0]);
    const auto mode = con_->QueryColumn(server_sql::SessionSqlMode());
    strict_ = !mode.empty() && mode[0].find("STRICT_") != std::string::npos;
  } catch (const MySqlError&) {
  }
}

bool TableCopy::OpenTarget() {
  try {
    columns_ = con_->ResultColumnNames(server_sql::SelectNoRows(table_));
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

void TableCopy::CountWarnings(int64_t& count, std::string& first, int64_t& firstRow, int64_t row) {
  const unsigned n = con_->WarningCount();
  if (n == 0) return;
  count += n;
  if (first.empty()) {
    first = con_->FirstWarning();
    firstRow = row;
  }
}

bool TableCopy::CanRollBack(std::string& why) {
  std::vector<std::string> answer;
  try {
    MySqlStatement query(*con_, server_sql::TableIsTransactional());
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
    limits = con_->QueryPairs(server_sql::TransactionLimits());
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
    engine = MySqlStatement(*con_, server_sql::TableEngine()).QueryColumn({table_});
    key = MySqlStatement(*con_, server_sql::TablePrimaryKey()).QueryColumn({table_});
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
    note +=
        "the table has no primary key: the other nodes of the cluster apply its rows by full table scans and may "
        "fall far behind";
  }
  report_.ClusterNote = note;
}

bool TableCopy::HasUniqueKey() {
  try {
    MySqlStatement query(*con_, server_sql::TableUniqueKeys());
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
    const std::string info = con_->Info();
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
      *con_, server_sql::Insert(table_, columns_, rows, options_.IfExists == ExistingTable::Update));
  return *inserts_.emplace(rows, std::move(stmt)).first->second;
}

const std::vector<TableColumn>* TableCopy::DescribeTable() {
  if (described_) return &*described_;
  std::vector<TableColumn> columns;
  try {
    for (const std::string& line : MySqlStatement(*con_, server_sql::TableColumns()).QueryColumn({table_})) {
      // name NUL type NUL extra
      const size_t a = line.find('\0'), b = a == std::string::npos ? a : line.find('\0', a + 1);
      if (b == std::string::npos) return nullptr;
      columns.push_back(
          {line.substr(0, a), line.substr(a + 1, b - a - 1), line.find("auto_increment", b) != std::string::npos});
    }
  } catch (const MySqlError&) {
    return nullptr;
  }
  described_ = std::move(columns);
  return &*described_;
}

bool TableCopy::NumbersItsRows() {
  const std::vector<TableColumn>* columns = DescribeTable();
  // Unknown: as if it did.
  return !columns ||
         std::any_of(columns->begin(), columns->end(), [](const TableColumn& c) { return c.AutoIncrement; });
}

bool TableCopy::TakesArrays() {
  // Under Update the counts of updated rows come from the statement's info,
  // which a multi-row INSERT gives.
  if (!options_.ArrayBinding || options_.IfExists == ExistingTable::Update) return false;
  if (!MySqlStatement::BulkSupported(*con_)) return false;
  if (!numbersRows_) numbersRows_ = NumbersItsRows();
  return !*numbersRows_;
}

MySqlStatement* TableCopy::ArrayInsert() {
  if (!arrayInsert_ && TakesArrays())
    arrayInsert_ = std::make_unique<MySqlStatement>(*con_, server_sql::Insert(table_, columns_, 1, false));
  return arrayInsert_.get();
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
    con_->SetAutocommit(true);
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
    batch_.Append(rs_, row);
    flightOnHeldRow_ = false;
    for (int attempt = 0;; ++attempt) {
      try {
        insert->Execute(batch_.Bind(0, 1));
        ++report_.RowsStored;
        const int64_t unchanged = report_.RowsUnchanged;
        CountUpdates(*insert, 1, report_.RowsUpdated, report_.RowsUnchanged);
        if (flightOnHeldRow_ && report_.RowsUnchanged > unchanged) {
          // Either the lost update had arrived or the row held these values
          // already: the count cannot tell which.
          report_.FailoverNote += "; sent again, source row " + std::to_string(row) +
                                  " found its row as sent and is counted unchanged, though its update may have "
                                  "arrived before the connection was lost";
        }
        CountWarnings(report_.Warnings, report_.FirstWarning, firstWarningRow_, row);
      } catch (const MySqlError& e) {
        if (Transient(e) && attempt < options_.RetryLimit) {
          ++report_.Retries;
          BackOff(attempt + 1);
          continue;
        }
        if (ConnectionLost(e.Native())) {
          bool stored = false;
          if (FailOver(true, row, stored)) {
            try {
              insert = &InsertFor(1);
            } catch (const MySqlError& again) {
              CutShort(row + (stored ? 1 : 0), again.Native(), again.Description());
              return;
            }
            if (!stored) {
              --attempt;  // not a replay after a refusal; failovers have their own bound
              continue;
            }
            ++report_.RowsStored;
            if (!strict_) {
              // Its warnings were lost with the answer: outside strict mode
              // the server may have changed a value as it stored the row.
              ++report_.Warnings;
              if (report_.FirstWarning.empty()) {
                report_.FirstWarning = "the server's warnings for source row " + std::to_string(row) +
                                       " were lost with the connection; its values may have been changed";
                firstWarningRow_ = row;
              }
            }
            break;
          }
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
    con_->Commit();
  } catch (const MySqlError& e) {
    // A commit whose answer never came may have been done.
    if (ConnectionLost(e.Native())) report_.RowsInDoubt = pendingStored_;
    throw;
  }
  Adopt();
}

void TableCopy::DropPending() {
  pendingStored_ = pendingDuplicates_ = pendingWarnings_ = pendingBytes_ = pendingUpdated_ = pendingUnchanged_ = 0;
  pendingFirstWarning_.clear();
  pendingFirstWarningRow_ = 0;
  pendingDuplicateRows_.clear();
  pendingWitness_ = -1;
}

void TableCopy::Adopt() {
  report_.RowsStored += pendingStored_;
  report_.DuplicatesSkipped += pendingDuplicates_;
  report_.Warnings += pendingWarnings_;
  report_.RowsUpdated += pendingUpdated_;
  report_.RowsUnchanged += pendingUnchanged_;
  if (report_.FirstWarning.empty() && !pendingFirstWarning_.empty()) {
    report_.FirstWarning = std::move(pendingFirstWarning_);
    firstWarningRow_ = pendingFirstWarningRow_;
  }
  duplicateRows_.insert(duplicateRows_.end(), pendingDuplicateRows_.begin(), pendingDuplicateRows_.end());
  DropPending();
}

std::optional<bool> TableCopy::PendingCommitted(MySqlConnection& con) {
  if (pendingStored_ == 0) return false;  // nothing to tell either way; a replay skips the duplicates again
  if (pendingWitness_ >= 0 && !keyFields_.empty()) {
    // A row this transaction inserted anew: its key is there only if the
    // transaction was committed.
    std::vector<std::string> names;
    for (const int f : keyFields_) names.push_back(columns_[static_cast<size_t>(f)]);
    MySqlStatement query(con, server_sql::CountKey(table_, names));
    MYSQL_BIND* row = batch_.Bind(pendingWitness_, 1);
    std::vector<MYSQL_BIND> key;
    for (const int f : keyFields_) {
      if (row[f].buffer_type == MYSQL_TYPE_NULL) return std::nullopt;  // NULLs may be there many times
      key.push_back(row[f]);
    }
    const auto n = query.QueryColumnBound(key.data());
    if (n.size() == 1 && (n[0] == "0" || n[0] == "1")) return n[0] == "1";
    return std::nullopt;
  }
  if (rowsBefore_ >= 0 && options_.IfExists != ExistingTable::Update) {
    // Every row is a new one (no key to refuse it): the table holds the rows
    // committed before, and these if their commit was done.
    const auto n = con.QueryColumn(server_sql::CountRows(table_));
    if (n.size() != 1) return std::nullopt;
    const int64_t count = std::stoll(n[0]);
    if (count == rowsBefore_ + report_.RowsStored) return false;
    if (count == rowsBefore_ + report_.RowsStored + pendingStored_) return true;
  }
  return std::nullopt;
}

std::optional<bool> TableCopy::RowInFlightStored(MySqlConnection& con) {
  bool keyFound = false;
  if (!keyFields_.empty()) {
    std::vector<std::string> names;
    std::vector<MYSQL_BIND> key;
    MYSQL_BIND* row = batch_.Bind(0, 1);
    for (const int f : keyFields_) {
      names.push_back(columns_[static_cast<size_t>(f)]);
      key.push_back(row[f]);
    }
    // Not there: not stored, whatever else the table holds. A NULL in the
    // key is never found by `=`: the count decides.
    if (std::none_of(key.begin(), key.end(), [](const MYSQL_BIND& b) { return b.buffer_type == MYSQL_TYPE_NULL; })) {
      const auto n = MySqlStatement(con, server_sql::CountKey(table_, names)).QueryColumnBound(key.data());
      if (n.size() == 1 && n[0] == "0") return false;
      keyFound = n.size() == 1;
    }
  }
  if (rowsBefore_ < 0) return std::nullopt;
  // The table holds the rows it held before and the rows this copy inserted
  // anew, and the row in flight if it was inserted. Its key found without
  // it having been inserted: a duplicate or, under Update, a row it may have
  // updated; the replay skips or updates it the same way (a row it had
  // updated the replay finds unchanged).
  const auto n = con.QueryColumn(server_sql::CountRows(table_));
  if (n.size() != 1) return std::nullopt;
  const int64_t count = std::stoll(n[0]);
  const int64_t inserted = report_.RowsStored - report_.RowsUpdated - report_.RowsUnchanged;
  if (count == rowsBefore_ + inserted + 1) return true;
  if (count == rowsBefore_ + inserted) {
    flightOnHeldRow_ = options_.IfExists == ExistingTable::Update && keyFound;
    return false;
  }
  return std::nullopt;
}

bool TableCopy::FailOver(bool commitInDoubt, int64_t atRow, bool& committed) {
  committed = false;
  if (!reconnect_ || failovers_ >= kMaxFailovers) return false;
  std::unique_ptr<MySqlConnection> fresh;
  std::optional<bool> done = false;
  try {
    fresh = reconnect_(1);
    if (!fresh) return false;
    // Reads wait until this node applied every commit the cluster ordered.
    if (cluster_) fresh->Execute("SET SESSION wsrep_sync_wait = 1");
    if (commitInDoubt) done = rowByRow_ ? RowInFlightStored(*fresh) : PendingCommitted(*fresh);
    if (cluster_) fresh->Execute("SET SESSION wsrep_sync_wait = 0");
    fresh->SetAutocommit(rowByRow_);
  } catch (const Error&) {
    return false;
  }
  if (!done) return false;  // what the commit did cannot be told: the report says the rows are in doubt
  ++failovers_;
  report_.RowsInDoubt = 0;
  inserts_.clear();  // prepared on the connection that is gone
  arrayInsert_.reset();
  if (*done) {
    Adopt();
  } else {
    DropPending();
  }
  committed = *done;
  std::string where;
  try {
    const auto at = fresh->QueryColumn("SELECT CONCAT(@@hostname, ':', @@port)");
    if (!at.empty()) where = " to " + at[0];
  } catch (const MySqlError&) {
  }
  if (!report_.FailoverNote.empty()) report_.FailoverNote += "; ";
  const std::string inFlight = rowByRow_ ? "its row in flight" : "its last commit";
  report_.FailoverNote += "the connection was lost at source row " + std::to_string(atRow) + ", the load went on" +
                          where +
                          (!commitInDoubt     ? ""
                           : *done            ? " (" + inFlight + " had arrived)"
                           : flightOnHeldRow_ ? " (" + inFlight + " updates a row the table held: it was sent again)"
                                              : " (" + inFlight + " had not arrived and was sent again)");
  replacement_ = std::move(fresh);
  con_ = replacement_.get();
  return true;
}

void TableCopy::EndAfterRefusal(int64_t firstUncommittedRow) {
  try {
    CommitPending();
  } catch (const MySqlError& e) {
    mysql_rollback(con_->Handle());
    DropPending();
    CutShort(firstUncommittedRow, e.Native(), e.Description());
  }
}

bool TableCopy::ReplayRows(int first, int count) {
  const bool merge = options_.IfExists == ExistingTable::Merge;
  MySqlStatement& single = InsertFor(1);
  for (int i = first; i < first + count; ++i) {
    const int64_t row = batch_.SourceRow(i);
    try {
      single.Execute(batch_.Bind(i, 1));
      ++pendingStored_;
      const int64_t before = pendingUpdated_ + pendingUnchanged_;
      CountUpdates(single, 1, pendingUpdated_, pendingUnchanged_);
      if (pendingUpdated_ + pendingUnchanged_ == before) pendingWitness_ = i;
      CountWarnings(pendingWarnings_, pendingFirstWarning_, pendingFirstWarningRow_, row);
    } catch (const MySqlError& e) {
      if (TransactionLost(e)) throw;
      if (e.Native() == kDuplicateKey && merge) {
        ++pendingDuplicates_;
        pendingDuplicateRows_.push_back(row);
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

bool TableCopy::SendStatement(int first, int count) {
  con_->Execute("SAVEPOINT tabulift_batch");
  MYSQL_BIND* columns = nullptr;
  try {
    MySqlStatement* arrays = count > 1 ? ArrayInsert() : nullptr;
    columns = arrays ? batch_.BindColumns(first, count) : nullptr;
    MySqlStatement& insert = columns ? *arrays : InsertFor(count);
    if (columns)
      insert.ExecuteArray(columns, static_cast<unsigned>(count));
    else
      insert.Execute(batch_.Bind(first, count));
    if (con_->WarningCount() == 0) {
      pendingStored_ += count;
      const int64_t before = pendingUpdated_ + pendingUnchanged_;
      CountUpdates(insert, count, pendingUpdated_, pendingUnchanged_);
      if (pendingUpdated_ + pendingUnchanged_ == before) pendingWitness_ = first;
      pendingBytes_ += static_cast<int64_t>(batch_.Bytes(first, count));
      progress_.SetTableValue(batch_.SourceRow(first + count - 1));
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
  con_->Execute("ROLLBACK TO SAVEPOINT tabulift_batch");
  // An array is one prepared statement whatever its rows: its halves, and
  // theirs, find the rows to replay one by one in fewer statements than
  // replaying them all.
  if (columns && count > kReplayedAlone) {
    const int half = count / 2;
    return SendStatement(first, half) && SendStatement(first + half, count - half);
  }
  const int64_t stored = pendingStored_;
  const bool whole = ReplayRows(first, count);
  pendingBytes_ += static_cast<int64_t>(batch_.Bytes(first, static_cast<int>(pendingStored_ - stored)));
  return whole;
}

bool TableCopy::SendBatch() {
  const int rows = batch_.Rows();
  int committed = 0;  // rows of the batch committed
  int attempts = 0;
  for (;;) {
    int sent = committed;
    int count = 0;  // rows of the statement in flight
    bool committing = false;
    try {
      int64_t sinceCommit = 0;
      while (sent < rows) {
        if (StopRaised()) {
          EndAfterRefusal(batch_.SourceRowAt(committed));
          if (!report_.CutShort) Stop(batch_.SourceRowAt(sent));
          return false;
        }
        count = static_cast<int>(std::min<int64_t>({rowsPerStatement_, rows - sent, rowsPerCommit_ - sinceCommit}));
        while (count > 1 && batch_.Bytes(sent, count) > maxStatementBytes_) count = std::max(1, count / 2);
        if (sinceCommit > 0 && static_cast<size_t>(pendingBytes_) + batch_.Bytes(sent, count) > maxCommitBytes_) {
          committing = true;
          CommitPending();
          committing = false;
          committed = sent;
          sinceCommit = 0;
        }
        if (!SendStatement(sent, count)) {
          EndAfterRefusal(batch_.SourceRowAt(committed));
          return false;
        }
        sent += count;
        sinceCommit += count;
        if (sinceCommit >= rowsPerCommit_) {
          committing = true;
          CommitPending();
          committing = false;
          committed = sent;
          sinceCommit = 0;
          attempts = 0;  // each commit is progress: the limit is on replays of one
        }
      }
      committing = true;
      if (sinceCommit > 0) CommitPending();
      return true;
    } catch (const MySqlError& e) {
      // The server went away: on to the next server of the list, with the
      // rows the cluster holds found out; `sent` rows were in a commit that
      // got no answer.
      if (ConnectionLost(e.Native())) {
        bool done = false;
        if (FailOver(committing, batch_.SourceRowAt(committed), done)) {
          if (done) committed = sent;
          progress_.SetTableValue(batch_.SourceRowAt(committed) - 1);
          continue;
        }
      }
      mysql_rollback(con_->Handle());
      DropPending();
      progress_.SetTableValue(batch_.SourceRowAt(committed) - 1);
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
      CutShort(batch_.SourceRowAt(committed), e.Native(), e.Description());
      return false;
    }
  }
}

void TableCopy::CopyFast() {
  // A connection failed over to goes back in autocommit too.
  struct Restore {
    TableCopy* copy;
    ~Restore() {
      if (copy->replacement_) mysql_autocommit(copy->replacement_->Handle(), 1);
    }
  } restore{this};
  std::optional<AutocommitGuard> guard;
  try {
    guard.emplace(*con_);
  } catch (const MySqlError& e) {
    CutShort(1, e.Native(), e.Description());
    return;
  }
  if (options_.FastRowsPerStatement <= 0 && TakesArrays())
    rowsPerStatement_ = static_cast<int>(
        std::min<int64_t>({kArrayRowsPerStatement, kMaxParameters / std::max(1, fields_), rowsPerCommit_}));
  const int jobs = options_.Jobs > 0 ? options_.Jobs : cluster_ ? kDefaultClusterJobs : kDefaultJobs;
  if (jobs > 1 && openLane_ && CopyParallel(jobs)) return;
  report_.Connections = 1;
  int64_t done = 0;  // source rows handled
  // A source that fails to read a row: the rows read before it are stored
  // first, as a row-by-row copy would have stored them, then it is raised.
  std::exception_ptr readFailure;
  // The next commit's rows are read while this one's are sent, so that the
  // server does not wait for the source. Only the reader touches the source
  // until it is joined.
  RowBatch next(fields_);
  std::thread reader;
  struct Join {
    std::thread& t;
    ~Join() {
      if (t.joinable()) t.join();
    }
  } join{reader};
  // One commit's rows, kept until it is committed so that it can be sent again.
  batch_.Clear();
  readFailure = ReadRows(batch_, 1);
  try {
    while (batch_.Rows() > 0) {
      if (StopRaised()) {
        Stop(done + 1);
        return;
      }
      next.Clear();
      if (!readFailure && !rs_.Eof())
        reader = std::thread([&, first = done + batch_.Rows() + 1] { readFailure = ReadRows(next, first); });
      if (!SendBatch()) return;
      done += batch_.Rows();
      if (reader.joinable()) reader.join();
      std::swap(batch_, next);
    }
  } catch (const MySqlError& e) {
    // A statement that could not be prepared, a savepoint refused.
    mysql_rollback(con_->Handle());
    DropPending();
    CutShort(done + 1, e.Native(), e.Description());
    return;
  } catch (...) {
    // Not a server refusal: keep what was sent, as a row-by-row copy would.
    mysql_commit(con_->Handle());
    throw;
  }
  if (readFailure) std::rethrow_exception(readFailure);
}

std::exception_ptr TableCopy::ReadRows(RowBatch& batch, int64_t firstRow, int commits) {
  const int64_t rows = rowsPerCommit_ * commits;
  // Several commits' rows are held at once within the bound of one.
  const size_t bytes = std::min(maxCommitBytes_ * static_cast<size_t>(commits), kMaxCommitBytes);
  while (!rs_.Eof() && batch.Rows() < rows && batch.Bytes() < bytes) {
    batch.Append(rs_, firstRow + batch.Rows());
    try {
      rs_.MoveNext();
    } catch (...) {
      return std::current_exception();
    }
  }
  return nullptr;
}

std::optional<KeyPartition> TableCopy::ReadKeyPartition() {
  const std::vector<TableColumn>* columns = DescribeTable();
  if (!columns || columns->empty()) return std::nullopt;
  std::vector<std::vector<std::string>> keys;
  bool strict = false, primary = false;
  try {
    std::string last;
    for (const std::string& line : MySqlStatement(*con_, server_sql::UniqueKeyColumns()).QueryColumn({table_})) {
      const size_t a = line.find('\0');
      if (a == std::string::npos) return std::nullopt;
      if (line.compare(0, a, "PRIMARY") == 0) primary = true;
      if (keys.empty() || line.compare(0, a, last) != 0) keys.emplace_back();
      last = line.substr(0, a);
      keys.back().push_back(line.substr(a + 1));
    }
    const auto mode = con_->QueryColumn(server_sql::SessionSqlMode());
    strict = !mode.empty() && mode[0].find("STRICT_") != std::string::npos;
  } catch (const MySqlError&) {
    return std::nullopt;
  }
  keyFields_.clear();
  for (const auto& key : keys) {
    std::vector<int> fields;
    for (const std::string& name : key) {
      for (size_t j = 0; j < columns_.size(); ++j)
        if (FoldedMySqlName(columns_[j]) == FoldedMySqlName(name)) fields.push_back(static_cast<int>(j));
    }
    if (fields.size() == key.size()) {
      keyFields_ = std::move(fields);
      break;
    }
  }
  return KeyPartition(*columns, keys, columns_, strict, primary);
}

std::unique_ptr<TableCopy> TableCopy::MakeLane(MySqlConnection& con, Progress& progress, TransferReport& report) {
  auto lane = std::make_unique<TableCopy>(con, rs_, table_, options_, progress, report);
  lane->options_.Stop = nullptr;  // looked at between commits, by this copy
  lane->columns_ = columns_;
  lane->cluster_ = cluster_;
  lane->rowsPerStatement_ = rowsPerStatement_;
  lane->rowsPerCommit_ = rowsPerCommit_;
  lane->maxStatementBytes_ = maxStatementBytes_;
  lane->maxCommitBytes_ = maxCommitBytes_;
  lane->reconnect_ = reconnect_;
  lane->keyFields_ = keyFields_;
  lane->numbersRows_ = numbersRows_;  // the table's, whichever server a lane is on
  return lane;
}

struct TableCopy::Lane {
  std::unique_ptr<MySqlConnection> own;  // none for the first: the copy's own connection
  std::unique_ptr<AutocommitGuard> guard;
  // The table bar as this job alone would set it; the copy sets the bar.
  struct : Progress {
    int64_t value = -1;
    void SetTableValue(int64_t v) override { value = v; }
  } bar;
  TransferReport report;
  std::unique_ptr<TableCopy> copy;
  bool refused = false;            // a row of the round was refused
  std::optional<MySqlError> lost;  // the round's transaction is lost
  std::exception_ptr failure;      // not a server error
};

bool TableCopy::CopyParallel(int jobs) {
  const std::optional<KeyPartition> partition = ReadKeyPartition();
  if (!partition) return false;
  if (!partition->Splittable()) {
    // Told when asked for; the default just does with one.
    if (options_.Jobs > 1) report_.FastModeNote = "fast mode over one connection: " + partition->Why();
    return false;
  }
  std::vector<std::unique_ptr<Lane>> lanes;
  lanes.push_back(std::make_unique<Lane>());
  for (int i = 1; i < jobs; ++i) {
    auto lane = std::make_unique<Lane>();
    try {
      lane->own = openLane_(i);
      if (!lane->own) continue;
      lane->guard = std::make_unique<AutocommitGuard>(*lane->own);
      if (cluster_) {
        // A table just created on the first node may not be on this one yet.
        lane->own->Execute("SET SESSION wsrep_sync_wait = 1");
        lane->own->ResultColumnNames(server_sql::SelectNoRows(table_));
        lane->own->Execute("SET SESSION wsrep_sync_wait = 0");
      }
    } catch (const Error&) {
      continue;  // fewer connections
    }
    lanes.push_back(std::move(lane));
  }
  if (lanes.size() < 2) return false;
  report_.Connections = static_cast<int>(lanes.size());
  // The first job's connection is the copy's, also once it failed over.
  struct TakeBack {
    TableCopy* copy;
    std::vector<std::unique_ptr<Lane>>& lanes;
    ~TakeBack() {
      if (!lanes.empty() && lanes[0]->copy && lanes[0]->copy->replacement_) {
        copy->replacement_ = std::move(lanes[0]->copy->replacement_);
        copy->con_ = copy->replacement_.get();
      }
    }
  } takeBack{this, lanes};
  for (size_t i = 0; i < lanes.size(); ++i) {
    Lane& lane = *lanes[i];
    lane.copy = MakeLane(i == 0 ? *con_ : *lane.own, lane.bar, lane.report);
  }
  // A job's counts into the report.
  int64_t warningRow = 0;
  auto merge = [&](const Lane& lane) {
    const TransferReport& r = lane.report;
    report_.RowsStored += r.RowsStored;
    report_.DuplicatesSkipped += r.DuplicatesSkipped;
    report_.Warnings += r.Warnings;
    report_.RowsUpdated += r.RowsUpdated;
    report_.RowsUnchanged += r.RowsUnchanged;
    report_.RowsInDoubt += r.RowsInDoubt;
    report_.Retries += r.Retries;
    if (!r.FailoverNote.empty()) report_.FailoverNote += (report_.FailoverNote.empty() ? "" : "; ") + r.FailoverNote;
    if (!r.FirstWarning.empty() && (warningRow == 0 || lane.copy->firstWarningRow_ < warningRow)) {
      warningRow = lane.copy->firstWarningRow_;
      report_.FirstWarning = r.FirstWarning;
    }
    if ((r.CutShort || r.Stopped) && (report_.StoppedAtRow == 0 || r.StoppedAtRow < report_.StoppedAtRow)) {
      report_.CutShort = r.CutShort;
      report_.Stopped = r.Stopped;
      report_.StoppedAtRow = r.StoppedAtRow;
      report_.ServerError = r.ServerError;
      report_.ServerMessage = r.ServerMessage;
    }
  };

  // A round holds a commit's rows for each connection: each commits what one
  // connection would, and the connections wait for each other half as often
  // as with one commit's rows split among them.
  RowBatch rounds[2] = {RowBatch(fields_), RowBatch(fields_)};
  int64_t next = 1;  // the source row read next
  std::exception_ptr readFailure = ReadRows(rounds[0], next, static_cast<int>(lanes.size()));
  next += rounds[0].Rows();
  bool commit = false;
  struct Decide {
    std::vector<std::unique_ptr<Lane>>* lanes;
    bool* commit;
    void operator()() noexcept {
      *commit = std::all_of(lanes->begin(), lanes->end(),
                            [](const auto& l) { return !l->refused && !l->lost && !l->failure; });
    }
  };
  bool ended = false;
  // Each round's shares, one per connection, made while the connections
  // send the round before, so that they do not wait for the split.
  struct Split {
    size_t lanes = 0;  // connections it was made for
    // The whole round through the first: a row's key cannot be foreseen, or
    // a share outgrows a commit.
    bool together = false;
    std::vector<RowBatch> shares;
  } splits[2];
  FirstLanes firstLaneOf;
  std::vector<size_t> laneOf;
  auto split = [&](const RowBatch& round, Split& into) {
    const size_t n = lanes.size();
    const size_t rows = static_cast<size_t>(round.Rows());
    into.lanes = n;
    into.together = false;
    into.shares.resize(n, RowBatch(fields_));
    for (RowBatch& share : into.shares) share.Clear();
    // Each connection takes a run of consecutive rows: with keys that grow
    // along the file the connections then fill different pages of the
    // index (spread by hash they contended for the same last page and took
    // longer than one connection). A row whose key an earlier row of the
    // round has goes with that row, after it, so rows the server may find
    // equal still arrive through one connection in source order.
    laneOf.assign(rows, 0);
    if (!partition->AnySplit()) firstLaneOf.Reset(rows);
    for (size_t i = 0; i < rows; ++i) {
      const size_t run = i * n / rows;
      if (partition->AnySplit()) {
        laneOf[i] = run;
      } else if (const auto h = partition->Hash(round, static_cast<int>(i))) {
        laneOf[i] = firstLaneOf.LaneOf(*h, run);
      } else {
        into.together = true;
        return;
      }
    }
    for (size_t i = 0, end = 0; i < rows; i = end) {
      for (end = i + 1; end < rows && laneOf[end] == laneOf[i];) ++end;
      into.shares[laneOf[i]].AppendRange(round, static_cast<int>(i), static_cast<int>(end - i));
    }
    // A connection commits its share whole: one past a commit's limits goes
    // as one connection sends it, committed in parts.
    into.together = std::any_of(into.shares.begin(), into.shares.end(), [&](const RowBatch& share) {
      return share.Rows() > rowsPerCommit_ || share.Bytes() > maxCommitBytes_;
    });
  };
  split(rounds[0], splits[0]);
  for (int cur = 0; rounds[cur].Rows() > 0 && !ended; cur ^= 1) {
    RowBatch& round = rounds[cur];
    if (StopRaised()) {
      Stop(round.SourceRow(0));
      break;
    }
    const size_t n = lanes.size();
    Split& shares = splits[cur];
    if (shares.lanes != n) split(round, shares);  // a connection went away since
    for (auto& lane : lanes) {
      lane->bar.value = -1;
      lane->copy->batch_.Clear();
      lane->copy->duplicateRows_.clear();
      lane->refused = false;
      lane->lost.reset();
    }
    RowBatch& following = rounds[cur ^ 1];
    following.Clear();
    auto readNext = [&] {
      if (!readFailure) {
        readFailure = ReadRows(following, next, static_cast<int>(lanes.size()));
        next += following.Rows();
      }
      split(following, splits[cur ^ 1]);
    };
    // The round through the first connection alone, as a copy over one
    // connection sends it.
    auto sendTogether = [&] {
      Lane& first = *lanes[0];
      first.bar.value = -1;
      std::swap(first.copy->batch_, round);
      try {
        ended = !first.copy->SendBatch();
      } catch (const MySqlError& e) {
        first.copy->DropRows();
        first.copy->CutShort(first.copy->batch_.SourceRow(0), e.Native(), e.Description());
        ended = true;
      }
      std::swap(first.copy->batch_, round);
    };
    if (shares.together) {
      readNext();
      sendTogether();
      if (lanes[0]->bar.value >= 0) progress_.SetTableValue(lanes[0]->bar.value);
      continue;
    }
    for (size_t i = 0; i < n; ++i) std::swap(lanes[i]->copy->batch_, shares.shares[i]);

    std::barrier sync(static_cast<std::ptrdiff_t>(n), Decide{&lanes, &commit});
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (auto& lane : lanes) {
      threads.emplace_back([&, l = lane.get()] {
        try {
          l->refused = !l->copy->SendRows();
        } catch (const MySqlError& e) {
          l->lost = e;
        } catch (...) {
          l->failure = std::current_exception();
        }
        sync.arrive_and_wait();
        try {
          if (commit)
            l->copy->CommitRows();
          else
            l->copy->DropRows();
        } catch (...) {
          if (!l->failure) l->failure = std::current_exception();
        }
      });
    }
    readNext();
    for (std::thread& t : threads) t.join();

    for (const auto& lane : lanes) {
      if (!lane->failure) continue;
      for (auto& other : lanes) {
        other->copy->DropRows();
        merge(*other);
      }
      std::rethrow_exception(lane->failure);
    }
    if (!commit) {
      // A refused row or a lost transaction: the round again through one
      // connection, which ends it as one connection would.
      Lane& first = *lanes[0];
      for (auto& lane : lanes) {
        TransferReport& r = lane->report;
        r.CutShort = false, r.StoppedAtRow = 0, r.ServerError = 0, r.ServerMessage.clear();
      }
      if (std::any_of(lanes.begin(), lanes.end(), [](const auto& l) { return l->lost && Transient(*l->lost); }))
        ++first.report.Retries;
      sendTogether();
      // A connection that is gone takes no more rows; its counts stay.
      for (size_t i = lanes.size(); i-- > 1;) {
        if (!lanes[i]->lost || !ConnectionLost(lanes[i]->lost->Native())) continue;
        merge(*lanes[i]);
        lanes.erase(lanes.begin() + static_cast<std::ptrdiff_t>(i));
      }
    } else {
      // A connection whose commit failed past its replays ended its rows
      // short; the other connections' rows after that row are stored.
      int64_t cut = 0;
      for (const auto& lane : lanes)
        if (lane->report.CutShort && (cut == 0 || lane->report.StoppedAtRow < cut)) cut = lane->report.StoppedAtRow;
      if (cut > 0) {
        ended = true;
        for (const auto& lane : lanes) {
          const TableCopy& c = *lane->copy;
          const int64_t end = lane->report.CutShort ? lane->report.StoppedAtRow : INT64_MAX;
          for (int i = 0; i < c.batch_.Rows(); ++i) {
            const int64_t row = c.batch_.SourceRow(i);
            if (row > cut && row < end) ++report_.RowsStoredPastStop;
          }
          for (const int64_t row : c.duplicateRows_)
            if (row > cut && row < end) --report_.RowsStoredPastStop;
        }
      }
    }
    if (commit && !ended)
      progress_.SetTableValue(round.SourceRow(round.Rows() - 1));
    else if (lanes[0]->bar.value >= 0)
      progress_.SetTableValue(lanes[0]->bar.value);
  }
  for (const auto& lane : lanes) merge(*lane);
  if (!ended && readFailure) std::rethrow_exception(readFailure);
  return true;
}

bool TableCopy::SendRows() {
  int sent = 0;
  const int rows = batch_.Rows();
  while (sent < rows) {
    int count = std::min(rowsPerStatement_, rows - sent);
    while (count > 1 && batch_.Bytes(sent, count) > maxStatementBytes_) count = std::max(1, count / 2);
    if (!SendStatement(sent, count)) return false;
    sent += count;
  }
  return true;
}

void TableCopy::CommitRows() {
  if (batch_.Rows() == 0) return;
  try {
    CommitPending();
    return;
  } catch (const MySqlError& e) {
    if (ConnectionLost(e.Native())) {
      bool done = false;
      if (!FailOver(true, batch_.SourceRow(0), done)) {
        DropPending();
        CutShort(batch_.SourceRow(0), e.Native(), e.Description());
        return;
      }
      if (done) return;
    } else {
      mysql_rollback(con_->Handle());
      DropPending();
    }
  }
  // Only this connection's rows are lost, and no other connection sends
  // rows with their keys: they go again on their own.
  ++report_.Retries;
  try {
    SendBatch();
  } catch (const MySqlError& e) {
    mysql_rollback(con_->Handle());
    DropPending();
    CutShort(batch_.SourceRow(0), e.Native(), e.Description());
  }
}

void TableCopy::DropRows() {
  mysql_rollback(con_->Handle());
  DropPending();
}

}  // namespace tabulift
