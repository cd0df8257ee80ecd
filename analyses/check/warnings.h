#pragma once
// The silent traps of the parameter file, each a warning that names its line.
//
// For every record that answers a key: a key that took a record written for
// another key (B the BD record, DE the DELTA record, T/V/R/B any record that
// begins with their letter); a real without a decimal point (four implied
// decimals); an empty value field; characters in columns 1 to 9 after the
// record's word, which are skipped (a value that starts in column 9 or before
// loses its first characters); characters beyond the field, which are ignored;
// a tab, which counts as one column; a code 26, which ends the reading.
// For every other record: a record that begins with a blank but holds a key; a
// key in the wrong case (KD or kd for Kd); a second record of a key, never read;
// a record of B or DE that the switches leave unread; a record no key reads.

#include <cstddef>
#include <string>
#include <vector>

#include "analyses/check/intake_trace.h"
#include "model/model_state.h"
#include "params/parameter_file.h"

namespace quilar::check {

struct Warning {
  long line = 0;
  std::string text;
};

// A file of millions of stray records still gets a report of bounded size.
inline constexpr std::size_t kMaxWarnings = 1000;

// The warnings by line, at most kMaxWarnings of them (those of the records that
// answer a key first); `more` counts the rest. Returns false when the file
// cannot be read again.
bool CollectWarnings(ParameterFile& file, const IntakeTrace& trace,
                     const ModelParameters& parameters, std::vector<Warning>& warnings,
                     std::size_t& more);

}  // namespace quilar::check
