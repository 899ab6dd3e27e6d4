#include "conversion/ConversionRun.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "common/MySqlNames.h"
#include "common/OutputFile.h"
#include "conversion/PlannedRecordSet.h"
#include "mysql/dialect/SqlName.h"
#include "mysql/dump/MySqlScript.h"

namespace tabulift {

namespace {

// Passes everything on and remembers the overall bar's maximum, which the
// dump writer sets for itself.
class OverallTracker : public Progress {
 public:
  explicit OverallTracker(Progress& bars) : bars_(bars) {}
  void SetOverallMaximum(int64_t v) override {
    overallMax = v;
    bars_.SetOverallMaximum(v + notWritten);
  }
  void SetOverallValue(int64_t v) override { bars_.SetOverallValue(v); }
  void SetTableMaximum(int64_t v) override { bars_.SetTableMaximum(v); }
  void SetTableValue(int64_t v) override { bars_.SetTableValue(v); }
  void SetTotalRows(int64_t v) override { bars_.SetTotalRows(v); }
  void BeginTable(const std::string& table, int64_t rows) override { bars_.BeginTable(table, rows); }

  int64_t overallMax = 0;
  // Tables the writer never sees (they failed before it): they keep the bar
  // short of full.
  int64_t notWritten = 0;

 private:
  Progress& bars_;
};

// The failure happened at the first table not done.
void Fail(ConversionOutcome& outcome, const std::string& description) {
  outcome.failure = description;
  for (TableResult& t : outcome.tables) {
    if (t.state != TableResult::State::NotAttempted) continue;
    t.state = TableResult::State::Failed;
    t.failure = description;
    return;
  }
}

// Two chosen tables whose targets name one MySQL table (after the name rule,
// compared as a server with lower_case_table_names 1 or 2 compares them)
// would overwrite or merge into each other: the later one is refused and
// the run ends before anything is written. False when the targets are apart.
std::string Label(const ChosenTable& t) {
  return "'" + t.source + "'" + (t.file.empty() ? "" : " (of " + t.file + ")");
}

bool RefuseCollision(const std::vector<ChosenTable>& tables, ConversionOutcome& outcome) {
  std::unordered_map<std::string, size_t> seen;
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::string table = TableName(tables[i].target);
    const auto [it, fresh] = seen.emplace(FoldedMySqlName(table), i);
    if (fresh) continue;
    const std::string why = "The tables " + Label(tables[it->second]) + " and " + Label(tables[i]) +
                            " would both be stored in table `" + table +
                            "`; choose another table name for one of them. Nothing was written.";
    outcome.failure = why;
    outcome.tables[i].state = TableResult::State::Failed;
    outcome.tables[i].failure = why;
    return true;
  }
  return false;
}

int64_t TotalRows(const std::vector<ChosenTable>& tables) {
  int64_t total = 0;
  for (const ChosenTable& t : tables)
    if (t.records) total += std::max<int64_t>(t.records->RecordCount(), 0);
  return total;
}

// A dump file, or the file that keeps an unfinished dump's lines, that is
// the source itself (by another name, or a link) would replace it.
void RefuseDumpOverSource(const ConversionRequest& request) {
  std::vector<std::string> sources;
  if (!request.sourceFile.empty()) sources.push_back(request.sourceFile);
  for (const ChosenTable& t : request.tables)
    if (!t.file.empty() && t.file != "-") sources.push_back(t.file);
  for (const std::string& source : sources) {
    for (const std::string& name : {request.ScriptFileName, IncompleteName(request.ScriptFileName)}) {
      if (SameFile(name, source))
        throw Error(error_kind::InvalidArgument, "Tabulift",
                    "The dump file '" + name + "' is the source file '" + source +
                        "' itself; choose another name for the dump file. Nothing was written.");
    }
  }
}

// The reason a chosen table was not read, as the source gave it.
std::string Unreadable(const ChosenTable& t) {
  return t.unreadable.empty() ? "The table '" + t.source + "' has not been read from the source." : t.unreadable;
}

// Never raised: a run started without a stop request.
const StopRequest kNeverStopped;

}  // namespace

ConversionOutcome ConversionRun::Run(Progress& progress, const TableListener& listener) {
  ConversionOutcome outcome;
  outcome.toServer = request_.toServer;
  for (const ChosenTable& t : request_.tables) {
    TableResult& result = outcome.tables.emplace_back();
    result.source = t.source;
    result.target = t.target;
  }
  size_t told = 0;
  // Tells the listener of the tables up to the first one not done, or of all
  // once the run is over, each once.
  auto tell = [&](bool runOver) {
    for (; told < outcome.tables.size(); ++told) {
      if (!runOver && outcome.tables[told].state == TableResult::State::NotAttempted) break;
      if (listener) listener(outcome.tables[told]);
    }
  };
  if (RefuseCollision(request_.tables, outcome) || !ApplyPlans(outcome)) {
    tell(true);
    return outcome;
  }
  try {
    if (request_.toServer)
      ToServer(progress, outcome, [&] { tell(false); });
    else
      ToDump(progress, outcome);
  } catch (const Error& e) {
    Fail(outcome, e.Description());
  } catch (const std::exception& e) {
    Fail(outcome, e.what());
  }
  tell(true);
  return outcome;
}

