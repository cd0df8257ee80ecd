#pragma once
// The version of QUILAR: of the program, its tools and this library.

#include <string_view>

namespace quilar {

inline constexpr std::string_view kVersion = "1.1.0";

}  // namespace quilar
