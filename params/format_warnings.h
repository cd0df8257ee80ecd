#pragma once
// The silent traps of the fixed-column format, each a warning that names its
// line.
//
// For every record that answers a key: a key that took a record written for
// another key (B the BD record, DE the DELTA record, T, V, R, B any record that
// begins with their letter); a real without a decimal point whose four implied
// decimals make it another number than its digits, where a text with a point
// would hold the value; an empty value field;
// characters in columns 1 to 9 after the record's word, which are skipped (a
// value that starts in column 9 or before loses its first characters);
// characters beyond the field, which are ignored; a tab, which counts as one
// column; a code 26, which ends the reading.
// For every other record: a record that begins with a blank but holds a key; a
// key in the wrong case (KD or kd for Kd); a word one letter away from a key
// that finds no record (IMX for IMAX); a second record of a key, never read; a
// record of B or DE that the switches leave unread; a record no key reads.
//
// A value that cannot be read at all is no warning: the run stops there with
// its own message.

#include "model/model_state.h"
#include "params/intake_trace.h"
#include "params/parameter_file.h"
#include "params/warning_list.h"

namespace quilar {

// Adds the traps of the file, whose lookups `trace` holds (completed), to
// `list`; `state` holds the switches as the run read them. False when the
// file cannot be read again.
bool AddFormatWarnings(ParameterFile& file, const IntakeTrace& trace, const ModelParameters& state,
                       WarningList& list);

// Whether a real field can hold the value with a decimal point. A real read
// through its implied decimals is warned of only where one could: elsewhere
// the implied decimals are the one way to write the value exactly, and the
// program's own writer writes them so ("12345-5" for 1.2345e-5).
bool PointTextHolds(double value);

// "the real "500" has no decimal point, so its last four digits are decimals:
// CLI reads 0.05 (write "500." for 500)", for the record `r` whose value text,
// as collected, is `collected`.
std::string ImpliedDecimalsText(const LookupRecord& r, const std::string& collected);

}  // namespace quilar
