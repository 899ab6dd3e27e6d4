#include "conversion/ConversionRun.h"

#include <exception>

#include "common/Error.h"
#include "common/ErrorKinds.h"
#include "common/SheetMap.h"
#include "mysql/dump/MySqlScript.h"
#include "mysql/server/TransferSummary.h"

namespace tabulift {

namespace {

// Passes everything on and remembers the overall bar's maximum, which the
// dump writer sets for itself.
class OverallTracker : public Progress {
 public:
  explicit OverallTracker(Progress& bars) : bars_(bars) {}
  void SetOverallMaximum(int64_t v) override {
    overallMax = v;
    bars_.SetOverallMaximum(v);
  }
  void SetOverallValue(int64_t v) override { bars_.SetOverallValue(v); }
  void SetTableMaximum(int64_t v) override { bars_.SetTableMaximum(v); }
  void SetTableValue(int64_t v) override { bars_.SetTableValue(v); }

  int64_t overallMax = 0;

 private:
  Progress& bars_;
};

RecordSet& RecordSetOf(const RecordSetArray& rs, const ConversionRequest::Entry& entry) {
  if (entry.index >= rs.size() || !rs[entry.index])
    throw Error(error_kind::OutOfRange, "Tabulift", "The table '" + entry.key + "' has not been read from the source.");
  return *rs[entry.index];
}

}  // namespace

ConversionOutcome ConversionRun::Run(Progress& progress) {
  ConversionOutcome outcome;
  outcome.toServer = request_.toServer;
  outcome.entries = request_.entries;
  try {
    if (request_.toServer)
      ToServer(progress, outcome);
    else
      ToDump(progress);
  } catch (const Error& e) {
    outcome.failure = e.Description();
  } catch (const std::exception& e) {
    outcome.failure = e.what();
  }
  return outcome;
}

void ConversionRun::ToServer(Progress& progress, ConversionOutcome& outcome) {
  if (!request_.serverDb)
    throw Error(error_kind::NotConnected, "Tabulift", "There is no connection to a MySQL server.");
  progress.SetOverallMaximum(static_cast<int64_t>(request_.entries.size()));
  progress.SetOverallValue(0);
  int64_t overall = 0;
  for (const ConversionRequest::Entry& entry : request_.entries) {
    RecordSet& rs = RecordSetOf(request_.rs, entry);
    outcome.reports.push_back(request_.serverDb->TransferData(rs, entry.target, request_.options, progress));
    progress.SetOverallValue(++overall);
  }
}

void ConversionRun::ToDump(Progress& progress) {
  OverallTracker bars(progress);
  bars.SetOverallMaximum(1);
  bars.SetOverallValue(0);

  MySqlScript script;
  script.ScriptFileName = request_.ScriptFileName;
  script.DatabaseName = request_.DatabaseName;
  script.CreateDatabaseStatement = request_.CreateDatabaseStatement;
  script.CreateTableStatement = request_.CreateTableStatement;
  SheetMap map;
  for (const ConversionRequest::Entry& entry : request_.entries) map.Add(entry.key, entry.target);
  script.GenerateScriptFile(
      request_.rs, map,
      [this](const std::string& key) -> size_t {
        for (const ConversionRequest::Entry& entry : request_.entries) {
          if (entry.key == key) return entry.index;
        }
        return request_.rs.size();  // the writer reports a table it cannot find
      },
      bars);
  // The writer counts tables on the bar; a finished dump shows it full.
  bars.SetOverallValue(bars.overallMax);
}

bool ConversionOutcome::Whole() const {
  if (failure) return false;
  for (const TransferReport& r : reports) {
    if (!StoredWhole(r)) return false;
  }
  return true;
}

std::string ConversionOutcome::Message() const {
  if (Whole()) return kCompleted;
  std::string lines;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!lines.empty()) lines += "\n";
    if (i < reports.size())
      lines += TransferSummary(entries[i].key, reports[i]);
    else if (i == reports.size() && failure)
      lines += TransferFailedSummary(entries[i].key, entries[i].target, "");
    else
      lines += TransferNotAttemptedSummary(entries[i].key, entries[i].target);
  }
  if (failure) {
    // A dump is one file, not table by table; one table needs no list.
    if (!toServer || entries.size() < 2) return *failure;
    return *failure + "\n\n" + lines;
  }
  return "The conversion has ended, but not every table was stored whole:\n\n" + lines;
}

MessageIcon ConversionOutcome::Icon() const {
  if (Whole()) return MessageIcon::Information;
  return failure ? MessageIcon::None : MessageIcon::Warning;
}

}  // namespace tabulift
