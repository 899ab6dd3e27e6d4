#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "common/Progress.h"
#include "mysql/server/MySqlDatabase.h"
#include "mysql/server/TransferReport.h"
#include "records/RecordSet.h"

namespace tabulift {

// What "Start Conversion" hands over, gathered from the pages before the run.
struct ConversionRequest {
  // One chosen table, in sheet map order: its display name, its MySQL table
  // name as the map holds it, and the element of `rs` of its own source table.
  struct Entry {
    std::string key;
    std::string target;
    size_t index = 0;
  };

  RecordSetArray rs;
  std::vector<Entry> entries;

  // Exactly "MySQL" on the source page: the server, else the dump file.
  bool toServer = true;
  MySqlDatabase* serverDb = nullptr;
  TransferOptions options;

  std::string ScriptFileName;
  std::string DatabaseName;  // as typed, not trimmed
  bool CreateDatabaseStatement = false;
  bool CreateTableStatement = false;
};

// How a run ended, and what the user is told about it.
struct ConversionOutcome {
  static constexpr const char* kCompleted = "Transfer completed successfully!";

  bool toServer = true;
  std::vector<ConversionRequest::Entry> entries;
  // Server: one report per table transferred, in map order.
  std::vector<TransferReport> reports;
  // The description of the failure that stopped the run.
  std::optional<std::string> failure;

  // Every table stored whole: nothing skipped, refused, left out or changed.
  bool Whole() const;
  // The one message that ends the run: the completion message when the run
  // was whole; else a line per table (rows stored, duplicates skipped, what
  // was skipped or cut short and the server's reason), after the failure's
  // description when a failure stopped the run.
  std::string Message() const;
  // Information when whole, warning when tables were not stored whole, no
  // icon for a failure (it is shown as its description, as elsewhere).
  MessageIcon Icon() const;
};

// The conversion behind "Start Conversion": the chosen tables in map order,
// each from its own source table, into the server one table at a time or
// into one dump file, moving the overall bar (the writers move the table
// bar). A failure that a destination passes up stops the run where it
// happens; what was stored before stays stored.
class ConversionRun {
 public:
  explicit ConversionRun(ConversionRequest request) : request_(std::move(request)) {}

  // Runs the whole conversion; a failure ends up in the outcome, not thrown.
  // Safe to call off the window's thread: it touches no widget.
  ConversionOutcome Run(Progress& progress);

 private:
  void ToServer(Progress& progress, ConversionOutcome& outcome);
  void ToDump(Progress& progress);

  ConversionRequest request_;
};

}  // namespace tabulift