bool ConversionRun::ApplyPlans(ConversionOutcome& outcome) {
  const ColumnFlavour flavour = request_.toServer ? ColumnFlavour::Server : ColumnFlavour::Dump;
  for (size_t i = 0; i < request_.tables.size(); ++i) {
    ChosenTable& t = request_.tables[i];
    if (!t.records) continue;
    try {
      const TablePlan plan = MakeTablePlan(t.source, *t.records, t.choices, request_.plan, flavour);
      if (plan.Default()) continue;
      auto planned = std::make_shared<PlannedRecordSet>(t.source, t.records, plan);
      if (plan.NeedsCheck()) outcome.tables[i].nulledValues = planned->Check();
      t.records = std::move(planned);
    } catch (const std::exception& e) {
      const Error* error = dynamic_cast<const Error*>(&e);
      const std::string why = error ? error->Description() : std::string(e.what());
      outcome.failure = why;
      outcome.tables[i].state = TableResult::State::Failed;
      outcome.tables[i].failure = why;
      return false;
    }
  }
  return true;
}

void ConversionRun::RefuseUnknownMapTargets() const {
  if (request_.options.IfExists == ExistingTable::Overwrite) return;
  for (const ChosenTable& t : request_.tables) {
    if (t.choices.map.empty() || !t.records) continue;
    const auto columns = request_.serverDb->TableColumns(t.target);
    if (!columns) continue;  // created from the plan, whose names the map gave
    std::vector<std::string> folded;
    for (const std::string& c : *columns) folded.push_back(FoldedMySqlName(c));
    for (const auto& [source, target] : t.choices.map) {
      if (target.empty() || std::find(folded.begin(), folded.end(), FoldedMySqlName(target)) != folded.end()) continue;
      std::string known;
      for (const std::string& c : *columns) known += (known.empty() ? "" : ", ") + QuotedName(c);
      throw Error(error_kind::ItemNotFound, "Tabulift",
                  "The column '" + source + "' of '" + t.source + "' is mapped to `" + target + "`, which table " +
                      QuotedName(TableName(t.target)) + " does not have; its columns are " + known +
                      ". Nothing was written.");
    }
  }
}

void ConversionRun::ToServer(Progress& progress, ConversionOutcome& outcome, const std::function<void()>& tell) {
  if (!request_.serverDb)
    throw Error(error_kind::NotConnected, "Tabulift", "There is no connection to a MySQL server.");
  TransferOptions options = request_.options;
  options.Stop = request_.stop;
  RefuseUnknownMapTargets();
  progress.SetTotalRows(TotalRows(request_.tables));
  progress.SetOverallMaximum(static_cast<int64_t>(request_.tables.size()));
  progress.SetOverallValue(0);
  // Counts the tables that arrived: a table skipped, kept or cut short
  // leaves the bar short of full.
  int64_t overall = 0;
  for (size_t i = 0; i < request_.tables.size(); ++i) {
    TableResult& result = outcome.tables[i];
    if (StopRaised()) {
      result.state = TableResult::State::Stopped;
      outcome.stopped = true;
      return;
    }
    const ChosenTable& chosen = request_.tables[i];
    if (!chosen.records) {
      result.state = TableResult::State::Failed;
      result.failure = Unreadable(chosen);
      tell();
      continue;
    }
    // Columns mapped by hand are placed by name, the others with them.
    options.MergeByName = chosen.namedColumns || !chosen.choices.map.empty();
    progress.BeginTable(TableName(chosen.target), chosen.records->RecordCount());
    result.report = request_.serverDb->TransferData(*chosen.records, chosen.target, options, progress);
    if (result.report->Stopped) {
      result.state = TableResult::State::Stopped;
      outcome.stopped = true;
      return;
    }
    result.state = TableResult::State::Ended;
    tell();
    if (result.Judged() != Arrival::Incomplete) progress.SetOverallValue(++overall);
  }
}

void ConversionRun::ToDump(Progress& progress, ConversionOutcome& outcome) {
  outcome.dumpFile = request_.ScriptFileName;
  RefuseDumpOverSource(request_);
  OverallTracker bars(progress);
  bars.SetTotalRows(TotalRows(request_.tables));
  bars.SetOverallMaximum(1);
  bars.SetOverallValue(0);

  MySqlScript script;
  script.ScriptFileName = request_.ScriptFileName;
  script.DatabaseName = request_.DatabaseName;
  script.CreateDatabaseStatement = request_.CreateDatabaseStatement;
  script.CreateTableStatement = request_.CreateTableStatement;
  script.Layout = request_.Layout;
  // The tables the source could not read fail on their own; the dump holds
  // the others. `written[k]` is the outcome's index of the dump's table k.
  std::vector<ScriptTable> tables;
  std::vector<size_t> written;
  for (size_t i = 0; i < request_.tables.size(); ++i) {
    const ChosenTable& t = request_.tables[i];
    if (t.records) {
      tables.push_back({t.source, t.target, t.records.get()});
      written.push_back(i);
    } else {
      outcome.tables[i].state = TableResult::State::Failed;
      outcome.tables[i].failure = Unreadable(t);
      ++bars.notWritten;
    }
  }
  // The tables before the one where the dump ended were written whole.
  auto markWritten = [&] {
    for (size_t k = 0; k < script.TablesWritten(); ++k) outcome.tables[written[k]].state = TableResult::State::Ended;
  };
  bool finished = false;
  try {
    finished = script.WriteScript(tables, bars, request_.stop ? *request_.stop : kNeverStopped);
  } catch (...) {
    markWritten();
    outcome.keptLines = script.KeptLines();
    outcome.dumpFiles = script.FilesWritten();
    throw;
  }
  markWritten();
  outcome.dumpFiles = script.FilesWritten();
  if (!finished) {
    outcome.stopped = true;
    outcome.keptLines = script.KeptLines();
    outcome.tables[written[script.TablesWritten()]].state = TableResult::State::Stopped;
    return;
  }
  // The writer counts tables on the bar; a finished dump shows it full.
  bars.SetOverallValue(bars.overallMax);
}

}  // namespace tabulift
