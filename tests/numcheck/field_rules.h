#pragma once
// The program's number fields built from their rules alone, on the exact
// decimal expansion: E15.7 of a single-precision value, G12.5 and the free-form
// double text of a double. Each first rounds the exact value to 17 digits (ties
// away from zero), then that digit string half-up to the field's digit count.

#include <cstdint>
#include <string>

namespace numcheck {

std::string RuleE15_7(std::uint32_t bits);
std::string RuleG12_5(std::uint64_t bits);
std::string RuleFreeFormDouble(std::uint64_t bits);

}  // namespace numcheck
