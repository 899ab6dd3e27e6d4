#pragma once

#include <cstdint>
#include <string>

namespace tabulift {

// The digits of numbers as MySQL reads them back, shared by the dump's
// literals and the values the server route binds.

// Writes the two digits of v % 100 at p.
void PutTwoDigits(char* p, int v);
// Writes the digits of v so that they end just before `end`; returns where
// they begin.
char* PutDigits(char* end, uint64_t v);
// An integer in plain digits, with a minus sign when negative.
void AppendInteger(std::string& out, int64_t v);

// The fractional text of a number rounded to `digits` significant digits
// (15 for double precision, 7 for single).
void AppendFractional(std::string& out, double value, int digits);

// The number that text reads back as: the value rounded to `digits`
// significant digits. The server route stores this one too, so that both
// routes keep the same value (the one Excel shows), not the binary tail a
// calculation left (265.17456, not 265.17456000000004).
double SignificantDouble(double value, int digits);
// The significant digits a fractional column keeps: 7 for Single, else 15.
int SignificantDigits(int adoType);

}  // namespace tabulift
