// Feeds arbitrary bytes to the CSV reader. The first byte picks the separator,
// the header option and small buffer sizes; the rest is the file. Each input
// is read twice and both readings must agree: once with tiny buffers on one
// thread, once with normal buffers and, for some inputs, the file split in
// halves and the rows read ahead on other threads. Every value must be valid
// UTF-8 and the row count must hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/Error.h"
#include "records/AdoType.h"
#include "sources/Unicode.h"
#include "sources/csv/ByteSource.h"
#include "sources/csv/CsvColumnTypes.h"
#include "sources/csv/CsvRecordSet.h"
#include "sources/csv/Utf8Validator.h"

using namespace tabulift;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool ValidUtf8(std::string_view s) {
  Utf8Validator v;
  return v.Feed(s.data(), s.size()) && v.Complete();
}

std::string Snapshot(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null:
      return "N";
    case Value::Kind::Integer:
      return "I" + std::to_string(v.integer);
    case Value::Kind::Double:
      return "D" + std::to_string(v.number);
    case Value::Kind::DateTime:
      return "T" + std::to_string(v.date.year) + "-" + std::to_string(v.date.month) + "-" + std::to_string(v.date.day) +
             " " + std::to_string(v.date.hour) + ":" + std::to_string(v.date.minute) + ":" +
             std::to_string(v.date.second);
    case Value::Kind::Text:
      return "S" + std::string(v.text);
    case Value::Kind::Boolean:
      return "B";
  }
  return "?";
}

// The whole table as strings, or the error it ends with.
std::vector<std::string> Read(std::string_view bytes, const CsvOptions& options) {
  std::vector<std::string> out;
  try {
    auto rs = CsvRecordSet::Open(std::make_unique<MemoryByteSource>(bytes), options);
    for (const Field& f : rs->AllFields()) {
      Check(ValidUtf8(f.Name) && !f.Name.empty());
      out.push_back(f.Name + "/" + std::to_string(f.Type));
    }
    for (int pass = 0; pass < 2; ++pass) {
      int64_t rows = 0;
      for (; !rs->Eof(); rs->MoveNext(), ++rows) {
        for (const Field& f : rs->AllFields()) {
          const Value& v = f.Value;
          if (v.kind == Value::Kind::Text) {
            Check(ValidUtf8(v.text) && v.text.find('\0') == std::string_view::npos);
            Check(f.Type == ado::VarWChar || f.Type == ado::LongVarWChar);
            if (f.Type == ado::VarWChar) Check(!LongerThanVarchar(v.text));
          }
          if (pass == 0) out.push_back(Snapshot(v));
        }
      }
      Check(rows == rs->RecordCount());
      rs->MoveFirst();
    }
    rs->Close();
    Check(rs->Eof());
  } catch (const Error& e) {
    out.push_back("E" + std::to_string(e.Number()) + " " + e.Description());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kSeparators[] = {",", ";", "\t", " ", "|", "\xC2\xA7", ",", ","};
  const uint8_t flags = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  CsvOptions normal;
  normal.separator = kSeparators[flags & 7];
  normal.header = (flags & 8) != 0;
  // Large enough to hold any input whole; the default megabyte would only
  // make the sanitizer's allocator map and unmap memory on every run.
  normal.bufferSize = 1 << 16;
  normal.decodeChunkSize = 1 << 14;
  // Threads cost the sanitizers dearly, so only some inputs use them: the
  // first reading in two halves at once, and the rows read ahead.
  const bool threads = (flags & 0x40) != 0;
  normal.splitSize = threads ? 2 : 0;
  normal.readAhead = threads;
  CsvOptions tiny = normal;
  tiny.bufferSize = 1 + ((flags >> 4) & 3);
  tiny.decodeChunkSize = 4 + (flags >> 7) * 3;
  tiny.splitSize = 0;
  tiny.readAhead = false;

  Check(Read(bytes, normal) == Read(bytes, tiny));
  return 0;
}
