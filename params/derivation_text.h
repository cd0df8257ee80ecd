#pragma once
// How the run obtains B and DE under the switches SWE and SWF, in words.

#include <string>

#include "model/model_state.h"

namespace quilar {

std::string BufferPowerRule(const ModelParameters& parameters);
std::string DiffusionRule(const ModelParameters& parameters);

}  // namespace quilar
