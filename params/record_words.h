#pragma once
// What a parameter record was written for, as a person reads it: the word it
// begins with and the key that word names. The lookups never look at either
// (they compare the first characters with the key); the warnings about the
// file do.

#include <string_view>

namespace quilar {

// The characters the record begins with, up to its first blank or tab, within
// columns 1 to 9: the key the record was written for ("BD", "DELTA", "KD").
std::string_view LeadingWord(std::string_view data);

// The key a record was written for: the longest key it begins with that is
// followed by a blank, the end of the data or the start of a value (a digit,
// sign, point or comma: "DELTA1000." is a DELTA record whose value starts too
// early); otherwise its leading word ("BDX", "KD").
std::string_view OwnKey(std::string_view data);

}  // namespace quilar
