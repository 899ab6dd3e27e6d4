#pragma once

#include <cstdint>
#include <string>

#include "common/StopRequest.h"

namespace tabulift {

// What to do when the target table exists already: replace it, append the
// rows (a row whose key is there already is skipped), or append them and
// update the rows whose key is there already with the source's values.
enum class ExistingTable { Overwrite, Merge, Update };

// Fast mode's connections per table when not asked for. Measured on 2 cores
// shared by client and server (bench/cluster_load_bench.sh): on one server
// two connections took 0.79 to 1.08 of one's time, no clear gain; on a
// 3-node cluster, where each connection goes to another node of a host
// list, 0.80 to 0.94 in four runs of five.
constexpr int kDefaultJobs = 1;
constexpr int kDefaultClusterJobs = 2;

struct TransferOptions {
  ExistingTable IfExists = ExistingTable::Overwrite;
  // Rows in multi-row statements inside transactions instead of one
  // autocommitted statement per row; ends in the same state.
  bool Fast = false;
  // Fast mode tuning; 0 takes the defaults.
  int FastRowsPerStatement = 0;
  int FastRowsPerCommit = 0;
  // Fast mode on a server that takes it: each statement's rows go as arrays
  // of values for a one-row INSERT, run by the server row after row in one
  // round trip (less work for the server than a multi-row INSERT); false
  // sends multi-row INSERTs. Either ends in the same state.
  bool ArrayBinding = true;
  // Fast mode: connections one table's rows are split over; 0 takes the
  // default (kDefaultJobs, on a cluster kDefaultClusterJobs). The table and
  // the report end as with one.
  int Jobs = 0;
  // Replays of a batch (fast) or row after a transient refusal (deadlock,
  // lock wait timeout, a cluster node not ready), with a growing pause
  // between them, before the table is cut short.
  int RetryLimit = 6;
  // Merge: the source's fields go to the table's columns of the same name
  // (compared as MySQL compares column names), for names from a header row;
  // else by position, for generated names F1..Fn.
  bool MergeByName = false;
  // Looked at between rows (row by row) or batches (fast); once raised, the
  // copy commits what it has sent and ends. Null: never stopped.
  const StopRequest* Stop = nullptr;
};

// What happened to the table.
enum class TableAction {
  Created,      // new table, filled
  Overwritten,  // the existing table was dropped, created anew and filled
  Merged,       // the rows were appended to the existing table
  Updated,      // the rows were appended to the existing table, or updated
                // there where their key was already
  Skipped,      // the table statement was refused, or the merge could not
                // place the source's columns; nothing stored
  Kept,         // Overwrite: the new table did not arrive whole, so it was
                // removed and the existing table kept as it was
};

// The outcome of one table transfer, so that a caller can tell the user
// whether every row arrived.
struct TransferReport {
  std::string Table;  // the trimmed target table name
  TableAction Action = TableAction::Skipped;
  int64_t SourceRows = 0;  // rows in the source record set
  int64_t RowsStored = 0;  // rows the server holds from this transfer
  // Update: of RowsStored, the rows whose key was there and whose values
  // changed it, and those whose key was there with the same values already;
  // the rest were inserted.
  int64_t RowsUpdated = 0;
  int64_t RowsUnchanged = 0;
  int64_t DuplicatesSkipped = 0;  // rows refused as duplicate keys in Merge
  int64_t Warnings = 0;           // server warnings on stored rows (values changed)
  std::string FirstWarning;       // the text of the first of them
  // Rows sent when the connection dropped: the server may or may not hold
  // them. Counted neither as stored nor as not stored.
  int64_t RowsInDoubt = 0;
  bool CutShort = false;  // a refused row (or target) ended the copy
  bool Stopped = false;   // a raised stop request ended the copy
  // 1-based source row where the copy ended: every row before it was stored
  // or skipped as a duplicate, none after it was stored, and it itself was
  // not stored unless RowsInDoubt says it may have been. 0 when the copy was
  // neither cut short nor stopped.
  int64_t StoppedAtRow = 0;
  // Fast mode over several connections: rows after StoppedAtRow stored all
  // the same, by connections that had committed them before another one's
  // commit failed for good.
  int64_t RowsStoredPastStop = 0;
  unsigned ServerError = 0;   // native error when Skipped or CutShort
  std::string ServerMessage;  // its text
  std::string Refusal;        // why a table was skipped without a server error
  // A host list: where the copy lost its server and went on through another.
  std::string FailoverNote;
  int64_t Retries = 0;  // batches or rows sent again after a transient refusal
  // Destination is a Galera cluster: what the user must know about this
  // table there (an engine the cluster does not replicate, no primary key).
  std::string ClusterNote;
  bool NotReplicated = false;  // the rows are on the connected node only
  // Merge or Update into a table without a primary or unique key: nothing
  // tells a row already there from a new one, so a second run stores every
  // row again.
  bool NoUniqueKey = false;
  bool FastModeUsed = false;  // false also when fast mode was asked for but the
                              // table cannot roll back (see FastModeNote)
  std::string FastModeNote;
  int Connections = 0;  // fast mode: the connections the rows were split over at the start

  // Every source row was stored, unchanged: none skipped, refused, in doubt
  // or changed by the server.
  bool Whole() const { return Complete() && RowsStored == SourceRows && Warnings == 0; }
  // Every source row was stored or skipped as a duplicate under Merge.
  bool Complete() const {
    return Action != TableAction::Skipped && Action != TableAction::Kept && !CutShort && !Stopped && RowsInDoubt == 0 &&
           RowsStored + DuplicatesSkipped == SourceRows;
  }
};

}  // namespace tabulift
