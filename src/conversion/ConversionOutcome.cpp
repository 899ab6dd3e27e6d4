/*
 * Turns each chosen table's end state into a verdict and a line of text, then the whole run into
 * one verdict, message and icon. Summary picks the line by state; for a server table it hands over
 * to TransferSummary, which spells out the report. TableResult::Judged ranks a table, and
 * ConversionOutcome::Judged takes the worst rank of all tables. Message, Warnings and Icon all
 * build on that verdict and on WarnNoKey.
 */
#include "conversion/ConversionOutcome.h"

#include <algorithm>

#include "mysql/dialect/SqlName.h"

namespace tabulift {

namespace {

// Only n == 1 takes the singular: Plural(1, "row", "rows") gives "1 row", while 0 gives "0 rows".
std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Rows were added to a table that cannot tell them from rows already there.
bool WarnNoKey(const TransferReport& r) {
  // Only a merge or an update adds to rows already there; a created or overwritten table starts
  // empty, so it never gets this warning.
  return r.NoUniqueKey && (r.Action == TableAction::Merged || r.Action == TableAction::Updated);
}

std::string NoKeyWarning() {
  return "WARNING: the table has no primary or unique key, so a second run stores every row again";
}

// Target names are shown as the table is named.
std::string Heading(const std::string& source, const std::string& table) {
  return "`" + table + "` (from " + source + "): ";
}

std::string TransferSummary(const std::string& source, const TransferReport& r) {
  std::string line = Heading(source, r.Table);
  switch (r.Action) {
    case TableAction::Created:
      line += "created";
      break;
    case TableAction::Overwritten:
      line += "overwritten";
      break;
    case TableAction::Merged:
      line += "merged";
      break;
    case TableAction::Updated:
      line += "updated";
      break;
    case TableAction::Skipped:
      line += "SKIPPED";
      break;
    case TableAction::Kept:
      line += "NOT OVERWRITTEN, the existing table kept as it was";
      break;
  }
  // A skipped table gets no counts, notes or stop details. A kept table gets no row counts, but
  // still gets warnings, retries and notes.
  if (r.Action != TableAction::Skipped) {
    if (r.Action != TableAction::Kept) {
      line += ", " + Plural(r.RowsStored, "row", "rows") + " of " + std::to_string(r.SourceRows) + " stored";
      if (r.RowsInDoubt > 0) line += ", " + std::to_string(r.RowsInDoubt) + " unknown (the connection was lost)";
      if (r.DuplicatesSkipped > 0) line += ", " + Plural(r.DuplicatesSkipped, "duplicate", "duplicates") + " skipped";
      // Inserted rows are not counted on their own but derived: with 10 rows stored, 3 updated and
      // 2 unchanged, the line reads "(5 inserted, 3 updated, 2 unchanged)".
      if (r.Action == TableAction::Updated)
        line += " (" + std::to_string(r.RowsStored - r.RowsUpdated - r.RowsUnchanged) + " inserted, " +
                std::to_string(r.RowsUpdated) + " updated, " + std::to_string(r.RowsUnchanged) + " unchanged)";
    }
    if (r.Warnings > 0) {
      line += ", " + Plural(r.Warnings, "warning", "warnings") + " from the server";
      if (!r.FirstWarning.empty()) line += " (first: " + r.FirstWarning + ")";
    }
    if (r.Retries > 0) line += ", " + Plural(r.Retries, "retry", "retries") + " after transient refusals";
    if (!r.FailoverNote.empty()) line += "; " + r.FailoverNote;
    // CutShort and Stopped share StoppedAtRow: cut short names the row where storing ended,
    // stopped names the first row never reached.
    if (r.CutShort) line += "; CUT SHORT at source row " + std::to_string(r.StoppedAtRow);
    if (r.CutShort && r.RowsStoredPastStop > 0)
      line += " (" + Plural(r.RowsStoredPastStop, "row", "rows") + " after it stored through other connections)";
    if (r.Stopped) line += "; STOPPED before source row " + std::to_string(r.StoppedAtRow);
  }
  // These notes are added whatever the action, skipped tables included, so a skip still carries
  // the server's reason.
  if (r.ServerError != 0) line += ": server error " + std::to_string(r.ServerError) + ": " + r.ServerMessage;
  if (!r.Refusal.empty()) line += ": " + r.Refusal;
  if (!r.FastModeNote.empty()) line += " (" + r.FastModeNote + ")";
  if (!r.ClusterNote.empty()) line += "; on the cluster: " + r.ClusterNote;
  if (WarnNoKey(r)) line += "; " + NoKeyWarning();
  return line;
}

std::string Nulled(const TableResult& t) {
  if (t.nulledValues == 0) return {};
  return ", " + Plural(t.nulledValues, "value", "values") + " that did not fit the column's type stored as NULL";
}

// `reason` empty: the failure is told elsewhere.
std::string Summary(const TableResult& t, const std::string& reason) {
  switch (t.state) {
    case TableResult::State::Ended:
      // Without a report this is a dump table, written whole. With one, it falls through to the
      // same report line a stopped table gets.
      if (!t.report) return Heading(t.source, TableName(t.target)) + "written" + Nulled(t);
      [[fallthrough]];
    case TableResult::State::Stopped:
      if (t.report) return TransferSummary(t.source, *t.report) + Nulled(t);
      // A stopped table without a report was stopped before it began, so it reads as not
      // attempted.
      break;
    case TableResult::State::Failed:
      return Heading(t.source, TableName(t.target)) + "FAILED" + (reason.empty() ? "" : ": " + reason);
    case TableResult::State::NotAttempted:
      break;
  }
  return Heading(t.source, TableName(t.target)) + "not attempted";
}

}  // namespace

// The checks run in order, and the first that applies decides. Only an Ended table can rank better
// than Incomplete. NULLed values count as Accounted, or as Changed with server warnings, but only
// when the report is complete or absent. Otherwise a whole report is Whole unless it carries a
// cluster note.
Arrival TableResult::Judged() const {
  if (state != State::Ended) return Arrival::Incomplete;
  // Stored as NULL because the user chose to: accounted for, and counted.
  if (nulledValues > 0 && (!report || report->Complete()))
    return report && report->Warnings > 0 ? Arrival::Changed : Arrival::Accounted;
  if (!report) return Arrival::Whole;  // a dump table is written whole or not at all
  // Rows on one node of a cluster are not on the cluster.
  if (report->NotReplicated) return Arrival::Incomplete;
  if (report->Whole()) return report->ClusterNote.empty() ? Arrival::Whole : Arrival::Accounted;
  if (!report->Complete()) return Arrival::Incomplete;
  return report->Warnings > 0 ? Arrival::Changed : Arrival::Accounted;
}

std::string TableResult::Line() const { return Summary(*this, failure); }

Arrival ConversionOutcome::Judged() const {
  // The enum runs from best to worst, so std::max keeps the worst. With no tables, the result
  // stays Whole.
  if (failure || stopped) return Arrival::Incomplete;
  Arrival worst = Arrival::Whole;
  for (const TableResult& t : tables) worst = std::max(worst, t.Judged());
  return worst;
}

std::vector<std::string> ConversionOutcome::Warnings() const {
  std::vector<std::string> warnings;
  for (const TableResult& t : tables) {
    if (t.report && WarnNoKey(*t.report)) warnings.push_back("`" + t.report->Table + "`: " + NoKeyWarning());
  }
  return warnings;
}

std::string ConversionOutcome::Message() const {
  if (Whole()) {
    // The counts of an update and the warning of a table without a key are
    // worth a line even when every row arrived.
    std::string notes;
    for (const TableResult& t : tables) {
      if (!t.report || (t.report->Action != TableAction::Updated && !WarnNoKey(*t.report))) continue;
      // The first note is set off from the completion text by a blank line, each later one by a
      // single newline.
      notes += (notes.empty() ? "\n\n" : "\n") + Summary(t, "");
    }
    return kCompleted + notes;
  }
  std::string lines;
  for (const TableResult& t : tables) {
    if (!lines.empty()) lines += "\n";
    // A table that failed on its own says why; the run's failure is told once.
    lines += Summary(t, failure && t.failure == *failure ? "" : t.failure);
  }
  // Where an unfinished dump's lines are, the dump file left as it was.
  const std::string kept = keptLines == dumpFile ? "the dump file holds the lines written before it."
                                                 : "the lines written before it are in '" + keptLines + "'; '" +
                                                       dumpFile + "' is as it was.";
  if (failure) {
    // A dump is one file, not table by table; one table needs no list.
    if (!toServer) return keptLines.empty() ? *failure : *failure + "\n\nThe conversion failed; " + kept;
    if (tables.size() < 2) return *failure;
    return *failure + "\n\n" + lines;
  }
  if (stopped) {
    if (!toServer) return "The conversion was stopped; " + kept;
    return "The conversion was stopped:\n\n" + lines;
  }
  const bool rowsWhole = std::all_of(tables.begin(), tables.end(), [](const TableResult& t) {
    return t.state == TableResult::State::Ended && (!t.report || t.report->Whole());
  });
  // The Accounted wording applies only when every table ended with every row stored. Every other
  // case, Changed included, takes the last message.
  if (rowsWhole && Judged() == Arrival::Accounted)
    return "The conversion has ended; every row was stored, with notes on the cluster:\n\n" + lines;
  return "The conversion has ended, but not every table was stored whole:\n\n" + lines;
}

MessageIcon ConversionOutcome::Icon() const {
  if (Whole()) return Warnings().empty() ? MessageIcon::Information : MessageIcon::Warning;
  // A failure shows no icon. Anything else that is not whole, such as a stop or a table short of
  // rows, shows a warning.
  return failure ? MessageIcon::None : MessageIcon::Warning;
}

}  // namespace tabulift
