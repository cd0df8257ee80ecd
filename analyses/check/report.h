#pragma once
// The checker's report, as quilar-check prints it: every parameter as the run reads
// it, the warnings, what the run derives and produces, and how it would end.

#include <string>

#include "analyses/check/check_run.h"

namespace quilar::check {

// The report's lines, each ended by a line feed.
std::string ReportText(const std::string& path, const Check& check);

}  // namespace quilar::check
