/*
 * Builds the lines that explain how the model uses DE, stores the nutrient and reads reals. Fixed
 * text makes up most of it, and the parameters fill in the run's own figures where they hold. The
 * caller's derived flag decides whether those figures appear, since B and DE mean nothing to the
 * reader before the derivation.
 */
#include "analyses/check/conventions_text.h"

#include <cstdio>

#include "textio/real_text.h"

namespace quilar::check {
namespace {

// Four significant digits are enough for a comparison: 0.0000123 gives "1.23e-05" and 123456 gives
// "1.235e+05".
std::string Short(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

}  // namespace

std::vector<std::string> ConventionLines(const ModelParameters& s, bool derived) {
  std::vector<std::string> lines = {
      "DE      multiplies the gradient of the concentration in solution XLC: the diffusion",
      "        across face i is ((XLC(i) - XLC(i+1)) / THILAY) x OPPLAY(i+1) x DE",
      "        with SWF 1 the derived DE = ((T / B) x FL) x DL stands in that place, so the",
      "        flux is B times smaller than DL x T x FL x the gradient, the flux of diffusion",
      "        with an effective coefficient De = DL x T x FL / B referred to the total",
      "        nutrient; for that diffusion give SWF 0 and DE = DL x T x FL",
  };
  if (derived) {
    const double textbook = (s.DL * s.T) * s.FL;
    // With T 0.5, FL 0.4, DL 1e-5 and B 10, DL x T x FL is 2e-06 while the derived DE is 2e-07,
    // which is the factor B the line speaks of. Switch values outside the three branches add no
    // line.
    if (s.SWF == 1 && (s.SWE == 0 || s.SWE == 2) && s.B != 0.0) {
      lines.push_back("        here: DE = " + Short(s.DE) + " cm2/s; DL x T x FL = " +
                      Short(textbook) + " cm2/s, B = " + RealText(s.B) + " times more");
    } else if (s.SWF == 1 && s.SWE == 1) {
      lines.push_back(
          "        here: SWE 1, no sorbed phase: the derived DE is DL x T x FL already");
    } else if (s.SWF == 0) {
      lines.push_back("        here: SWF 0: DE as read, " + RealText(s.DE) + " cm2/s");
    }
  }
  lines.push_back(
      "storage a layer holds T x XLC in solution and (1 - T) x B x XLC sorbed per volume,");
  // With T 0.4 and B 10 the factor is 0.4 + 0.6 x 10 = 6.4.
  lines.push_back("        (T + (1 - T) x B) x XLC in all" +
                  (derived ? std::string(": here ") + Short(s.T + (1.0 - s.T) * s.B) + " x XLC"
                           : std::string()));
  lines.push_back("reals   a real without a decimal point has four implied decimals, even with an");
  lines.push_back("        exponent: \"15E3\" reads 1.5 (\"15.E3\" reads 15000)");
  return lines;
}

}  // namespace quilar::check
