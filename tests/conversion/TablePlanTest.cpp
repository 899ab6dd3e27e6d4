// The table plan: each column's type explained, the exact narrower types
// offered, types chosen by hand checked against every value before anything
// is written, columns skipped, a key checked unique. The default plan leaves
// the output as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/Error.h"
#include "conversion/ConversionRun.h"
#include "conversion/PlannedRecordSet.h"
#include "records/AdoType.h"
#include "support/Recording.h"
#include "support/Tables.h"
#include "support/TempFolder.h"

using namespace tabulift;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = TABULIFT_FIXTURES;

// A value as kind and text, or "refused".
std::string Fitted(const Value& v, const std::string& type) {
  // FitValue is handed a scratch buffer that lives until the return, and by then the fitted text
  // has already been copied into the returned string.
  std::string scratch;
  // The parsed type is dereferenced without a check, so only type strings that ParsePlanType
  // accepts may be passed in.
  std::optional<Value> out = FitValue(v, *ParsePlanType(type), scratch);
  if (!out) return "refused";
  // Booleans keep their truth in the integer field, so they show as "b:1" or "b:0".
  switch (out->kind) {
    case Value::Kind::Null:
      return "NULL";
    case Value::Kind::Integer:
      return "i:" + std::to_string(out->integer);
    case Value::Kind::Boolean:
      return "b:" + std::to_string(out->integer);
    case Value::Kind::Double:
      return "d:" + ShownValue(*out);
    case Value::Kind::DateTime:
      return "dt:" + ShownValue(*out);
    case Value::Kind::Text:
      return "t:" + std::string(out->text);
  }
  // This is reached only for a kind outside the enumerators listed.
  return "?";
}

TEST(PlanType, ValuesFitAChosenTypeOnlyWhenItHoldsThemExactly) {
  // clock carries the date 1899-12-30, which the time type accepts, while moment, on 2024-02-29
  // with a clock time, is refused as a time and as a date.
  DateTime day{2024, 2, 29, 0, 0, 0}, moment{2024, 2, 29, 10, 30, 5}, clock{1899, 12, 30, 9, 30, 0};
  // Worked limits in the cases below. 2147483648 is one more than the largest int, 2147483647, so
  // int refuses it and bigint keeps it. tinyint stops at 127, so 128 is refused. decimal(5,2)
  // leaves three digits before the point, so 1234.5 is refused. decimal(20,3) holds the 17 integer
  // digits plus 3 decimals, but decimal(20,2) would lose the final 1. "1,5" is refused because a
  // comma is not read as a decimal point.
  struct Case {
    Value value;
    const char* type;
    const char* expected;
  } cases[] = {
      {Value::OfText("42"), "int", "i:42"},
      {Value::OfText("007"), "int", "refused"},  // the zeros would be lost
      {Value::OfText("N/A"), "int", "refused"},
      {Value::OfText("2147483648"), "int", "refused"},
      {Value::OfText("2147483648"), "bigint", "i:2147483648"},
      {Value::OfInteger(128), "tinyint", "refused"},
      {Value::OfDouble(3.0), "smallint", "i:3"},
      {Value::OfDouble(3.5), "smallint", "refused"},
      // Decimals take the source's digits, never a double's binary tail.
      {Value::OfDouble(0.1), "decimal(5,2)", "t:0.1"},
      {Value::OfDouble(1234.5), "decimal(5,2)", "refused"},
      {Value::OfText("12345678901234567.891"), "decimal(20,3)", "t:12345678901234567.891"},
      {Value::OfText("12345678901234567.891"), "decimal(20,2)", "refused"},
      {Value::OfText("7.050"), "decimal(4,2)", "t:7.05"},
      {Value::OfText("-0.5"), "decimal(2,1)", "t:-0.5"},
      {Value::OfText("1,5"), "decimal(4,2)", "refused"},
      {Value::OfInteger(-12), "decimal(4,2)", "t:-12"},
      {Value::OfText("1234567890123456"), "double", "refused"},  // 16 digits
      {Value::OfText("0.25"), "double", "d:0.25"},
      {Value::OfDateTime(day), "date", "t:2024-02-29"},
      {Value::OfDateTime(moment), "date", "refused"},
      {Value::OfText("2024-02-30"), "date", "refused"},
      {Value::OfText("2024-02-29 10:30:05"), "datetime", "dt:2024-02-29 10:30:05"},
      {Value::OfDateTime(clock), "time", "t:09:30:00"},
      {Value::OfDateTime(moment), "time", "refused"},
      {Value::OfText("17:45"), "time", "t:17:45"},
      {Value::OfText("17:61"), "time", "refused"},
      {Value::OfText("Yes"), "boolean", "b:1"},
      {Value::OfText("FALSE"), "tinyint(1)", "b:0"},
      {Value::OfInteger(2), "tinyint(1)", "refused"},
      {Value::OfText("Müller"), "varchar(6)", "t:Müller"},  // characters, not bytes
      {Value::OfText("Müllers"), "varchar(6)", "refused"},
      {Value::OfInteger(1234567), "varchar(6)", "refused"},
      {Value::OfBoolean(true), "text", "t:TRUE"},
      {Value::Null(), "int", "NULL"},
  };
  // The message names the value and the type, so a failing row points to its case.
  for (const Case& c : cases) EXPECT_EQ(Fitted(c.value, c.type), c.expected) << ShownValue(c.value) << " as " << c.type;
}

