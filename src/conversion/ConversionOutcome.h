#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "mysql/server/TransferReport.h"

namespace tabulift {

// How completely a table, or a whole run, arrived; the one rule that both
// front-ends judge a run by. Ordered from best to worst.
enum class Arrival {
  Whole,       // every source row stored, unchanged
  Accounted,   // every source row stored unchanged or, merging, skipped as a
               // duplicate key; values that did not fit a chosen type stored
               // as NULL when the user chose so
  Changed,     // every row accounted for, but the server changed or cut
               // values as it stored them (warnings outside strict mode)
  Incomplete,  // rows missing or in doubt: the table skipped, kept, cut
               // short, stopped, failed or never reached
};

// One chosen table at the end of a run.
struct TableResult {
  enum class State {
    Ended,         // written (dump) or transferred (server, see `report`)
    Stopped,       // the run stopped at it: it keeps the rows done before
                   // the stop, none when the stop came before it began
    Failed,        // the failure that ended the run happened here, or the
                   // source could not read the table (the run went on)
    NotAttempted,  // the run ended before it
  };

  std::string source;  // display name of the source table
  std::string target;  // the MySQL table name as chosen
  State state = State::NotAttempted;
  // Server route, Ended or Stopped once begun: what the server holds.
  std::optional<TransferReport> report;
  std::string failure;  // Failed: why
  // Values that did not fit the type chosen for their column, stored as
  // NULL (a plan that converts what fits).
  int64_t nulledValues = 0;

  Arrival Judged() const;
  // The line a front-end shows for the table (server route): what happened
  // to it, rows stored of the source's rows, duplicates skipped, server
  // warnings, where it was cut short or stopped and the server's reason; a
  // failed table with its failure, a table never reached as such.
  std::string Line() const;
};

// How a run ended, and what the user is told about it. The tables are the
// request's, in its order, each with its own result.
struct ConversionOutcome {
  static constexpr const char* kCompleted = "Transfer completed successfully!";

  bool toServer = true;
  std::vector<TableResult> tables;
  // The description of the failure that ended the run.
  std::optional<std::string> failure;
  // A stop request ended the run before its last table was done.
  bool stopped = false;
  // A dump: its file, and where the lines of an unfinished one are (empty
  // when finished or when no file was made).
  std::string dumpFile;
  std::string keptLines;
  // The files written, in loading order: more than one when split into parts.
  std::vector<std::string> dumpFiles;

  // The worst arrival of any table; Incomplete after a failure or a stop.
  Arrival Judged() const;
  // Every table stored whole: nothing skipped, refused, left out or changed.
  bool Whole() const { return Judged() == Arrival::Whole; }
  // The one message that ends the run in the wizard: the completion message
  // when the run was whole (with the lines of tables updated or warned
  // about); else a line per table (server route), after the
  // failure's description when a failure ended the run, or after the word
  // that the run was stopped; an unfinished dump says where its lines are.
  std::string Message() const;
  // What the user should know of a run even when it was whole: a merge or
  // update into a table without a primary or unique key, which a second run
  // would fill again. One line per such table.
  std::vector<std::string> Warnings() const;
  // Information when whole without warnings, warning when there are some,
  // when tables were not stored whole or the run was stopped, no icon for a
  // failure (it is shown as its description, as elsewhere).
  MessageIcon Icon() const;
};

}  // namespace tabulift
