#pragma once
// A value of the result table as a number of the result file, for a language
// without single precision.

namespace quilar {

// The number that the E15.7 field of `value` stands for, as a double: the
// field (".2529682E+01") read as the nearest single-precision value, written
// in its shortest text ("2.529682") and read again, as quilar-table writes it
// and a CSV reader reads it. An infinity or a NaN is itself.
double FileNumber(float value);

}  // namespace quilar
