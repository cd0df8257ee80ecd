#pragma once
// A value of the result table as a number of the result file, for a language
// without single precision.

#include <span>

namespace quilar {

// The number that the E15.7 field of `value` stands for, as a double: the
// field (".2529682E+01") read as the nearest single-precision value, written
// in its shortest text ("2.529682") and read again, as quilar-table writes it
// and a CSV reader reads it. An infinity or a NaN is itself.
double FileNumber(float value);

// FileNumber of each of `values` into `numbers` (of the same size). A value
// with the bits of the one before takes its number as it is: the columns of
// a result table change little from one print time to the next.
void FileNumbers(std::span<const float> values, std::span<double> numbers);

}  // namespace quilar
