#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/Messenger.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "sources/SourceKind.h"

namespace tabulift::wizard::fakes {

// What the next read of any fake source finds: tables with one text column
// whose rows are given, a table that cannot be opened, or an error.
struct FakeTable {
  std::string name;
  std::vector<std::string> rows;
  bool cannotOpen = false;  // the source reports it and leaves the element empty
};

struct FakeWorld {
  std::vector<FakeTable> tables;
  std::optional<Error> raise;  // thrown by GetSourceRecordSets
  Messenger* messenger = nullptr;

  // What the wizard did.
  std::vector<SourceKind> made;
  int recordSetReads = 0;
  int tableNameReads = 0;
  struct Read {
    std::string fileName, delimiter;
    bool header;
  };
  std::vector<Read> reads;
  std::vector<std::weak_ptr<RecordSet>> delivered;
};

class FakeSource : public ISource {
 public:
  FakeSource(SourceKind kind, FakeWorld& world) : kind_(kind), world_(world) {}
  SourceKind Kind() const { return kind_; }

  RecordSetArray GetSourceRecordSets() override {
    ++world_.recordSetReads;
    world_.reads.push_back({FileName(), Delimiter(), UseFirstLineForColumnNames()});
    if (world_.raise) throw *world_.raise;
    RecordSetArray sets;
    for (const FakeTable& t : world_.tables) {
      if (t.cannotOpen) {
        if (world_.messenger) world_.messenger->Show("File already in use!", MessageIcon::Error);
        sets.push_back(nullptr);
        continue;
      }
      auto rs = std::make_shared<MemoryRecordSet>(std::vector<Field>{{"value", ado::VarWChar, {}}});
      for (const std::string& r : t.rows) rs->AppendRow(std::vector<Value>{Value::OfText(r)});
      world_.delivered.push_back(rs);
      sets.push_back(rs);
    }
    return sets;
  }

  std::vector<std::string> GetTableNames() override {
    ++world_.tableNameReads;
    std::vector<std::string> names;
    for (const FakeTable& t : world_.tables) names.push_back(t.name);
    return names;
  }

 private:
  SourceKind kind_;
  FakeWorld& world_;
};

inline SourceFactory FakeFactory(FakeWorld& world) {
  return [&world](SourceKind kind) {
    world.made.push_back(kind);
    return std::make_unique<FakeSource>(kind, world);
  };
}

// The text of the first field on every row of a record set, from its first row.
inline std::vector<std::string> Rows(RecordSet& rs) {
  std::vector<std::string> rows;
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) rows.emplace_back(rs.Fields(0).Value.text);
  return rows;
}

}  // namespace tabulift::wizard::fakes
