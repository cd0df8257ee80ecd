#include "model/time_step.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "model/arithmetic_fault.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

constexpr double kReduction = 0.9;
constexpr double kSecondsToHours = 1.0 / 3600.0;  // the double nearest to 1/3600
constexpr double kHoursToDays = 1.0 / 24.0;       // the double nearest to 1/24

// Truncation toward zero into a signed 32-bit integer; a quotient outside that
// range has no such value and is an invalid operation.
std::int32_t TruncateToInt32(double q) {
  if (!(q > -2147483649.0 && q < 2147483648.0)) ArithmeticFault(FaultKind::kInvalidOperation);
  return static_cast<std::int32_t>(q);
}

[[noreturn]] void StepNotFound(const char* pool, int layer, double timed) {
  std::string message = "no time step keeps ";
  message += pool;
  message += " of layer ";
  message += std::to_string(layer);
  message += " within FTD of its content (a pool below zero, or FTD below zero) at TIMED = ";
  AppendDoubleText(message, timed);
  RunFailure(message.c_str());
}

// Reduces *delt until delt x sum no longer exceeds the bound.
inline void Reduce(double& delt, double sum, double bound, const char* pool, int layer,
                   double timed) {
  if (!(sum * delt > bound)) return;
  do {
    const double next = kReduction * delt;
    if (next == delt) StepNotFound(pool, layer, timed);
    delt = next;
  } while (delt * sum > bound);
}

}  // namespace

void DecidePrintTime(ModelState& s) {
  if (s.first_pass == 1) {
    s.output_due = 1;
    s.first_pass = 0;
    return;
  }
  const std::int32_t m1 = TruncateToInt32((s.TIME - s.DELT) / s.PRDEL);
  const std::int32_t m2 = TruncateToInt32(s.TIME / s.PRDEL);
  s.output_due = (m1 < m2 || s.TIME > s.FINSEC) ? 1 : 0;
}

void ChooseTimeStep(ModelState& s) {
  const int inc = s.INC;
  const double* const dxr = s.DXR.data();
  const double* const mxr = s.MXR.data();
  const double* const oxr = s.OXR.data();
  const double* const sxr = s.SXR.data();
  double* const sumliq = s.SUMLIQ.data();
  double* const sumsol = s.SUMSOL.data();
  const double exr0 = std::fabs(s.EXR[0]);
  const double uxr = std::fabs(s.UXR[inc]);

  // The rates that the next update adds to or takes from XL(k) and XS(k).
  if (inc == 1) {
    sumliq[1] = ((exr0 + uxr) + std::fabs(oxr[1])) + std::fabs(sxr[1]);
  } else {
    sumliq[1] =
        (((std::fabs(dxr[1]) + std::fabs(mxr[1])) + exr0) + std::fabs(oxr[1])) + std::fabs(sxr[1]);
    for (int k = 2; k <= inc - 1; ++k) {
      sumliq[k] = ((((std::fabs(dxr[k - 1]) + std::fabs(dxr[k])) + std::fabs(mxr[k - 1])) +
                    std::fabs(mxr[k])) +
                   std::fabs(oxr[k])) +
                  std::fabs(sxr[k]);
    }
    sumliq[inc] =
        (((std::fabs(dxr[inc - 1]) + std::fabs(mxr[inc - 1])) + uxr) + std::fabs(oxr[inc])) +
        std::fabs(sxr[inc]);
  }
  for (int k = 1; k <= inc; ++k) sumsol[k] = std::fabs(sxr[k]);

  double delt = s.DELTA;
  for (int k = 1; k <= inc; ++k) {
    Reduce(delt, sumliq[k], s.XL[k] * s.FTD, "XL", k, s.TIMED);
    Reduce(delt, sumsol[k], s.XS[k] * s.FTD, "XS", k, s.TIMED);
  }
  s.DELT = delt;
}

void AdvanceClock(ModelState& s) {
  if (!(s.TIME < s.FINSEC)) s.finish = 1;
  const double before = s.TIME;
  s.TIME = s.DELT + s.TIME;
  s.TIMEH = s.TIME * kSecondsToHours;
  s.TIMED = s.TIMEH * kHoursToDays;
  if (s.finish == 0 && !(s.TIME > before)) {
    std::string message = "the clock does not advance (time step ";
    AppendDoubleText(message, s.DELT);
    message += " s at TIME = ";
    AppendDoubleText(message, before);
    message += " s); DELTA must be positive";
    RunFailure(message.c_str());
  }
}

}  // namespace quilar
