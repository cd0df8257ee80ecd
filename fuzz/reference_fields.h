#pragma once
// The numeric value fields of the parameter file read by their rules, written
// afresh for the fuzz targets: columns 10 to 18 as an integer, 10 to 16 as a
// real with four implied decimals (the C library's strtod does the rounding).

#include <cstdint>
#include <string_view>

namespace quilar_fuzz {

enum class ReferenceStatus { kValue, kMalformed, kEndOfFile };

ReferenceStatus ReferenceInteger(std::string_view record, std::int32_t& value);
ReferenceStatus ReferenceReal(std::string_view record, double& value);

}  // namespace quilar_fuzz
