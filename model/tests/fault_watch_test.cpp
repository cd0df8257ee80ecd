// The watch of a pass of the fast arithmetic (model/fault_watch.h) against the
// checked arithmetic and the processor's flags: for each operation of a pass
// that can fault, a state whose pass faults first there, in a pass that is seen
// and in one that nobody sees. The checked pass throws at that operation, the
// fast pass raises a flag, and the fast pass that finds faults without the
// flags notices it: its watch is raised or a part it forms in the checked
// arithmetic throws. A healthy pass raises nothing.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/fault_flags.h"
#include "model/fault_labels.h"
#include "model/tests/passes.h"
#include "model/tests/soil.h"

namespace quilar {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

struct Case {
  const char* name;
  int inc;
  int swb;
  std::function<void(ModelState&)> change;
  const char* quantity;  // where the checked pass faults; nullptr for none named
};

// What the pass will find: every rate zero and a step of zero, so that the
// update leaves the pools as they are and the rates form from them.
void Still(ModelState& s) {
  for (LayerArray* array : s.rates.Arrays()) std::fill(array->begin(), array->end(), 0.0);
}

// The update moves the pools by the rates given: a step of 100 s.
void Moving(ModelState& s) { s.clock.DELT = 100.0; }

// The liquid of layer k such that its concentration is `c`.
void Concentration(ModelState& s, int k, double c) { s.pools.XL[k] = c * s.grid.VOLLIQ[k]; }

// A concentration `c` in every layer, each of the liquid volume 1, with an
// external pool that keeps the totals in range; no mass flow.
void Everywhere(ModelState& s, double c) {
  for (int k = 1; k <= s.parameters.INC; ++k) {
    s.grid.VOLLIQ[k] = 1.0;
    Concentration(s, k, c);
    s.pools.XE[k - 1] = -s.pools.XL[k];
  }
  s.parameters.UP = 0.0;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"healthy", 10, 0, [](ModelState&) {}, nullptr},
      {"healthy with release pools", 10, 1, [](ModelState&) {}, nullptr},
      {"healthy single layer", 1, 1, [](ModelState&) {}, nullptr},
      // The update.
      {"an amount of a face's diffusion overflows", 10, 0,
       [](ModelState& s) {
         Moving(s);
         s.rates.DXR[4] = kLargest / 10.0;
       },
       quantity::kXL},
      {"the liquid's sum overflows", 10, 0,
       [](ModelState& s) {
         Moving(s);
         s.pools.XL[5] = 0.9 * kLargest;
         s.grid.VOLLIQ[5] = 10.0;
         s.rates.DXR[4] = 0.5 * kLargest / 100.0;
       },
       quantity::kXL},
      {"the solid less its exchange overflows", 10, 0,
       [](ModelState& s) {
         Moving(s);
         s.pools.XS[5] = -0.9 * kLargest;
         s.grid.VOLSOL[5] = 10.0;
         s.rates.SXR[5] = -0.5 * kLargest / 100.0;
       },
       quantity::kSolidAndConcentrations},
      {"a release pool less its release overflows", 10, 1,
       [](ModelState& s) {
         Moving(s);
         s.pools.XO[5] = -0.9 * kLargest;
         s.rates.OXR[5] = 0.5 * kLargest / 100.0;
         s.pools.XE[4] = 0.9 * kLargest;  // the totals stay within range
       },
       quantity::kSolidAndConcentrations},
      {"XSC over a solid volume of zero", 10, 0, [](ModelState& s) { s.grid.VOLSOL[5] = 0.0; },
       quantity::kSolidAndConcentrations},
      {"XSC of the outermost layer over a solid volume of zero", 10, 0,
       [](ModelState& s) { s.grid.VOLSOL[1] = 0.0; }, quantity::kSolidAndConcentrations},
      {"XSC that overflows", 10, 0,
       [](ModelState& s) {
         s.grid.VOLSOL[5] = 1e-300;
         s.pools.XS[5] = 1e10;
       },
       quantity::kSolidAndConcentrations},
      {"XLC over a liquid volume of zero", 10, 0, [](ModelState& s) { s.grid.VOLLIQ[5] = 0.0; },
       quantity::kSolidAndConcentrations},
      {"XLC of no liquid over a liquid volume of zero", 10, 0,
       [](ModelState& s) {
         s.grid.VOLLIQ[5] = 0.0;
         s.pools.XL[5] = 0.0;
       },
       quantity::kSolidAndConcentrations},
      {"XLC of a single layer over a liquid volume of zero", 1, 0,
       [](ModelState& s) {
         s.grid.VOLLIQ[1] = 0.0;
         s.pools.XL[1] = 0.0;  // 0 / 0: a NaN that only the uptake compares
       },
       quantity::kSolidAndConcentrations},
      {"the root pool overflows", 10, 0,
       [](ModelState& s) {
         Moving(s);
         s.pools.XR[11] = 0.9 * kLargest;
         s.rates.UXR[10] = 0.5 * kLargest / 100.0;
         s.grid.VOLLIQ[10] = 10.0;  // XLC of what the innermost layer gives up stays in range
       },
       quantity::kXR},
      // The totals.
      {"TOTALL and TOTSL overflow", 10, 0,
       [](ModelState& s) {
         s.pools.XE[1] = 0.75 * kLargest;
         s.pools.XE[2] = 0.75 * kLargest;
       },
       quantity::kTOTALLAndTOTSL},
      {"RATIOB overflows", 10, 0,
       [](ModelState& s) {
         s.pools.XR[11] = 0.9 * kLargest;
         s.pools.XE[3] = -0.9 * kLargest;
         s.totals.TOTRT = -0.9 * kLargest;
       },
       quantity::kRATIOAAndRATIOB},
      // The rates.
      {"a difference of concentrations across a face overflows", 10, 0,
       [](ModelState& s) {
         Concentration(s, 4, 0.9 * kLargest);
         Concentration(s, 5, -0.9 * kLargest);
       },
       quantity::kFaceFlows},
      {"a difference of concentrations over a THILAY of zero", 10, 0,
       [](ModelState& s) { s.grid.THILAY = 0.0; }, quantity::kFaceFlows},
      {"mass flow overflows", 10, 0,
       [](ModelState& s) {
         Concentration(s, 3, 1000.0);
         s.parameters.UP = kLargest;
       },
       quantity::kFaceFlows},
      {"diffusion overflows", 10, 0,
       [](ModelState& s) {
         Concentration(s, 6, 1.0);
         s.parameters.DE = kLargest;
       },
       quantity::kFaceFlows},
      {"the uptake's divisor is zero", 10, 0,
       [](ModelState& s) {
         Still(s);
         s.parameters.KM = -(s.pools.XLC[10] - s.parameters.CMIN);
       },
       quantity::kUXR},
      {"the uptake's divisor overflows", 10, 0,
       [](ModelState& s) {
         // IMAX over an infinite divisor would be a zero uptake.
         Still(s);
         Everywhere(s, 0.9 * kLargest);
         s.parameters.KM = 0.9 * kLargest;
       },
       quantity::kUXR},
      {"XLC - CMIN overflows below CMIN", 10, 0,
       [](ModelState& s) {
         // No uptake is formed from it: the difference alone faults.
         Still(s);
         Everywhere(s, -0.9 * kLargest);
         s.parameters.CMIN = 0.9 * kLargest;
       },
       quantity::kUXR},
      {"the uptake overflows", 10, 0,
       [](ModelState& s) {
         s.parameters.IMAX = kLargest;
         s.parameters.KM = 1e-300;
       },
       quantity::kUXR},
      {"V - VOLR overflows", 10, 1,
       [](ModelState& s) {
         // A release over an infinite soil volume would be zero.
         s.parameters.V = -kLargest;
         s.grid.VOLR = kLargest;
       },
       quantity::kSoilVolume},
      {"a release over a soil volume of zero", 10, 1,
       [](ModelState& s) { s.parameters.V = s.grid.VOLR; }, quantity::kOXR},
      {"the exchange's divisor overflows", 10, 0,
       [](ModelState& s) {
         // A net inflow over an infinite XL + XS would be a zero exchange.
         Still(s);
         s.pools.XL[5] = 0.6 * kLargest;
         s.pools.XS[5] = 0.6 * kLargest;
         s.pools.XE[4] = -0.6 * kLargest;  // the totals stay within range
         s.grid.VOLLIQ[5] = 1e300;
         s.grid.VOLSOL[5] = 1e300;
         Concentration(s, 5, s.pools.XLC[4]);
         s.pools.XL[5] = 0.6 * kLargest;
       },
       quantity::kSXR},
      {"the exchange's divisor is zero", 10, 0,
       [](ModelState& s) {
         Still(s);
         s.pools.XS[5] = -s.pools.XL[5];
       },
       quantity::kSXR},
      {"the exchange overflows", 10, 0,
       [](ModelState& s) {
         Still(s);
         Concentration(s, 4, 1e10);
         s.pools.XL[5] = -0.999999e-300;
         s.pools.XS[5] = 1e-300;
       },
       quantity::kSXR},
      {"a rate sum overflows", 10, 0,
       [](ModelState& s) {
         // Equal diffusion into and out of layer 5 alone: its net inflow is
         // small, the sum of the sizes is not.
         Still(s);
         s.parameters.DE = 1.0;
         s.parameters.UP = 0.0;
         const double rate = 0.6 * kLargest;
         const double outer = rate * s.grid.THILAY / s.grid.OPPLAY[5];
         const double inner = rate * s.grid.THILAY / s.grid.OPPLAY[6];
         for (int k = 1; k <= 10; ++k) Concentration(s, k, k <= 4 ? outer : k == 5 ? 0.0 : -inner);
       },
       quantity::kSUMLIQ},
      // The step choice off the ladder.
      {"a rate sum times the step overflows", 10, 0,
       [](ModelState& s) {
         Still(s);
         s.parameters.DELTA = 3600.0;
         BuildStepLadder(s.step_choice.ladder, s.parameters.DELTA);
         s.parameters.UP = 1e306 / s.grid.OPPR;
       },
       quantity::kStepBound},
      {"a pool times an FTD beyond 1 overflows", 10, 0,
       [](ModelState& s) {
         Still(s);
         s.pools.XL[3] = 10.0;
         s.parameters.FTD = 0.5 * kLargest;
       },
       quantity::kStepBound},
      {"a rate sum times a DELTA not positive overflows", 10, 0,
       [](ModelState& s) {
         Still(s);
         s.parameters.DELTA = -kLargest;
         BuildStepLadder(s.step_choice.ladder, s.parameters.DELTA);
         s.parameters.UP = 1e3 / s.grid.OPPR;
       },
       quantity::kStepBound},
      // The print-time decision and the clock.
      {"a print interval of zero", 10, 0,
       [](ModelState& s) {
         s.clock.first_pass = 0;
         s.clock.TIME = 100.0;
         s.clock.PRDEL = 0.0;
       },
       nullptr},
      {"a print-time quotient beyond a 32-bit integer", 10, 0,
       [](ModelState& s) {
         s.clock.first_pass = 0;
         s.clock.TIME = 100.0;
         s.clock.PRDEL = 1e-300;
       },
       nullptr},
      {"the clock overflows", 10, 0,
       [](ModelState& s) {
         Still(s);
         s.clock.TIME = 0.9 * kLargest;
         s.clock.FINSEC = kLargest;
         s.parameters.DELTA = 0.5 * kLargest;
         BuildStepLadder(s.step_choice.ladder, s.parameters.DELTA);
         s.parameters.FTD = 1.0;
         s.parameters.UP = 0.0;
         s.parameters.DE = 0.0;
         s.parameters.IMAX = 0.0;
       },
       nullptr},
  };
  return cases;
}

