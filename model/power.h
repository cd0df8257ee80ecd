#pragma once
// The model's power function x^y, the same bits on every processor and in
// WebAssembly: those of the GNU C library's pow as it runs on an x86-64
// processor with fused multiply-adds, for every pair of doubles, NaNs
// included. Its error is about half a unit in the last place, and it is not
// correctly rounded: the point is not the best result but one result
// everywhere, the one the model's recorded runs were made with. It never sets
// errno; the floating-point exception flags are those its own operations
// raise (an overflow, the invalid operation of a negative base with a
// non-integer exponent, the division by zero of a zero base with a negative
// exponent).

namespace quilar {

double Power(double x, double y);

}  // namespace quilar
