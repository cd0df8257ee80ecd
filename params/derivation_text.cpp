/*
 * Puts into words how B and DE get their values under the switches SWE and SWF, each text opening
 * with the switch and its value.
 */
#include "params/derivation_text.h"

namespace quilar {

std::string BufferPowerRule(const ModelParameters& s) {
  const std::string swe = "SWE " + std::to_string(s.SWE) + ": ";
  switch (s.SWE) {
    case 0:
      return swe + "derived as (BD x Kd) + T";
    case 1:
      return swe + "set to 0.0 (no sorbed phase)";
    case 2:
      return swe + "read from the file";
    default:
      return swe + "neither read nor derived; the start value 0 holds";
  }
}

std::string DiffusionRule(const ModelParameters& s) {
  const std::string swf = "SWF " + std::to_string(s.SWF) + ": ";
  if (s.SWF == 0) return swf + "read from the file";
  if (s.SWF != 1) return swf + "neither read nor derived; the start value 0 holds";
  // Only SWF 1 gets this far, so SWE picks the formula: SWF 1 with SWE 1 gives "SWF 1: derived as
  // (T x FL) x DL".
  if (s.SWE == 0 || s.SWE == 2) return swf + "derived as ((T / B) x FL) x DL";
  if (s.SWE == 1) return swf + "derived as (T x FL) x DL";
  return swf + "derived only for SWE 0, 1 or 2; with SWE " + std::to_string(s.SWE) +
         " the start value 0 holds";
}

}  // namespace quilar
