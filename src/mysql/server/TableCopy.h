#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Progress.h"
#include "mysql/server/KeyPartition.h"
#include "mysql/server/MySqlConnection.h"
#include "mysql/server/MySqlStatement.h"
#include "mysql/server/RowBatch.h"
#include "mysql/server/TransferReport.h"
#include "records/RecordSet.h"

namespace tabulift {

// Copies the rows of a record set into an existing table, by column position
// or, merging a source with a header row, by column name.
// Row by row: one autocommitted INSERT per row; a duplicate key under Merge
// skips the row, under Update it updates the row there; any other refusal
// ends the copy. Fast: multi-row INSERTs
// inside transactions; a statement the server refuses is undone to its
// savepoint and replayed row by row under the same rules, so the table ends
// as the row-by-row copy would leave it. Commits stay under the server's (and
// a cluster's) transaction limits; a refused commit counts none of its rows.
// Transient refusals (deadlocks, lock wait timeouts, a cluster node not
// ready) replay the row or the uncommitted rows a few times.
// Fast mode may split the rows over several connections (options.Jobs),
// each taking its share of every commit's rows, rows that may share a key
// through the same one in source order; a commit's rows are committed on
// every connection only once all were taken, else they go again through one
// connection, so the table and the report end as with one connection.
// With a host list, either copy goes on through the next server when the
// one it is on goes away, once it found out whether the rows in flight
// arrived there.
// A raised stop request ends either copy before the next row or batch, with
// every row sent before it committed.
class TableCopy {
 public:
  // Opens the connection of job `lane` (1, 2, ...), into the same database;
  // null or a thrown Error: the copy does with fewer.
  using LaneOpener = std::function<std::unique_ptr<MySqlConnection>(int lane)>;

  // reconnect, given for a host list: a connection to another server of it,
  // for when the one the copy is on goes away.
  TableCopy(MySqlConnection& con, RecordSet& rs, std::string table, const TransferOptions& options, Progress& progress,
            TransferReport& report, LaneOpener openLane = {}, LaneOpener reconnect = {});

  // The connection the copy failed over to, if it did: the one to go on with.
  std::unique_ptr<MySqlConnection> TakeReplacement() { return std::move(replacement_); }

  void Run();

 private:
  bool OpenTarget();
  // Merge by name: the table's column for each field, or the table skipped
  // with the names that have none.
  bool MatchColumnsByName();
  // Adds the last statement's warnings (source row `row`) to count, and the
  // first one's text and row to first and firstRow when it has none yet.
  void CountWarnings(int64_t& count, std::string& first, int64_t& firstRow, int64_t row);
  bool CanRollBack(std::string& why);
  // The server's limits on one transaction, and whether it is a cluster node.
  void ReadServerLimits();
  // On a cluster: what the user must know about the target table there.
  void NoteClusterTable();
  // Merge or Update: whether the table has a primary or unique key.
  bool HasUniqueKey();
  // Update: counts the rows the last statement, of `rows` rows, updated or
  // found unchanged, from the rows it affected and the server's note.
  void CountUpdates(const MySqlStatement& insert, int rows, int64_t& updated, int64_t& unchanged);
  void CopyRowByRow();
  void CopyFast();
  // Reads `commits` commits' rows into batch (one per connection of a
  // round), numbering them from firstRow; a failure to read a row is
  // returned, the rows before it kept.
  std::exception_ptr ReadRows(RowBatch& batch, int64_t firstRow, int commits = 1);
  // Fast mode over `jobs` connections; false when it could not begin (one
  // connection, the table's keys not readable, rows the table numbers itself)
  // and the copy is to go on over one.
  bool CopyParallel(int jobs);
  std::optional<KeyPartition> ReadKeyPartition();
  struct Lane;
  // A copy of this one's settings on another connection, for one job.
  std::unique_ptr<TableCopy> MakeLane(MySqlConnection& con, Progress& progress, TransferReport& report);
  // A job's share of a commit: sends batch_ without committing (false: a
  // refused row; throws the errors that lose the transaction), then commits
  // it (a refused commit sends the rows again on their own) or drops it.
  bool SendRows();
  void CommitRows();
  void DropRows();
  // Sends the rows of batch_ in multi-row statements and commits; replays
  // them after a transient refusal. False when the copy ended (cut short or
  // stopped).
  bool SendBatch();
  // One multi-row statement for batch rows first..first+count-1; false when
  // a refused row ended the copy. Throws the errors that lose the transaction.
  bool SendStatement(int first, int count);
  // Replays batch rows first..first+count-1 one at a time inside the open
  // transaction; false when a refused row ended the copy.
  bool ReplayRows(int first, int count);
  // The connection went away: connects to the next server of the list and,
  // when a commit got no answer (commitInDoubt), finds out from there whether
  // it was done (committed), then counts or drops the open transaction's
  // rows. False when there is no other server or the commit's fate cannot be
  // told. atRow: the first source row not known to be committed.
  bool FailOver(bool commitInDoubt, int64_t atRow, bool& committed);
  // Whether the open transaction's rows are on the server con reaches;
  // nullopt when that cannot be told.
  std::optional<bool> PendingCommitted(MySqlConnection& con);
  // Row by row: the same for the row in flight (batch_'s one row).
  std::optional<bool> RowInFlightStored(MySqlConnection& con);
  // With a host list: what tells after a failover whether the rows in
  // flight arrived (keyFields_, rowsBefore_, strict_).
  void ReadFailOverWitnesses();
  // Moves the open transaction's counts into the report.
  void Adopt();
  // Commits the open transaction and moves its counts into the report.
  void CommitPending();
  void DropPending();
  // After a refused row: commits the rows before it; a refused commit loses
  // them, and the copy ends at the first row after the last commit.
  void EndAfterRefusal(int64_t firstUncommittedRow);
  // Waits before a replay; the pause doubles with each attempt.
  void BackOff(int attempt);
  MySqlStatement& InsertFor(int rows);
  // Whether rows go as arrays: the options and the server take them and the
  // table does not number its rows (asked once per table).
  bool TakesArrays();
  // The one-row INSERT run over arrays of rows; null where TakesArrays is not.
  MySqlStatement* ArrayInsert();
  // Whether the table has an AUTO_INCREMENT column: the server reserves its
  // numbers for an array of rows in growing blocks and leaves the unused
  // ones out, where one statement per row or a multi-row INSERT numbers the
  // rows without gaps.
  bool NumbersItsRows();
  // The table's columns as information_schema describes them, read once;
  // null when they could not be read.
  const std::vector<TableColumn>* DescribeTable();
  void CutShort(int64_t row, unsigned native, const std::string& message);
  bool StopRaised() const { return options_.Stop && options_.Stop->Raised(); }
  void Stop(int64_t row);

