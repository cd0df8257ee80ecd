#include "params/value_warnings.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "model/model_state.h"
#include "textio/real_text.h"

namespace quilar {
namespace {

// Beyond this a product of R, R and LI is not formed: it would leave the range
// of a double.
constexpr double kLargestFactor = 1e100;

// A value the run derives, to six digits ("about 0.019635"), or as it is
// where six digits hold it.
std::string About(double value) {
  const std::string text = SignificantText(value, 6);
  return (std::strtod(text.c_str(), nullptr) == value ? "" : "about ") + text;
}

class Rules {
 public:
  Rules(const IntakeTrace& trace, WarningList& list) : trace_(trace), list_(list) {}

  double Real(std::string_view key) const { return trace_.Of(key).real; }
  int Integer(std::string_view key) const { return trace_.Of(key).integer; }

  // "R -0.02 is not above 0: the root has no radius", at the line of R's record,
  // or saying that no record gives R.
  void Warn(std::string_view key, const std::string& condition, const std::string& consequence) {
    const LookupRecord& r = trace_.Of(key);
    // A value that cannot be read stops the run, which says so itself.
    if (r.status == LookupStatus::kMalformed) return;
    std::string text = std::string(key) + " " + RealText(r.real) + " " + condition;
    if (!r.matched()) {
      text += " (no record gives " + std::string(key) + ", so its start value holds)";
    }
    list_.Keep(r.matched() ? r.line : 0, key, text + ": " + consequence);
  }

  void NotAbove(std::string_view key, double bound, const std::string& consequence) {
    if (!(Real(key) > bound)) Warn(key, "is not above " + RealText(bound), consequence);
  }

  void Below(std::string_view key, double bound, const std::string& how,
             const std::string& consequence) {
    if (Real(key) < bound) Warn(key, "is below " + RealText(bound) + how, consequence);
  }

 private:
  const IntakeTrace& trace_;
  WarningList& list_;
};

void RootAndSoil(Rules& rules) {
  rules.NotAbove("R", 0.0, "the root has no radius");
  rules.NotAbove("LI", 0.0, "the root has no length");
  const double r = rules.Real("R");
  const double li = rules.Real("LI");
  const double v = rules.Real("V");
  if (r > 0.0 && li > 0.0) {
    // The root's volume VOLR, as the grid forms it.
    if (r < kLargestFactor && li < kLargestFactor) {
      const double volr = ((r * r) * li) * kPi;
      if (!(v > volr)) {
        rules.Warn("V", "is not above the root's own volume R x R x LI x pi, " + About(volr),
                   "no soil is left around the root");
      }
    } else {
      rules.Warn("V",
                 "is not above the root's own volume R x R x LI x pi, which is beyond the "
                 "largest double",
                 "no soil is left around the root");
    }
  } else {
    rules.NotAbove("V", 0.0, "there is no soil around the root");
  }
  rules.Below("T", 0.0, "", "the liquid takes less than none of a layer's volume");
  if (rules.Real("T") > 1.0) {
    rules.Warn("T", "is above 1",
               "the liquid takes more than the whole of a layer's volume, and the solid "
               "less than none (VOLSOL = VOLLAY x (1 - T))");
  }
}

void SoilProperties(Rules& rules) {
  const int swe = rules.Integer("SWE");
  const int swf = rules.Integer("SWF");
  if (swe == 0) {
    rules.Below("BD", 0.0, ", and SWE 0 derives B from it", "a bulk density cannot be negative");
    rules.Below("Kd", 0.0, ", and SWE 0 derives B from it",
                "the soil would give off what it sorbs");
  }
  if (swe == 2) rules.Below("B", 0.0, "", "a buffer power cannot be negative");
  const std::string up_the_gradient = "diffusion would carry the nutrient up its gradient";
  if (swf == 1 && (swe == 0 || swe == 1 || swe == 2)) {
    rules.Below("DL", 0.0, ", and SWF 1 derives DE from it", up_the_gradient);
    rules.Below("FL", 0.0, ", and SWF 1 derives DE from it", up_the_gradient);
  }
  if (swf == 0) rules.Below("DE", 0.0, "", up_the_gradient);
}

void Uptake(Rules& rules, std::optional<double> root_start) {
  rules.Below("IMAX", 0.0, "", "the root would give off nutrient where it takes it up");
  rules.Below("KM", 0.0, "",
              "the uptake rate has a pole where the concentration above CMIN equals -KM");
  const int swd = rules.Integer("SWD");
  if (swd != 0 && swd != 1 && swd != 2) return;  // every layer starts empty
  rules.Below("CLI", 0.0, "", "the soil would start with less than no nutrient in solution");
  const double cmin = rules.Real("CMIN");
  const std::string nothing =
      "the root takes up nothing while the concentration next to it stays at or below CMIN";
  if (swd == 0) {
    const double cli = rules.Real("CLI");
    if (cmin > cli) rules.Warn("CMIN", "is above CLI " + RealText(cli), nothing);
  } else if (root_start && cmin > *root_start) {
    rules.Warn("CMIN",
               "is above the start concentration next to the root, XLC(INC) " + About(*root_start) +
                   " (SWD " + std::to_string(swd) + ")",
               nothing);
  }
}

// A run with a final time of 0 or below makes one pass, at TIME 0: its step
// and print interval never count, but its step choice still needs a bound
// that a step can meet.
void TimeControl(Rules& rules) {
  const std::string no_step = "no time step keeps the change of a pool within FTD of it";
  if (!(rules.Real("FINTIM") > 0.0)) {
    rules.Below("FTD", 0.0, "", no_step);
    return;
  }
  rules.NotAbove("DELTA", 0.0, "the clock cannot advance");
  rules.NotAbove("FTD", 0.0, no_step);
  rules.NotAbove("PRDELH", 0.0, "there is no print interval (PRDEL = PRDELH x 3600)");
}

}  // namespace

void AddValueWarnings(const IntakeTrace& trace, std::optional<double> root_start,
                      WarningList& list) {
  Rules rules(trace, list);
  RootAndSoil(rules);
  SoilProperties(rules);
  Uptake(rules, root_start);
  TimeControl(rules);
}

}  // namespace quilar