ModelState StateOf(const Case& c) {
  ModelState s = PotassiumSoil(c.inc);
  s.parameters.SWB = c.swb;
  BuildStart(s);
  c.change(s);
  return s;
}

struct Noticed {
  bool fault = false;  // thrown, or raised
  const char* quantity = nullptr;
  std::string failure;  // a RunFailure's message
};

Noticed CheckedPass(const Case& c) {
  ModelState s = StateOf(c);
  Noticed noticed;
  try {
    Pass(s, Path::kChecked);
  } catch (const ArithmeticFault& fault) {
    noticed.fault = true;
    noticed.quantity = fault.quantity;
  } catch (const RunFailure& failure) {
    noticed.failure = failure.message;
  }
  return noticed;
}

// A fast pass: the flags it raised, or for the watched path what it noticed.
Noticed FastPass(const Case& c, Path path, bool seen) {
  const FloatingPointEnvironment environment;
  ModelState s = StateOf(c);
  Noticed noticed;
  FaultWatch watch;
  try {
    Pass(s, path, seen, &watch);
  } catch (const ArithmeticFault& fault) {
    EXPECT_EQ(Path::kWatched, path) << c.name;
    noticed.fault = true;
  } catch (const RunFailure& failure) {
    noticed.failure = failure.message;
  }
  if (path == Path::kWatched) {
    noticed.fault = noticed.fault || watch.Raised();
  } else {
    EXPECT_FALSE(watch.Raised()) << c.name << ": the flags' kernels watched";
    noticed.fault = FaultFlagsRaised();
  }
  return noticed;
}

TEST(FaultWatch, NoticesEveryFaultOfAPassWhereTheFlagsAreRaised) {
  for (const Case& c : Cases()) {
    const Noticed checked = CheckedPass(c);
    EXPECT_EQ(c.quantity != nullptr || std::string(c.name).find("healthy") == std::string::npos,
              checked.fault)
        << c.name << ": " << checked.failure;
    if (checked.fault) {
      EXPECT_EQ(std::string(c.quantity ? c.quantity : ""),
                std::string(checked.quantity ? checked.quantity : ""))
          << c.name;
    }
    for (const Path path : FastPaths()) {
      if (path != Path::kWatched && !kHasFaultFlags) continue;
      for (const bool seen : {true, false}) {
        const Noticed fast = FastPass(c, path, seen);
        EXPECT_EQ(checked.fault, fast.fault)
            << c.name << ", " << PathName(path) << (seen ? ", seen" : ", not seen");
      }
    }
  }
}

}  // namespace
}  // namespace quilar
