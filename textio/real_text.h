#pragma once
// A double as messages show it: the shortest text that reads back as the same
// double, in plain digits where they stay short (0.0005, 86400) and with an
// exponent otherwise (2.620588235294118e-07); or rounded to a number of
// significant digits, as a person reads a derived value (0.019635, 0.00116).

#include <string>

namespace quilar {

std::string RealText(double value);

// The finite value to `digits` significant digits (1 to 17), as printf's %g
// writes it whatever the locale: plain digits where the exponent is from -5 to
// digits - 1, else with an exponent of at least two digits (1.5e-07), and
// without trailing zeros.
std::string SignificantText(double value, int digits);

}  // namespace quilar
