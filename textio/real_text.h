#pragma once
// A double as messages show it: the shortest text that reads back as the same
// double, in plain digits where they stay short (0.0005, 86400) and with an
// exponent otherwise (2.620588235294118e-07).

#include <string>

namespace quilar {

std::string RealText(double value);

}  // namespace quilar
