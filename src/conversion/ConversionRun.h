#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/Progress.h"
#include "common/StopRequest.h"
#include "conversion/ConversionOutcome.h"
#include "conversion/TableSelection.h"
#include "mysql/dump/MySqlScript.h"
#include "mysql/server/MySqlDatabase.h"
#include "mysql/server/TransferReport.h"

namespace tabulift {

// What a front-end hands over to start a conversion: the chosen tables in
// the order to convert them, and where they go.
struct ConversionRequest {
  std::vector<ChosenTable> tables;
  PlanOptions plan;  // for every table, beside each table's own choices

  // The server (through serverDb, which must outlive the run), else the dump file.
  bool toServer = true;
  MySqlDatabase* serverDb = nullptr;
  TransferOptions options;  // its Stop is the run's own

  // The file the tables are read from; a dump never replaces it (its name,
  // a hard or a symbolic link to it): the run refuses before writing.
  std::string sourceFile;

  std::string ScriptFileName;
  std::string DatabaseName;  // as typed, not trimmed
  bool CreateDatabaseStatement = false;
  bool CreateTableStatement = false;
  DumpLayout Layout;  // multi-row statements, transactions, parts; default: one row per statement

  // Raised (from any thread) to stop the run after the row or batch in
  // hand; tables and rows done before stay. Null: the run is never stopped.
  const StopRequest* stop = nullptr;
};

// The one conversion both front-ends start: the chosen tables in order, each
// from its own record set, into the server one table at a time or into one
// dump file, moving the overall bar (the writers move the table bar). A
// chosen table its source could not read fails on its own and the run goes
// on. A failure that a destination passes up ends the run where it happens,
// and a raised stop request ends it after the row or batch in hand; what was
// stored before stays, and a dump's lines stay beside the dump file. Every way a run ends is told by the outcome: no
// front-end loops over tables or judges what arrived.
class ConversionRun {
 public:
  // Told of each table once its result is final, in the request's order;
  // every table is told, also the ones the run never reached.
  using TableListener = std::function<void(const TableResult&)>;

  explicit ConversionRun(ConversionRequest request) : request_(std::move(request)) {}

  // Runs the whole conversion; a failure ends up in the outcome, not thrown.
  // Safe to call off the window's thread: it touches no widget.
  ConversionOutcome Run(Progress& progress, const TableListener& listener = {});

 private:
  void ToServer(Progress& progress, ConversionOutcome& outcome, const std::function<void()>& tell);
  void ToDump(Progress& progress, ConversionOutcome& outcome);
  // Puts each table's plan in place and reads the tables whose plan needs it
  // once; false (the outcome told why) when a table's plan is refused.
  bool ApplyPlans(ConversionOutcome& outcome);
  // Merge or Update: a column mapped to a column its existing table does not
  // have ends the run before any table is written (throws Error).
  void RefuseUnknownMapTargets() const;
  bool StopRaised() const { return request_.stop && request_.stop->Raised(); }

  ConversionRequest request_;
};

}  // namespace tabulift
