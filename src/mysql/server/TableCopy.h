#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Progress.h"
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
// A raised stop request ends either copy before the next row or batch, with
// every row sent before it committed.
class TableCopy {
 public:
  TableCopy(MySqlConnection& con, RecordSet& rs, std::string table, const TransferOptions& options, Progress& progress,
            TransferReport& report);

  void Run();

 private:
  bool OpenTarget();
  // Merge by name: the table's column for each field, or the table skipped
  // with the names that have none.
  bool MatchColumnsByName();
  // Adds the last statement's warnings to count, and the first one's text
  // to first when it has none yet.
  void CountWarnings(int64_t& count, std::string& first);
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
  // Sends the rows of batch_, the first being source row firstRow, in
  // multi-row statements and commits; replays them after a transient
  // refusal. False when the copy ended (cut short or stopped).
  bool SendBatch(int64_t firstRow);
  // One multi-row statement for batch rows first..first+count-1; false when
  // a refused row ended the copy. Throws the errors that lose the transaction.
  bool SendStatement(int first, int count, int64_t firstRow);
  // Replays batch rows first..first+count-1 one at a time inside the open
  // transaction; false when a refused row ended the copy.
  bool ReplayRows(int first, int count, int64_t firstRow);
  // Commits the open transaction and moves its counts into the report.
  void CommitPending();
  void DropPending();
  // After a refused row: commits the rows before it; a refused commit loses
  // them, and the copy ends at the first row after the last commit.
  void EndAfterRefusal(int64_t firstUncommittedRow);
  // Waits before a replay; the pause doubles with each attempt.
  void BackOff(int attempt);
  MySqlStatement& InsertFor(int rows);
  void CutShort(int64_t row, unsigned native, const std::string& message);
  bool StopRaised() const { return options_.Stop && options_.Stop->Raised(); }
  void Stop(int64_t row);

  MySqlConnection& con_;
  RecordSet& rs_;
  std::string table_;
  TransferOptions options_;
  Progress& progress_;
  TransferReport& report_;

  int fields_ = 0;
  std::vector<std::string> columns_;
  RowBatch batch_;
  std::map<int, std::unique_ptr<MySqlStatement>> inserts_;
  // Fast mode: counts of the open transaction, moved into the report on commit.
  int64_t pendingStored_ = 0;
  int64_t pendingDuplicates_ = 0;
  int64_t pendingWarnings_ = 0;
  int64_t pendingUpdated_ = 0;
  int64_t pendingUnchanged_ = 0;
  std::string pendingFirstWarning_;
  int64_t pendingBytes_ = 0;

  // Limits of the server, read before the copy.
  bool cluster_ = false;
  int rowsPerStatement_ = 0;
  int64_t rowsPerCommit_ = 0;
  size_t maxStatementBytes_ = 1u << 20;
  size_t maxCommitBytes_ = 0;
};

}  // namespace tabulift
