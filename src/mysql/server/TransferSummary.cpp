/*
 * Builds the one-line messages that tell the user how each table transfer ended, each starting
 * with the same heading of target table and source name. TransferSummary reads a TransferReport,
 * while the failed and not-attempted lines take only names and trim the target themselves.
 * StoredWhole answers, from the same report, whether every source row arrived unchanged.
 */
#include "mysql/server/TransferSummary.h"

#include "common/Trimmed.h"

namespace tabulift {

namespace {

// Picks the word by exact count: 1 gives "1 row", while 0 and 2 give "0 rows" and "2 rows".
std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Heading(const std::string& source, const std::string& table) {
  return "`" + table + "` (from " + source + "): ";
}

}  // namespace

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
    case TableAction::Skipped:
      line += "SKIPPED";
      break;
  }
  // A skipped table stored nothing, so its counts are left out; its server error, if any, is still
  // appended below.
  if (r.Action != TableAction::Skipped) {
    line += ", " + Plural(r.RowsStored, "row", "rows") + " of " + std::to_string(r.SourceRows) + " stored";
    if (r.DuplicatesSkipped > 0) line += ", " + Plural(r.DuplicatesSkipped, "duplicate", "duplicates") + " skipped";
    if (r.Warnings > 0) line += ", " + Plural(r.Warnings, "warning", "warnings") + " from the server";
    if (r.CutShort) line += "; CUT SHORT at source row " + std::to_string(r.StoppedAtRow);
  }
  if (r.ServerError != 0) line += ": server error " + std::to_string(r.ServerError) + ": " + r.ServerMessage;
  if (!r.FastModeNote.empty()) line += " (" + r.FastModeNote + ")";
  return line;
}

std::string TransferFailedSummary(const std::string& source, const std::string& target, const std::string& reason) {
  std::string line = Heading(source, std::string(Trimmed(target))) + "FAILED";
  if (!reason.empty()) line += ": " + reason;
  return line;
}

std::string TransferNotAttemptedSummary(const std::string& source, const std::string& target) {
  return Heading(source, std::string(Trimmed(target))) + "not attempted";
}

// Example: 10 of 10 rows stored with one server warning is not whole, and neither is a table with
// 9 stored and 1 skipped as a duplicate.
bool StoredWhole(const TransferReport& r) {
  return r.Action != TableAction::Skipped && !r.CutShort && r.RowsStored == r.SourceRows && r.Warnings == 0;
}

}  // namespace tabulift
