#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/Value.h"

namespace tabulift {

// A column type a table plan can give a column, beyond what the default
// mapping makes of the source's type.
struct PlanType {
  enum class Kind : uint8_t {
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Double,
    Decimal,
    Date,
    Time,
    DateTime,
    Truth,
    Varchar,
    Text
  };
  Kind kind = Kind::Text;
  int precision = 0;    // Decimal: digits in all
  int scale = 0;        // Decimal: digits after the point
  uint32_t length = 0;  // Varchar: characters

  friend bool operator==(const PlanType&, const PlanType&) = default;
};

// What a user may type: int, integer, tinyint, smallint, bigint, double,
// decimal(P[,S]) (also numeric), date, time, datetime, tinyint(1) (also
// boolean, bool), varchar(N), text; any case, blanks around allowed. Nullopt
// for anything else or sizes MySQL refuses (decimal: P 1..65, S 0..30 and at
// most P; varchar: N 1..16383).
std::optional<PlanType> ParsePlanType(std::string_view text);

// As MySQL spells it in a Create Table line: "decimal(12,2)", "tinyint(1)".
std::string PlanTypeText(const PlanType& type);

// The ADO type code that tells the writers how to write the values FitValue
// makes for the type.
int PlanTypeAdo(const PlanType& type);

// The value as a column of the type stores it exactly, or nullopt when it
// cannot (a value out of range, text that is not a number or date, digits
// the column would round away). Text a result needs is kept in `scratch`,
// which must outlive the value. Null stays null.
std::optional<Value> FitValue(const Value& value, const PlanType& type, std::string& scratch);

// A value as the user reads it in a message: its text, numbers in their
// shortest exact digits, cut after 40 characters, control characters as
// blanks.
std::string ShownValue(const Value& value);
std::string ShownText(std::string_view text);

}  // namespace tabulift