  MySqlConnection* con_;  // the table's connection, or the one it failed over to
  RecordSet& rs_;
  std::string table_;
  TransferOptions options_;
  Progress& progress_;
  TransferReport& report_;
  LaneOpener openLane_;
  LaneOpener reconnect_;
  std::unique_ptr<MySqlConnection> replacement_;
  int failovers_ = 0;
  // The source fields of a unique key the source fills wholly; the table's
  // rows before the copy, when it has no such key (-1: not counted).
  std::vector<int> keyFields_;
  int64_t rowsBefore_ = -1;
  int pendingWitness_ = -1;  // a batch row the open transaction inserted anew
  // Row by row under Update: the row in flight met a row the table held, so
  // whether its update arrived cannot be told; it is sent again.
  bool flightOnHeldRow_ = false;
  bool strict_ = true;  // the session's sql_mode refuses what it would change
  bool rowByRow_ = false;

  int fields_ = 0;
  std::vector<std::string> columns_;
  RowBatch batch_;
  std::map<int, std::unique_ptr<MySqlStatement>> inserts_;
  std::unique_ptr<MySqlStatement> arrayInsert_;
  std::optional<bool> numbersRows_;  // NumbersItsRows, once asked
  std::optional<std::vector<TableColumn>> described_;
  // Fast mode: counts of the open transaction, moved into the report on commit.
  int64_t pendingStored_ = 0;
  int64_t pendingDuplicates_ = 0;
  int64_t pendingWarnings_ = 0;
  int64_t pendingUpdated_ = 0;
  int64_t pendingUnchanged_ = 0;
  std::string pendingFirstWarning_;
  int64_t pendingFirstWarningRow_ = 0;
  std::vector<int64_t> pendingDuplicateRows_;
  int64_t pendingBytes_ = 0;
  // The source row of report_.FirstWarning, and the rows skipped as
  // duplicates since the caller last cleared them.
  int64_t firstWarningRow_ = 0;
  std::vector<int64_t> duplicateRows_;

  // Limits of the server, read before the copy.
  bool cluster_ = false;
  int rowsPerStatement_ = 0;
  int64_t rowsPerCommit_ = 0;
  size_t maxStatementBytes_ = 1u << 20;
  size_t maxCommitBytes_ = 0;
};

}  // namespace tabulift
