// Reading a source and choosing its tables: each choice keeps its own source
// table's record set, whatever the order of choosing, clearing and renaming.
#include "conversion/TableSelection.h"

#include <gtest/gtest.h>

#include "common/Error.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"

using namespace tabulift;

namespace {

const std::string kFixtures = TABULIFT_FIXTURES;

using Entries = std::vector<SheetMap::Entry>;

struct Messages : Messenger {
  std::vector<std::string> shown;
  MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override {
    shown.push_back(text);
    return MessageAnswer::Ok;
  }
};

RecordSetPtr OneColumn() { return std::make_shared<MemoryRecordSet>(std::vector<Field>{{"v", ado::VarWChar, {}}}); }

// Each chosen table as "source->target", and whether it holds the record set
// of the source table of its name.
std::vector<std::string> Described(const TableSelection& s) {
  std::vector<std::string> out;
  for (const ChosenTable& c : s.Chosen()) {
    bool own = false;
    for (const SourceTable& t : s.Tables()) own = own || (t.name == c.source && t.records == c.records);
    out.push_back(c.source + "->" + c.target + (own ? "" : " (WRONG RECORD SET)"));
  }
  return out;
}

TEST(TableSelection, ChoicesKeepTheirOwnRecordSetsInTheOrderChosen) {
  TableSelection s({{"A", OneColumn()}, {"B", OneColumn()}, {"C", OneColumn()}});
  s.ChooseAll();
  EXPECT_EQ(Described(s), (std::vector<std::string>{"A->A", "B->B", "C->C"}));

  s.Drop(1);
  s.Rename(2, "X");
  EXPECT_FALSE(s.Choose(0, "again")) << "a table is chosen once";
  s.Choose(1, "B2");  // chosen again: now last
  s.Drop(0);
  s.Rename(0, " first ");  // renaming a cleared table chooses it
  EXPECT_EQ(Described(s), (std::vector<std::string>{"C->X", "B->B2", "A-> first "}));
  EXPECT_EQ(s.Map().Entries(), (Entries{{"C", "X"}, {"B", "B2"}, {"A", " first "}}));
  ASSERT_NE(s.Find("C"), nullptr);
  EXPECT_EQ(s.Find("C")->records, s.Tables()[2].records);
  EXPECT_EQ(s.Find("X"), nullptr) << "found by source name, not target name";
}

TEST(TableSelection, ReadsFilesThatPythonWroteAndChoosesByName) {
  Messages messages;
  const std::string book = kFixtures + "/wizard/three_sheets.xlsx";
  EXPECT_EQ(ListTables(book, ",", messages), (std::vector<std::string>{"Customers", "Orders", "Products 2024"}));

  const TableSelection all = SelectTables(book, true, ",", "auto", {}, messages);
  EXPECT_EQ(Described(all),
            (std::vector<std::string>{"Customers->Customers", "Orders->Orders", "Products 2024->Products 2024"}));
  EXPECT_EQ(all.Chosen()[1].records->RecordCount(), 4);
  EXPECT_EQ(all.Chosen()[1].records->Fields(0).Name, "order_id");

  const TableSelection some =
      SelectTables(book, true, ",", "auto", {{"Products 2024", "products"}, {"Customers", "Customers"}}, messages);
  EXPECT_EQ(Described(some), (std::vector<std::string>{"Products 2024->products", "Customers->Customers"}));
  EXPECT_EQ(some.Chosen()[0].records->RecordCount(), 2);

  // A text file is one table, named after the file less its extension.
  const TableSelection csv = SelectTables(kFixtures + "/wizard/people.csv", true, ",", "auto", {}, messages);
  EXPECT_EQ(Described(csv), (std::vector<std::string>{"people->people"}));
  EXPECT_EQ(csv.Chosen()[0].records->RecordCount(), 5);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(TableSelection, ChoicesTheFileCannotSatisfyAreRefusedBeforeAnyRun) {
  Messages messages;
  const std::string book = kFixtures + "/wizard/three_sheets.xlsx";
  struct Case {
    std::vector<TableChoice> choices;
    std::string says;
  };
  const Case cases[] = {
      {{{"orders", "o"}},
       "'" + book + "' has no table named 'orders'; its tables are 'Customers', 'Orders', 'Products 2024'"},
      {{{"Orders", "a"}, {"Orders", "b"}}, "table 'Orders' is chosen twice"},
  };
  for (const Case& c : cases) {
    try {
      SelectTables(book, true, ",", "auto", c.choices, messages);
      ADD_FAILURE() << "no error for " << c.says;
    } catch (const TableChoiceError& e) {
      EXPECT_EQ(e.what(), c.says);
    }
  }

  // A file that cannot be read is a failure of the file, not a wrong choice.
  try {
    SelectTables(kFixtures + "/wizard/no-such-file.csv", false, ",", "auto", {}, messages);
    ADD_FAILURE() << "no error for a missing file";
  } catch (const TableChoiceError&) {
    ADD_FAILURE() << "a missing file taken for a wrong choice";
  } catch (const Error& e) {
    EXPECT_EQ(e.Description(), "The table 'no-such-file' could not be read.");
  }
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("Unexpected error occured while trying to open the CSV file.", 0), 0u);
}

}  // namespace

// Tables chosen by name are the only ones read: a damaged (or huge) sheet
// that was not chosen neither stops the run nor is reported.
TEST(TableSelection, OnlyTheChosenSheetsAreRead) {
  const std::string book = kFixtures + "/workbook/damagedsheet.xlsx";
  Messages messages;
  const TableSelection chosen = SelectTables(book, true, ",", "auto", {{"Sales 2004", "sales"}}, messages);
  EXPECT_EQ(Described(chosen), (std::vector<std::string>{"Sales 2004->sales"}));
  ASSERT_TRUE(chosen.Chosen()[0].records);
  EXPECT_EQ(chosen.Chosen()[0].records->RecordCount(), 5);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];

  EXPECT_THROW(SelectTables(book, true, ",", "auto", {{"v1.2 data", "v"}}, messages), Error);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("worksheet \"v1.2 data\""), std::string::npos) << messages.shown[0];
}