TEST(PlanType, TypesAreReadAsMySqlSpellsThemAndRefusedBeyondItsLimits) {
  // Blanks and letter case are ignored on input, and the text is written back in one lowercase
  // spelling.
  EXPECT_EQ(PlanTypeText(*ParsePlanType(" DECIMAL(12, 2) ")), "decimal(12,2)");
  // numeric is read as decimal, and a missing scale becomes 0.
  EXPECT_EQ(PlanTypeText(*ParsePlanType("numeric(7)")), "decimal(7,0)");
  EXPECT_EQ(PlanTypeText(*ParsePlanType("Boolean")), "tinyint(1)");
  EXPECT_EQ(PlanTypeText(*ParsePlanType("VarChar(40)")), "varchar(40)");
  // The cases refused are: a precision over 65; a scale above the precision; a scale over 30; a
  // varchar of length 0 or over 16383; a varchar with no length; an unknown type; trailing text
  // after a type; and an empty scale.
  for (const char* bad : {"decimal(66,2)", "decimal(5,6)", "decimal(40,31)", "varchar(0)", "varchar(16384)", "varchar",
                          "blob", "int; drop table t", "decimal(5,)"})
    EXPECT_FALSE(ParsePlanType(bad)) << bad;
}

class PlanOnFixture : public ::testing::Test {
 protected:
  // Empty choices select every table the file holds; Dump relies on that when it takes the first
  // one.
  TableSelection Read(const char* file) {
    return SelectTables((kFixtures / "plan" / file).string(), true, ",", "", {}, messenger_);
  }
  // The dump of the file's one table as the request says, or the failure.
  std::string Dump(const char* file, const TableChoices& choices, PlanOptions options,
                   ConversionOutcome* outcome = nullptr) {
    ConversionRequest request;
    request.tables = Read(file).Chosen();
    request.tables[0].choices = choices;
    request.plan = options;
    request.toServer = false;
    request.ScriptFileName = (dir_.Dir() / "out.sql").string();
    request.CreateTableStatement = true;
    // The script is removed first, so that the exists check after a failure sees only what this
    // run wrote.
    fs::remove(request.ScriptFileName);
    Progress bars;
    ConversionOutcome o = ConversionRun(request).Run(bars);
    if (outcome) *outcome = o;
    // A failed run returns its message, and it must not have left a script behind.
    if (o.failure) {
      EXPECT_FALSE(fs::exists(request.ScriptFileName)) << "a refused plan must write nothing";
      return "FAILED: " + *o.failure;
    }
    return test_support::ReadFile(request.ScriptFileName);
  }

  test_support::RecordingMessenger messenger_;
  test_support::TempFolder dir_;
};

