#pragma once
// The model's conventions where a user of the parameter file meets them: what
// DE multiplies and what SWF 1 puts there, how a layer stores the nutrient,
// and the implied decimals of a real, with the file's own values where the run
// has derived them.

#include <string>
#include <vector>

#include "model/model_state.h"

namespace quilar::check {

// The lines of the report's section, without indent; `derived` tells whether
// the run gets as far as deriving B and DE.
std::vector<std::string> ConventionLines(const ModelParameters& parameters, bool derived);

}  // namespace quilar::check
