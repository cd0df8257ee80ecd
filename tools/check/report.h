#pragma once
// The checker's report on standard output: every parameter as the run reads
// it, the warnings, what the run derives and produces, and how it would end.

#include <string>

#include "tools/check/check_run.h"

namespace quilar::check {

void PrintReport(const std::string& path, const Check& check);

}  // namespace quilar::check
