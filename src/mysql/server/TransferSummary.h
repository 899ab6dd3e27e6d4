#pragma once

#include <string>

#include "mysql/server/TransferReport.h"

namespace tabulift {

// How the outcome of a table transfer is told to the user, one line per
// table, the same in every front-end. `source` is the display name of the
// source table; target names are shown trimmed, as the table was named.

// What happened to the table: created, overwritten, merged or skipped; rows
// stored of the source's rows; duplicates skipped; server warnings; where the
// copy was cut short; the server's reason for a skipped or cut-short table.
std::string TransferSummary(const std::string& source, const TransferReport& report);
// A table whose transfer failed and stopped the run; `reason` may be empty.
std::string TransferFailedSummary(const std::string& source, const std::string& target, const std::string& reason);
// A table that a stopped run never reached.
std::string TransferNotAttemptedSummary(const std::string& source, const std::string& target);

// Every source row arrived as it was: the table was not skipped, no row was
// refused, left out as a duplicate or changed by the server (warnings).
bool StoredWhole(const TransferReport& report);

}  // namespace tabulift
