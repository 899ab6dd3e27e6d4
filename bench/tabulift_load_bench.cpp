// Tabulift's own table transfer on the benchmark CSV: the file is read into a
// record set first, then TransferData is timed, row by row or fast.
//   tabulift_load_bench CSV HOST PORT USER DATABASE TABLE [--fast] [--merge]
//                       [--rows-per-statement N] [--rows-per-commit N] [--jobs N]
//                       [--multi-row]
// Password: TABULIFT_PASSWORD.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/Error.h"
#include "common/Messenger.h"
#include "mysql/server/MySqlDatabase.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"

extern "C" {
#include "csv_mini.h"
}

using namespace tabulift;

// Exits 2 on bad usage or an unknown option, 1 if the CSV can't be loaded, the transfer throws or
// is incomplete, and 0 when every row is stored.
int main(int argc, char** argv) {
  if (argc < 7) {
    std::cerr << "usage: " << argv[0]
              << " CSV HOST PORT USER DATABASE TABLE [--fast] [--merge] [--rows-per-statement N] [--rows-per-commit N] "
                 "[--jobs N] [--multi-row]\n";
    return 2;
  }
  csv_mini csv;
  if (csv_mini_load(argv[1], 5, &csv) != 0) return 1;
  // The five fields follow the CSV's column order, which the indexes of row below use.
  MemoryRecordSet rs({{"id", ado::Integer, {}},
                      {"amount", ado::Double, {}},
                      {"label", ado::VarWChar, {}},
                      {"created", ado::Date, {}},
                      {"note", ado::VarWChar, {}}});
  rs.Reserve(static_cast<int64_t>(csv.rows));
  Value row[5];
  for (size_t r = 0; r < csv.rows; ++r) {
    char** cell = csv.cells + r * 5;
    size_t* len = csv.lengths + r * 5;
    DateTime d;
    // Parts that sscanf cannot match stay as d was constructed.
    std::sscanf(cell[3], "%d-%d-%d %d:%d:%d", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second);
    row[0] = Value::OfInteger(std::strtoll(cell[0], nullptr, 10));
    row[1] = Value::OfDouble(std::strtod(cell[1], nullptr));
    row[2] = Value::OfText({cell[2], len[2]});
    row[3] = Value::OfDateTime(d);
    // An empty note becomes NULL, as in the C clients; an empty label stays empty text.
    row[4] = len[4] == 0 ? Value::Null() : Value::OfText({cell[4], len[4]});
    rs.AppendRow(row);
  }
  // The record set is put back at its first row before the transfer reads it.
  rs.MoveFirst();

  SilentMessenger quiet;
  MySqlDatabase db(quiet);
  db.ServerName = argv[2];
  db.PortNo = std::atoi(argv[3]);
  db.UserId = argv[4];
  db.DbName = argv[5];
  if (const char* p = std::getenv("TABULIFT_PASSWORD")) db.Password = p;
  TransferOptions options;
  // Options follow the six positional arguments. Those that take N consume the next argument; if N
  // is missing, as in a trailing --jobs, the option falls through to "unknown option" and exit 2.
  // A non-numeric N reads as 0 through atoi.
  for (int i = 7; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fast") {
      options.Fast = true;
    } else if (a == "--multi-row") {
      // --multi-row turns array binding off; it is independent of --fast.
      options.ArrayBinding = false;
    } else if (a == "--merge") {
      options.IfExists = ExistingTable::Merge;
    } else if (a == "--rows-per-statement" && i + 1 < argc) {
      options.FastRowsPerStatement = std::atoi(argv[++i]);
    } else if (a == "--jobs" && i + 1 < argc) {
      options.Jobs = std::atoi(argv[++i]);
    } else if (a == "--rows-per-commit" && i + 1 < argc) {
      options.FastRowsPerCommit = std::atoi(argv[++i]);
    } else {
      std::cerr << "unknown option " << a << "\n";
      return 2;
    }
  }
  try {
    // The clock starts after the CSV is loaded and options are parsed, so it measures TransferData
    // alone.
    const auto start = std::chrono::steady_clock::now();
    const TransferReport r = db.TransferData(rs, argv[6], options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The rate uses RowsStored, not the CSV's row count, so a partial transfer reports what was
    // stored and is marked INCOMPLETE.
    std::printf("%lld rows in %.2f s (%.0f rows/s)%s\n", static_cast<long long>(r.RowsStored), seconds,
                static_cast<double>(r.RowsStored) / seconds, r.Complete() ? "" : " INCOMPLETE");
    if (!r.Complete()) std::cerr << r.ServerError << " " << r.ServerMessage << "\n";
    return r.Complete() ? 0 : 1;
  } catch (const Error& e) {
    // Errors thrown by the transfer are printed as number and description and exit 1.
    std::cerr << e.Number() << " " << e.Description() << "\n";
    return 1;
  }
}
