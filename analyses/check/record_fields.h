#pragma once
// What a parameter record holds, column by column, as the lookups see it: the
// word it begins with, the skipped columns 1 to 9, the value field and what
// lies beyond it.

#include <cstddef>
#include <string>
#include <string_view>

#include "params/parameter_set.h"

namespace quilar::check {

// The characters the record begins with, up to its first blank or tab, within
// columns 1 to 9: the key the record was written for ("BD", "DELTA", "KD").
std::string_view LeadingWord(std::string_view data);

// The key a record was written for: the longest key it begins with that is
// followed by a blank, the end of the data or the start of a value (a digit,
// sign, point or comma: "DELTA1000." is a DELTA record whose value starts too
// early); otherwise its leading word ("BDX", "KD").
std::string_view OwnKey(std::string_view data);

// The shortest text that reads back as the same double.
std::string RealText(double value);

}  // namespace quilar::check
