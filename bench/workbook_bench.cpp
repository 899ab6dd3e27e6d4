// Reads a workbook (.xls, .xlsx, .ods) through the Excell source and visits every value, as a
// conversion does. With --print it writes the tables as tab-separated text.
//   workbook_bench FILE [--header] [--print]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/Error.h"
#include "sources/workbook/Excell.h"

using namespace tabulift;

namespace {

// Writes one value with no separator or line end; doubles use 17 significant digits so they print
// with full precision.
void PrintValue(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null:
      std::fputs("NULL", stdout);
      break;
    case Value::Kind::Integer:
      std::printf("%lld", static_cast<long long>(v.integer));
      break;
    case Value::Kind::Double:
      std::printf("%.17g", v.number);
      break;
    case Value::Kind::Boolean:
      // A Boolean is held in integer: any nonzero value prints true.
      std::fputs(v.integer ? "true" : "false", stdout);
      break;
    case Value::Kind::Text:
      std::fwrite(v.text.data(), 1, v.text.size(), stdout);
      break;
    case Value::Kind::DateTime:
      // Dates print as fixed-width, zero-padded fields.
      std::printf("%04d-%02d-%02d %02d:%02d:%02d", v.date.year, v.date.month, v.date.day, v.date.hour, v.date.minute,
                  v.date.second);
      break;
  }
}

}  // namespace

// Exits 2 without a file, 1 if reading throws an Error, else 0.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--header] [--print]\n", argv[0]);
    return 2;
  }
  bool header = false, print = false;
  // Options may come in any order after FILE; unrecognised arguments are ignored.
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--header")) header = true;
    if (!std::strcmp(argv[i], "--print")) print = true;
  }
  Excell source;
  source.SetFileName(argv[1]);
  source.SetUseFirstLineForColumnNames(header);
  // The clock starts before GetSourceRecordSets, so the time includes opening and parsing the
  // workbook.
  auto start = std::chrono::steady_clock::now();
  try {
    RecordSetArray sets = source.GetSourceRecordSets();
    std::vector<std::string> names = source.GetTableNames();
    int64_t cells = 0, checksum = 0;
    for (size_t t = 0; t < sets.size(); ++t) {
      RecordSet& rs = *sets[t];
      if (print) {
        // With --print, each table starts with its name and row count, then one Name:Type per
        // field, Type printed as its number.
        std::printf("== %s (%lld rows)\n", names[t].c_str(), static_cast<long long>(rs.RecordCount()));
        for (int i = 0; i < rs.FieldCount(); ++i)
          std::printf("%s%s:%d", i ? "\t" : "", rs.Fields(i).Name.c_str(), rs.Fields(i).Type);
        std::printf("\n");
      }
      for (; !rs.Eof(); rs.MoveNext()) {
        for (int i = 0; i < rs.FieldCount(); ++i) {
          const Value& v = rs.Fields(i).Value;
          ++cells;
          // The checksum adds each value's kind number and text byte length, so it tracks which
          // kinds and text sizes were read, not their contents.
          checksum += static_cast<int64_t>(v.kind) + static_cast<int64_t>(v.text.size());
          if (print) {
            if (i) std::fputc('\t', stdout);
            PrintValue(v);
          }
        }
        if (print) std::fputc('\n', stdout);
      }
    }
    // With --print the time also includes writing the tables.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The summary goes to stderr so that with --print stdout holds only the tables.
    std::fprintf(stderr, "%zu sheets, %lld cells, checksum %lld, %.3f s\n", sets.size(), static_cast<long long>(cells),
                 static_cast<long long>(checksum), seconds);
  } catch (const Error& e) {
    std::fprintf(stderr, "%s\n", e.Description().c_str());
    return 1;
  }
  return 0;
}