TEST_F(PlanOnFixture, ExplainsEachTypeAndOffersTheExactNarrowerOne) {
  const TableSelection s = Read("python_shop.csv");
  // With no choices and default options the plan must count as the default, and every column
  // reports the type detected, the reason for it and the narrower type offered.
  const TablePlan plan = MakeTablePlan("shop", *s.Chosen()[0].records, {}, {}, ColumnFlavour::Server);
  EXPECT_TRUE(plan.Default());
  std::vector<std::string> seen;
  // Row numbers in the reasons count the header line: the first data row, id 1, is row 2.
  for (const ColumnPlan& c : plan.columns) seen.push_back(c.source + " | " + c.reason + " | " + c.offered);
  const std::vector<std::string> expected = {
      "id | int: values up to 4 | int",
      "item | text: row 2 holds 'Tea' | varchar(3)",
      "price | double: row 2 holds '12.50' | decimal(6,2)",
      "paid | text: row 2 holds 'TRUE' | tinyint(1)",
      "gift | text: row 2 holds 'yes' | tinyint(1)",
      "sold_on | datetime: row 2 holds '2024-01-03' | date",
      "sold_at | text: row 2 holds '09:30:00' | time",
      "exact | text: row 2 holds '12345678901234567.891' | decimal(37,20)",
      "weight | double: row 2 holds '0.25' | decimal(4,2)",
      "stock | text: row 3 holds 'N/A' | varchar(3)",
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(PlanOnFixture, TheDefaultPlanWritesWhatTheRunWroteWithoutOne) {
  for (const char* file : {"python_shop.csv", "openpyxl_types.xlsx"}) {
    const std::string plain = Dump(file, {}, {});
    // Through the plan's record set, with nothing to change: the same bytes.
    EXPECT_EQ(Dump(file, {}, PlanOptions{false, true}), plain) << file;
  }
  // Without a plan, price stays double and paid stays varchar(255); the default plan keeps exactly
  // those detected types.
  EXPECT_NE(Dump("python_shop.csv", {}, {}).find("`price` double,`paid` varchar(255)"), std::string::npos);
}

TEST_F(PlanOnFixture, BestTypesStoreTheSourceDigitsDatesTimesAndTruths) {
  // The first plan option takes the offered types in place of the detected ones.
  const std::string sql = Dump("python_shop.csv", {}, PlanOptions{true, false});
  EXPECT_NE(sql.find("`id` int,`item` varchar(3),`price` decimal(6,2),`paid` tinyint(1),`gift` tinyint(1),"
                     "`sold_on` date,`sold_at` time,`exact` decimal(37,20),`weight` decimal(4,2),`stock` varchar(3)"),
            std::string::npos)
      << sql;
  // The digits are stored as the source wrote them, with '12.50' becoming the exact '12.5', and
  // the truths are stored as 1 or 0.
  EXPECT_NE(sql.find("VALUES(1, 'Tea', '12.5', 1, 1, '2024-01-03', '09:30:00', '12345678901234567.891', '0.25', '10')"),
            std::string::npos)
      << sql;
  EXPECT_NE(sql.find("VALUES(4, 'Lid', '0.1', 0, 0, '1999-12-31', '23:59:59', '3.14159265358979323846', NULL, '3')"),
            std::string::npos)
      << sql;
}

// A workbook holds doubles; the exact type offered for them is sized by the 15
// significant digits a sheet shows and a double column stores, so that a
// computed 0.30000000000000004 is the decimal 0.3, not 17 digits.
TEST_F(PlanOnFixture, WorkbookNumbersGetTheDecimalOfTheDigitsTheSheetShows) {
  // A .xls workbook holds its numbers as doubles, so the offered decimal is derived from rounding
  // to 15 significant digits.
  const TableSelection s = Read("xlwt_amounts.xls");
  const TablePlan plan = MakeTablePlan("amounts", *s.Chosen()[0].records, {}, {}, ColumnFlavour::Server);
  ASSERT_EQ(plan.columns.size(), 2u);
  // 4 digits before the point plus 5 after give a precision of 9.
  EXPECT_EQ(plan.columns[1].offeredReason, "decimal(9,5): exact, up to 4 digits before the point and 5 after");
  const std::string sql = Dump("xlwt_amounts.xls", {}, PlanOptions{true, false});
  // 0.30000000000000004 rounded to 15 significant digits is 0.3, stored as '0.3'.
  for (const char* row : {"VALUES(1, '0.3')", "VALUES(2, '265.17456')", "VALUES(3, '-0.05')", "VALUES(5, '1000')"})
    EXPECT_NE(sql.find(row), std::string::npos) << row << "\n" << sql;
}

TEST_F(PlanOnFixture, AHandChosenTypeIsCheckedOnEveryValueBeforeAnythingIsWritten) {
  TableChoices choices;
  // Row 3 of stock holds 'N/A', which no int holds exactly, so the whole run is refused before
  // anything is written.
  choices.types = {{"stock", "int"}};
  EXPECT_EQ(Dump("python_shop.csv", choices, {}),
            "FAILED: Table 'python_shop', column `stock`: row 3 holds 'N/A', which a column of type int cannot hold "
            "exactly. Nothing was written.");

  ConversionOutcome outcome;
  // With the second plan option set, the same choice no longer stops the run: the value that does
  // not fit becomes NULL and is counted.
  const std::string sql = Dump("python_shop.csv", choices, PlanOptions{false, true}, &outcome);
  EXPECT_NE(sql.find("`stock` int)"), std::string::npos) << sql;
  // The columns that were not chosen keep their detected types, so 7.05 is written unquoted as a
  // double.
  EXPECT_NE(sql.find("VALUES(2, 'Cup',  7.05, 'FALSE', 'no', '2024-02-29 00:00:00', '17:45:10', "
                     "'-0.000000000000000001',  1.5, NULL)"),
            std::string::npos)
      << sql;
  ASSERT_EQ(outcome.tables.size(), 1u);
  EXPECT_EQ(outcome.tables[0].nulledValues, 1);
  // A value turned to NULL is reported, so the outcome is judged accounted for rather than whole.
  EXPECT_EQ(outcome.Judged(), Arrival::Accounted);
  EXPECT_NE(outcome.Message().find("1 value that did not fit the column's type stored as NULL"), std::string::npos)
      << outcome.Message();
}

TEST_F(PlanOnFixture, SkippedAndRenamedColumnsAndAKeyReachTheCreateTableLine) {
  TableChoices choices;
  choices.skipped = {"exact", "weight"};
  choices.names = {{"sold_on", "Sold On"}};
  choices.key = {"item", "id"};
  // The key was chosen as item, id but is written in the table's column order, `id` then `item`;
  // the skipped columns are absent and the renamed one appears under its new name.
  const std::string sql = Dump("python_shop.csv", choices, {});
  EXPECT_NE(sql.find("`sold_at` varchar(255),`stock` varchar(255), PRIMARY KEY (`id`, `item`))"), std::string::npos)
      << sql;
  EXPECT_NE(sql.find("(`id`, `item`, `price`, `paid`, `gift`, `Sold On`, `sold_at`, `stock`)"), std::string::npos)
      << sql;
}

TEST_F(PlanOnFixture, AKeyMustBePresentAndUnique) {
  TableChoices key;
  key.key = {"id"};
  // The duplicate is found in the data, with rows counted from the header line.
  EXPECT_EQ(Dump("python_shop_duplicate_id.csv", key, {}),
            "FAILED: Table 'python_shop_duplicate_id': the key (`id`) is not unique: rows 3 and 5 both hold '2'. "
            "Nothing was written.");
  // weight has an empty value in row 5, so it cannot serve as a key.
  key.key = {"weight"};
  EXPECT_EQ(Dump("python_shop.csv", key, {}),
            "FAILED: Table 'python_shop': row 5 has no value in the key column `weight`. Nothing was written.");
  // Text compares as the server's default collation does: case and trailing blanks aside.
  auto rs = test_support::MakeRecordSet({{"code", ado::VarWChar, {}}}, {{Value::OfText("ab")}, {Value::OfText("AB ")}});
  // The third field of TableChoices is the key, as in the refused cases below.
  TablePlan plan = MakeTablePlan("codes", *rs, TableChoices{{}, {}, {"code"}, {}}, {}, ColumnFlavour::Dump);
  PlannedRecordSet planned("codes", rs, plan);
  try {
    // The key check runs before anything is written; 'ab' and 'AB ' must collide, and the later of
    // the two values is the one named.
    planned.Check();
    ADD_FAILURE() << "'ab' and 'AB ' taken as distinct";
  } catch (const Error& e) {
    EXPECT_EQ(e.Description(),
              "Table 'codes': the key (`code`) is not unique: rows 1 and 2 both hold 'AB '. Nothing was written.");
  }
}

TEST_F(PlanOnFixture, ChoicesTheTableCannotTakeAreRefused) {
  const TableSelection s = Read("python_shop.csv");
  const RecordSet& rs = *s.Chosen()[0].records;
  // Returns the message of the refusal, or "accepted" when MakeTablePlan throws nothing.
  auto refused = [&](TableChoices c) {
    try {
      MakeTablePlan("shop", rs, c, {}, ColumnFlavour::Server);
    } catch (const PlanError& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  // An unknown column is refused, and the message lists the columns the table has.
  EXPECT_EQ(refused({{{"nope", "int"}}, {}, {}, {}}),
            "the table 'shop' has no column 'nope'; its columns are 'id', 'item', 'price', 'paid', 'gift', "
            "'sold_on', 'sold_at', 'exact', 'weight', 'stock'");
  // A column cannot be both skipped and part of the key.
  EXPECT_EQ(refused({{}, {"id"}, {"id"}, {}}), "the key column 'id' of table 'shop' is skipped");
  // A text column cannot be a key; the message suggests a varchar type instead.
  EXPECT_EQ(refused({{{"item", "text"}}, {}, {"item"}, {}}),
            "the column 'item' of table 'shop' is a text column, which cannot be a key; give it a varchar type");
  // Renaming item to ID collides with the existing id column; the comparison ignores case, as
  // MySQL column names do.
  EXPECT_EQ(refused({{}, {}, {}, {{"item", "ID"}}}), "two columns of table 'shop' would both be named `ID`");
  // Only the start of the message is fixed for a type that is not known.
  EXPECT_NE(refused({{{"price", "money"}}, {}, {}, {}}).find("'money' (for column 'price') is not a type"),
            std::string::npos);
}

}  // namespace
