#pragma once
// The parameter file cut to what the run's lookups read of it. A lookup reads
// the records before the first one whose key buffer equals its key only to
// count them, and of that one the first kKeptRecordBytes characters of its
// data. So a file in which each record that the lookup of some key finds first
// is cut to what that lookup keeps, and every other record is left empty,
// gives every lookup the record it finds in the whole file, on the same line:
// the same run, and the same values and messages from the lookups and the
// writer. A tool that runs one file many times keeps this, however long the
// file's records are.

#include <string>

#include "params/parameter_file.h"

namespace quilar {

// The records of the open file as above, each ended by a line feed, into
// `records`; false when the file cannot be read.
bool CutToLookups(ParameterFile& file, std::string& records);

}  // namespace quilar
