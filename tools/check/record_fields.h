#pragma once
// What a parameter record holds, column by column, as the lookups see it: the
// word it begins with, the skipped columns 1 to 9, the value field and what
// lies beyond it.

#include <cstddef>
#include <string>
#include <string_view>

#include "params/parameter_set.h"

namespace quilar::check {

inline constexpr std::size_t kSkippedColumns = 9;

// The value field of a kind: its first and last column (1-based).
struct FieldColumns {
  std::size_t first;
  std::size_t last;
};
FieldColumns FieldOf(ParameterKind kind);

// The characters the record begins with, up to its first blank or tab, within
// columns 1 to 9: the key the record was written for ("BD", "DELTA", "KD").
std::string_view LeadingWord(std::string_view data);

// The key a record was written for: the longest key it begins with that is
// followed by a blank, the end of the data or the start of a value (a digit,
// sign, point or comma: "DELTA1000." is a DELTA record whose value starts too
// early); otherwise its leading word ("BDX", "KD").
std::string_view OwnKey(std::string_view data);

// The characters of columns first..last that the data still holds.
std::string_view Columns(std::string_view data, std::size_t first, std::size_t last);

// The value text of a numeric field as the program collects it: blanks and tabs
// dropped, ended by a comma or a code 26.
std::string CollectedValue(std::string_view field);

// Whether a real's collected value has mantissa digits, not all zero, and no
// decimal point, so that its last four digits are read as decimals.
bool HasImpliedDecimals(std::string_view collected);

// A text shown in a report: in double quotes, control and other non-printing
// characters as \t, \xNN.
std::string Quoted(std::string_view text);

// The shortest text that reads back as the same double.
std::string RealText(double value);

}  // namespace quilar::check
